/*
 * Turns each window into eight 16-bit pairs with one load, one table shuffle and one store.
 * Highway compiles the kernel for several instruction sets, and the exported function dispatches
 * to one that suits the CPU at run time.
 */
#include "utils/src/column_gather_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "utils/src/column_gather_kernels.cpp"
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

void gatherWindows(std::span<const GatherWindow> windows, const uint8_t* row,
                   const uint8_t* upcoming, uint16_t* pairs) {
  // Fixed at 128 bits, because the shuffle offsets count within one 16-byte block.
  const hn::Full128<uint8_t> d8;
  const hn::Full128<uint16_t> d16;
  for (const GatherWindow& window : windows) {
    hwy::Prefetch(upcoming + window.start);
    const auto bytes = TableLookupBytes(LoadU(d8, row + window.start), LoadU(d8, window.shuffle));
    // The store is full width even for a window of one column, so the windows must run in
    // ascending firstColumn order.
    StoreU(BitCast(d16, bytes), d16, pairs + window.firstColumn);
  }
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(gatherWindows);
void gatherWindows(std::span<const GatherWindow> windows, const uint8_t* row,
                   const uint8_t* upcoming, uint16_t* pairs) {
  HWY_DYNAMIC_DISPATCH(gatherWindows)(windows, row, upcoming, pairs);
}

}  // namespace zev
#endif
