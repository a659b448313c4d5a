/*
 * Compiles the blur's multiply-add for several vector targets and picks one at run time. Both
 * addTap() overloads share one template, which handles whole vectors and leaves the rest to the
 * plain loop.
 */
#include "multifusion/src/gaussian_kernels.h"

#undef HWY_TARGET_INCLUDE
// Highway includes this file again by this path for each target, so it must follow the file when
// it moves.
#define HWY_TARGET_INCLUDE "multifusion/src/gaussian_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

template <typename Sample, typename Sum>
void addTapOf(const Sample* samples, Sum tap, Sum* sums, size_t count) {
  const hn::ScalableTag<Sum> d;
  const auto taps = Set(d, tap);
  size_t i = 0;
  // With 16 lanes, 100 samples make 6 vectors, and the plain loop adds the last 4.
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    StoreU(Add(LoadU(d, sums + i), Mul(loadWidened(d, samples + i), taps)), d, sums + i);
  }
  plain::addTap(samples + i, tap, sums + i, count - i);
}

void addNarrowTap(const uint8_t* samples, uint16_t tap, uint16_t* sums, size_t count) {
  addTapOf(samples, tap, sums, count);
}

void addWideTap(const uint16_t* samples, uint32_t tap, uint32_t* sums, size_t count) {
  addTapOf(samples, tap, sums, count);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(addNarrowTap);
void addTap(const uint8_t* samples, uint16_t tap, uint16_t* sums, size_t count) {
  HWY_DYNAMIC_DISPATCH(addNarrowTap)(samples, tap, sums, count);
}

HWY_EXPORT(addWideTap);
void addTap(const uint16_t* samples, uint32_t tap, uint32_t* sums, size_t count) {
  HWY_DYNAMIC_DISPATCH(addWideTap)(samples, tap, sums, count);
}

}  // namespace zev
#endif
