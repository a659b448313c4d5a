/*
 * Sums the absolute differences between gathered samples and every fourth pixel, with a version
 * for each instruction set and a dispatcher that picks one at run time.
 */
#include "multifusion/src/BaseProcess/global_motion_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multifusion/src/BaseProcess/global_motion_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

uint32_t sumSpanDifferences(const uint8_t* samples, const uint8_t* pixels, size_t spans) {
  // A 32-bit lane holds four pixels, of which the lowest is sampled.
  const hn::CappedTag<int32_t, 8> d;
  const hn::Repartition<uint8_t, decltype(d)> dPixels;
  auto sums = Zero(d);
  for (size_t i = 0; i < spans * kSpanSamples; i += Lanes(d)) {
    const auto sampled = And(BitCast(d, LoadU(dPixels, pixels + 4 * i)), Set(d, 0xFF));
    // Each group of eight samples is stored last pixel first. With four lanes and `i` at 0, the
    // index 0 ^ 4 loads samples 4 to 7, and reversing them lines them up with pixels 0, 4, 8 and
    // 12.
    const auto backwards = loadWidened(d, samples + (i ^ (8 - Lanes(d))));
    sums = Add(sums, Abs(Sub(sampled, Reverse(d, backwards))));
  }
  return static_cast<uint32_t>(GetLane(SumOfLanes(d, sums)));
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(sumSpanDifferences);
uint32_t sumSpanDifferences(const uint8_t* samples, const uint8_t* pixels, size_t spans) {
  return HWY_DYNAMIC_DISPATCH(sumSpanDifferences)(samples, pixels, spans);
}

}  // namespace zev
#endif
