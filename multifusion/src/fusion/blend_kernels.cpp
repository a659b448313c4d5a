/*
 * Computes fusion weights, weighted blends and plain means for many pixels at once, in 16-bit
 * lanes. Highway includes the code again for each instruction set it targets, and the functions at
 * the end, built once, choose among the results at run time. Each kernel handles whole vectors and
 * leaves fewer than one vector of pixels to its namesake in plain, so both must give the same
 * bytes.
 */
#include "multifusion/src/fusion/blend_kernels.h"

#undef HWY_TARGET_INCLUDE
// Must name this very source, as foreach_target.h includes it again by that path.
#define HWY_TARGET_INCLUDE "multifusion/src/fusion/blend_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

constexpr hn::ScalableTag<uint16_t> d;
constexpr hn::RebindToSigned<decltype(d)> dSigned;
using Words = hn::Vec<decltype(d)>;

/// floor(65536 / divisor), for divisors of 256 and more.
Words reciprocalOf(Words divisors) {
  // Floats have no 16-bit lanes here, so even and odd divisors are divided apart as 32-bit numbers
  // and merged again. ConvertTo truncates, which gives the floor, and a quotient of at most 256
  // fits its half.
  const hn::Repartition<int32_t, decltype(d)> dPairs;
  const hn::Rebind<float, decltype(dPairs)> dFloat;
  const auto pairs = BitCast(dPairs, divisors);
  const auto even = Div(Set(dFloat, 65536), ConvertTo(dFloat, And(pairs, Set(dPairs, 0xFFFF))));
  const auto odd = Div(Set(dFloat, 65536), ConvertTo(dFloat, hn::ShiftRight<16>(pairs)));
  return BitCast(d, Or(ConvertTo(dPairs, even), hn::ShiftLeft<16>(ConvertTo(dPairs, odd))));
}

void weighByMasks(Stack<const uint8_t> masks, Stack<uint16_t> weights, size_t count) {
  // Where every mask is full, as in most of a still scene, each pixel has the same weights.
  const int others = masks.depth - 1,
            stillWeight = kFullWeight * 255 / (kFullWeight + 255 * others);
  const Words full = Set(d, 255);
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    Words total = Set(d, kFullWeight), lowest = full;
    for (int k = 1; k < masks.depth; ++k) {
      const Words mask = loadWidened(d, masks[k] + i);
      total = Add(total, mask);
      lowest = Min(lowest, mask);
    }
    // With three other frames, full masks give each 65280 / 1021 = 63 and the key frame 256 - 189
    // = 67, with no division per pixel. A key frame alone also comes here and gets 256.
    if (AllTrue(d, Eq(lowest, full))) {
      for (int k = 1; k < masks.depth; ++k) StoreU(Set(d, stillWeight), d, weights[k] + i);
      StoreU(Set(d, kFullWeight - others * stillWeight), d, weights[0] + i);
      continue;
    }
    const Words reciprocal = reciprocalOf(total);
    Words rest = Set(d, kFullWeight);
    for (int k = 1; k < masks.depth; ++k) {
      // The reciprocal gives the quotient or one less; the remainder tells which.
      const Words dividend = hn::ShiftLeft<8>(loadWidened(d, masks[k] + i));
      // For one other mask of 100, total is 356 and reciprocal 184. The estimate is 71 + 1 = 72,
      // the remainder 25600 - 72 * 356 = -32, and its sign, spread to -1, brings the weight down
      // to 71.
      const Words estimate = Add(MulHigh(dividend, reciprocal), Set(d, 1));
      const auto remainder = BitCast(dSigned, Sub(dividend, Mul(estimate, total)));
      const Words weight = Add(estimate, BitCast(d, BroadcastSignBit(remainder)));
      StoreU(weight, d, weights[k] + i);
      rest = Sub(rest, weight);
    }
    StoreU(rest, d, weights[0] + i);
  }
  plain::weighByMasks(masks + i, weights + i, count - i);
}

void blendByWeights(Stack<const uint8_t> frames, Stack<const uint16_t> weights, uint8_t* target,
                    size_t count) {
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    Words sum = Set(d, kFullWeight / 2);
    for (int k = 0; k < frames.depth; ++k) {
      // Weights that add up to 256 reach at most 65280 + 128, which fits 16 bits. Beyond that,
      // saturation does the work of the plain loop's clamp, as 65535 >> 8 is 255.
      sum = SaturatedAdd(sum, Mul(LoadU(d, weights[k] + i), loadWidened(d, frames[k] + i)));
    }
    // Every frame's samples are loaded before this store, which is what lets the target be one of
    // them.
    storeAsBytes(hn::ShiftRight<8>(sum), target + i);
  }
  plain::blendByWeights(frames + i, weights + i, target + i, count - i);
}

void averageFrames(Stack<const uint8_t> frames, uint8_t* target, size_t count) {
  // Exact for sums of up to seven bytes.
  const Words halfReciprocal = Set(d, static_cast<uint16_t>(32768 / frames.depth + 1));
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    Words sum = Zero(d);
    for (int k = 0; k < frames.depth; ++k) sum = Add(sum, loadWidened(d, frames[k] + i));
    storeAsBytes(MulHigh(Add(sum, sum), halfReciprocal), target + i);
  }
  plain::averageFrames(frames + i, target + i, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

// The export has to stand in the namespace around HWY_NAMESPACE, where it finds each target's
// kernel.
HWY_EXPORT(weighByMasks);
void weighByMasks(Stack<const uint8_t> masks, Stack<uint16_t> weights, size_t count) {
  HWY_DYNAMIC_DISPATCH(weighByMasks)(masks, weights, count);
}

HWY_EXPORT(blendByWeights);
void blendByWeights(Stack<const uint8_t> frames, Stack<const uint16_t> weights, uint8_t* target,
                    size_t count) {
  HWY_DYNAMIC_DISPATCH(blendByWeights)(frames, weights, target, count);
}

HWY_EXPORT(averageFrames);
void averageFrames(Stack<const uint8_t> frames, uint8_t* target, size_t count) {
  HWY_DYNAMIC_DISPATCH(averageFrames)(frames, target, count);
}

}  // namespace zev
#endif
