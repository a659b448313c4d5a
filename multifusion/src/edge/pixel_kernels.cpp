/*
 * Does the edge engine's arithmetic on whole stretches of pixels with Highway vectors, compiled
 * for each target and chosen at run time by the wrappers at the end. Sharpening goes through
 * splitDetail(), classifyEdges() and addDetail(), each using what the one before it wrote. Noise
 * removal goes through measureEdges() and then blendNoise(), which also needs a mask made
 * elsewhere. Each kernel leaves its last pixels to its namesake in namespace plain, so the two
 * must give equal results, or pixels would depend on where a stretch ends.
 */
#include "multifusion/src/edge/pixel_kernels.h"

#undef HWY_TARGET_INCLUDE
// Highway includes this file again for each target, so the path must name this very file.
#define HWY_TARGET_INCLUDE "multifusion/src/edge/pixel_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

constexpr hn::ScalableTag<uint8_t> d8;
constexpr hn::ScalableTag<int16_t> d16;
constexpr hn::ScalableTag<int32_t> d32;
constexpr hn::ScalableTag<float> dFloat;

/// For results of any size, which an extreme parameter can give.
void storeClamped(hn::Vec<decltype(d32)> values, uint8_t* bytes) {
  storeAsBytes(Min(values, Set(d32, 255)), bytes);
}

void measureEdges(const uint8_t* luma, const uint8_t* smooth, uint8_t* edge, size_t count) {
  size_t i = 0;
  for (; i + Lanes(d8) <= count; i += Lanes(d8)) {
    StoreU(absoluteDifference(LoadU(d8, luma + i), LoadU(d8, smooth + i)), d8, edge + i);
  }
  plain::measureEdges(luma + i, smooth + i, edge + i, count - i);
}

void splitDetail(const uint8_t* luma, uint8_t* smooth, int16_t* detail, size_t count) {
  size_t i = 0;
  for (; i + Lanes(d16) <= count; i += Lanes(d16)) {
    // Differences run from -255 to 255 and need 16 bits. Both inputs are loaded before `smooth` is
    // overwritten: luma 100 and smooth 130 give detail -30 and leave 30 in `smooth`.
    const auto difference = Sub(loadWidened(d16, luma + i), loadWidened(d16, smooth + i));
    StoreU(difference, d16, detail + i);
    storeAsBytes(Abs(difference), smooth + i);
  }
  plain::splitDetail(luma + i, smooth + i, detail + i, count - i);
}

void classifyEdges(const uint8_t* edge, ClassThresholds thresholds, uint8_t* classes,
                   size_t count) {
  size_t i = 0;
  for (; i + Lanes(d8) <= count; i += Lanes(d8)) {
    const auto values = LoadU(d8, edge + i);
    auto codes = Set(d8, kSaturatedDetail);
    // Going from the highest threshold down lets the lowest match win, as in the plain loop. With
    // 8, 30, 70 and 255, a value of 20 becomes 23, then 22, then 21, and keeps 21 as it is not
    // below 8.
    for (int rank = kStrongDetail - kFaintDetail; rank >= 0; --rank) {
      const auto below = Lt(values, Set(d8, thresholds[rank]));
      codes = IfThenElse(below, Set(d8, kFaintDetail + rank), codes);
    }
    StoreU(codes, d8, classes + i);
  }
  plain::classifyEdges(edge + i, thresholds, classes + i, count - i);
}

void addDetail(uint8_t* luma, const int16_t* detail, const uint8_t* classes, ClassGains gains,
               size_t count) {
  constexpr bool kFused = HWY_NATIVE_FMA;  // Without it, MulAdd() rounds twice.
  size_t i = 0;
  // Without a fused multiply-add this loop is skipped, and the plain function, which uses fmaf(),
  // does every pixel.
  for (; kFused && i + Lanes(d32) <= count; i += Lanes(d32)) {
    const auto codes = loadWidened(d32, classes + i);
    // Codes outside the four classes keep a gain of zero, which adds nothing and leaves the pixel
    // as it was.
    auto gain = Zero(dFloat);
    for (int code = kFaintDetail; code <= kStrongDetail; ++code) {
      const auto inClass = RebindMask(dFloat, Eq(codes, Set(d32, code)));
      gain = IfThenElse(inClass, Set(dFloat, gains[code - kFaintDetail]), gain);
    }
    const auto sharpened = MulAdd(gain, ConvertTo(dFloat, loadWidened(d32, detail + i)),
                                  ConvertTo(dFloat, loadWidened(d32, luma + i)));
    // The conversion drops the fraction: luma 100 with detail 3 and gain 0.7 makes 102.1 and is
    // stored as 102.
    storeClamped(ConvertTo(d32, sharpened), luma + i);
  }
  plain::addDetail(luma + i, detail + i, classes + i, gains, count - i);
}

