/*
 * Computes one row of an integral image: the running sum along the row plus the entry above. Eight
 * samples are taken at a time, and the plain loop finishes the row from the sum reached so far.
 */
#include "multifusion/src/integral_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multifusion/src/integral_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Lanes shift only within 128 bits, so wider vectors would not help.
void integrateRow(const uint8_t* samples, const uint32_t* above, uint32_t* sums, size_t count) {
  const hn::Full64<uint8_t> d8;
  const hn::Full128<uint16_t> d16;
  const hn::Half<decltype(d16)> half;
  const hn::Full128<uint32_t> d32;
  auto running = Zero(d32);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    auto partial = PromoteTo(d16, LoadU(d8, samples + i));
    // Three shifted additions make prefix sums: eight ones become 1 2 2 2..., then 1 2 3 4 4...,
    // then 1 to 8. The largest, 8 * 255 = 2040, fits 16 bits.
    partial = Add(partial, hn::ShiftLeftLanes<1>(d16, partial));
    partial = Add(partial, hn::ShiftLeftLanes<2>(d16, partial));
    partial = Add(partial, hn::ShiftLeftLanes<4>(d16, partial));
    const auto low = Add(running, PromoteTo(d32, LowerHalf(half, partial)));
    const auto high = Add(running, PromoteTo(d32, UpperHalf(half, partial)));
    StoreU(Add(low, LoadU(d32, above + i)), d32, sums + i);
    StoreU(Add(high, LoadU(d32, above + i + 4)), d32, sums + i + 4);
    // Carries the row's own total, without the row above.
    running = hn::Broadcast<3>(high);
  }
  plain::integrateRow(samples + i, above + i, sums + i, count - i, GetLane(running));
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(integrateRow);
void integrateRow(const uint8_t* samples, const uint32_t* above, uint32_t* sums, size_t count) {
  // The first row has none above, and the vector loop would load from it.
  if (!above) return plain::integrateRow(samples, above, sums, count);
  HWY_DYNAMIC_DISPATCH(integrateRow)(samples, above, sums, count);
}

}  // namespace zev
#endif
