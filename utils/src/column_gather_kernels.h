// The byte shuffles behind ColumnGather.
#pragma once

#include <cstdint>
#include <span>

namespace zev {

/// A run of columns whose samples all lie within one vector's reach of the row.
struct GatherWindow {
  static constexpr int kBytes = 16;
  static constexpr int kMaxColumns = kBytes / 2;

  uint8_t shuffle[kBytes];  ///< Per column, its sample and its neighbour, counted from `start`.
  int32_t start;
  int32_t firstColumn;
};

/// Every window writes kMaxColumns pairs. The next one overwrites those that were not its own.
/// The same bytes of `upcoming` are prefetched.
void gatherWindows(std::span<const GatherWindow> windows, const uint8_t* row,
                   const uint8_t* upcoming, uint16_t* pairs);

}  // namespace zev