constexpr int kShareBits = 15;

// The plain blend never rounds, so it equals smooth + floor(share * detail). The true product is a
// whole number of hundredths, and over 255 steps of detail this fixed-point share strays by less
// than one of them. Rounded to the same side of percentage / 100, it has the same floor.
int32_t fixedShare(int percentage) {
  constexpr double kSaturating = 256;
  const double share = plain::keptShare(percentage);
  // A share of 256 already pushes a difference of 1 beyond the range of a byte, so a larger one
  // changes nothing. The clamp also keeps the product in 32 bits: 256 * 32768 * 255 is 2139095040,
  // just below the limit.
  const double scaled = std::clamp(share, -kSaturating, kSaturating) * (1 << kShareBits);
  // For 30 percent the float is slightly above 0.3, so 9830.4 goes up to 9831, and a detail of 10
  // gives 3. With 9830 it would give 2.
  return static_cast<int32_t>(share * 100 > percentage ? std::ceil(scaled) : std::floor(scaled));
}

void blendNoise(uint8_t* luma, NoiseMaps maps, KeepPercentages keep, size_t count) {
  const auto low = Set(d32, fixedShare(keep.low)), mid = Set(d32, fixedShare(keep.mid)),
             high = Set(d32, fixedShare(keep.high));
  size_t i = 0;
  for (; i + Lanes(d32) <= count; i += Lanes(d32)) {
    const auto pixels = loadWidened(d32, luma + i), smooth = loadWidened(d32, maps.smooth + i);
    const auto edge = loadWidened(d32, maps.edge + i);
    auto share = IfThenElse(Lt(edge, Set(d32, KeepPercentages::kHighFrom)), mid, high);
    // This choice comes second because an edge below 30 is also below 70 and has just been given
    // the middle share.
    share = IfThenElse(Lt(edge, Set(d32, KeepPercentages::kMidFrom)), low, share);
    // The shift rounds towards minus infinity, as the floor requires: a difference of -10 at share
    // 9831 gives -4, not -3.
    const auto blended = Add(smooth, hn::ShiftRight<kShareBits>(Mul(share, Sub(pixels, smooth))));
    const auto clean = Eq(loadWidened(d32, maps.mask + i), Zero(d32));
    storeClamped(IfThenElse(clean, pixels, blended), luma + i);
  }
  plain::blendNoise(luma + i, maps.from(i), keep, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(measureEdges);
void measureEdges(const uint8_t* luma, const uint8_t* smooth, uint8_t* edge, size_t count) {
  HWY_DYNAMIC_DISPATCH(measureEdges)(luma, smooth, edge, count);
}

HWY_EXPORT(splitDetail);
void splitDetail(const uint8_t* luma, uint8_t* smooth, int16_t* detail, size_t count) {
  HWY_DYNAMIC_DISPATCH(splitDetail)(luma, smooth, detail, count);
}

HWY_EXPORT(classifyEdges);
void classifyEdges(const uint8_t* edge, ClassThresholds thresholds, uint8_t* classes,
                   size_t count) {
  HWY_DYNAMIC_DISPATCH(classifyEdges)(edge, thresholds, classes, count);
}

HWY_EXPORT(addDetail);
void addDetail(uint8_t* luma, const int16_t* detail, const uint8_t* classes, ClassGains gains,
               size_t count) {
  HWY_DYNAMIC_DISPATCH(addDetail)(luma, detail, classes, gains, count);
}

HWY_EXPORT(blendNoise);
void blendNoise(uint8_t* luma, NoiseMaps maps, KeepPercentages keep, size_t count) {
  HWY_DYNAMIC_DISPATCH(blendNoise)(luma, maps, keep, count);
}

}  // namespace zev
#endif
