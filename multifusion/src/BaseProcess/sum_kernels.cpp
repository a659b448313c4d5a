/*
 * Adds up rows of bytes, or their absolute differences, in whole vectors and leaves the rest to
 * the plain loops. Highway compiles this file once per instruction set, and the exported functions
 * choose the version for the running processor.
 */
#include "multifusion/src/BaseProcess/sum_kernels.h"

#undef HWY_TARGET_INCLUDE
// This must remain the file's own path, because foreach_target.h includes it again for each
// target.
#define HWY_TARGET_INCLUDE "multifusion/src/BaseProcess/sum_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

uint64_t sumSamples(const uint8_t* samples, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  const hn::ScalableTag<uint64_t> wide;
  auto sums = Zero(wide);
  size_t i = 0;
  // Each group of eight bytes is added into a 64-bit lane, so bytes cannot overflow. With vectors
  // of 16 bytes, a count of 40 takes two rounds and leaves 8 samples.
  for (; i + Lanes(d) <= count; i += Lanes(d)) sums = Add(sums, SumsOf8(LoadU(d, samples + i)));
  return GetLane(SumOfLanes(wide, sums)) + plain::sumSamples(samples + i, count - i);
}

uint64_t sumAbsoluteDifferences(const uint8_t* a, const uint8_t* b, size_t count) {
  const hn::ScalableTag<uint8_t> d;
  const hn::ScalableTag<uint64_t> wide;
  auto sums = Zero(wide);
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    sums = Add(sums, SumsOf8(absoluteDifference(LoadU(d, a + i), LoadU(d, b + i))));
  }
  return GetLane(SumOfLanes(wide, sums)) + plain::sumAbsoluteDifferences(a + i, b + i, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(sumSamples);
uint64_t sumSamples(const uint8_t* samples, size_t count) {
  return HWY_DYNAMIC_DISPATCH(sumSamples)(samples, count);
}

HWY_EXPORT(sumAbsoluteDifferences);
uint64_t sumAbsoluteDifferences(const uint8_t* a, const uint8_t* b, size_t count) {
  return HWY_DYNAMIC_DISPATCH(sumAbsoluteDifferences)(a, b, count);
}

}  // namespace zev
#endif
