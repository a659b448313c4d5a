/*
 * Blends four neighbouring samples into one byte: across within an upper and a lower pair, then
 * down between the two results. The vector code stays in 16-bit lanes and gives the same bytes as
 * the scalar version in plain, which takes the outputs left after the last full step. The last
 * block is compiled once and picks the instruction set at run time.
 */
#include "utils/src/resize_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "utils/src/resize_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr hn::ScalableTag<uint8_t> d8;
constexpr hn::ScalableTag<uint16_t> d16;
constexpr int kHalfStep = hn::MaxLanes(d16);
using Words = hn::Vec<decltype(d16)>;

HWY_INLINE Words lowByte(Words words) { return words & Set(d16, 0xFF); }
HWY_INLINE Words highByte(Words words) { return hn::ShiftRight<8>(words); }

/// The difference may wrap, but the result always fits.
HWY_INLINE Words mixAcross(Words pairs, Words weights) {
  // This is first * 256 + (second - first) * weight: 200 and 100 with weight 64 give 51200 - 6400
  // = 44800.
  return hn::ShiftLeft<8>(pairs) + (highByte(pairs) - lowByte(pairs)) * weights;
}

void blendPairs(const uint16_t* top, const uint16_t* bottom, const uint16_t* weightsX, int weightY,
                uint8_t* out, int count) {
  const Words upperWeight = Set(d16, static_cast<uint16_t>(256 - weightY));
  const Words lowerWeight = Set(d16, static_cast<uint16_t>(weightY));
  int i = 0;
  for (; i + 2 * kHalfStep <= count; i += 2 * kHalfStep) {
    hn::Vec<decltype(d8)> halves[2];
    for (int half = 0; half < 2; ++half) {
      const int at = i + half * kHalfStep;
      const Words weights = LoadU(d16, weightsX + at);
      const Words upper = mixAcross(LoadU(d16, top + at), weights);
      const Words lower = mixAcross(LoadU(d16, bottom + at), weights);
      // The sum has 24 bits. Weighing the high and the low bytes apart keeps it in 16-bit lanes.
      const Words high = highByte(upper) * upperWeight + highByte(lower) * lowerWeight;
      const Words low = lowByte(upper) * upperWeight + lowByte(lower) * lowerWeight;
      // With upper 44800, lower 25600 and weightY 128, high is 175 * 128 + 100 * 128 = 35200 and
      // low is 0. The top byte of 35200 is 137, just as the 24-bit sum shifted right by 16.
      halves[half] = BitCast(d8, high + highByte(low));
    }
    // Taking the odd bytes keeps the top byte of each lane, which does the last shift by 8.
    StoreU(ConcatOdd(d8, halves[1], halves[0]), d8, out + i);
  }
  plain::blendPairs(top + i, bottom + i, weightsX + i, weightY, out + i, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(blendPairs);
void blendPairs(const uint16_t* top, const uint16_t* bottom, const uint16_t* weightsX, int weightY,
                uint8_t* out, int count) {
  HWY_DYNAMIC_DISPATCH(blendPairs)(top, bottom, weightsX, weightY, out, count);
}

}  // namespace zev
#endif
