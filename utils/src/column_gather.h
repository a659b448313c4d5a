// The horizontal step of a bilinear resize: fetches each column's two source samples from a row.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "utils/src/column_gather_kernels.h"

namespace zev {

/// A plan for one strip of columns, made once and run on every row. It has a fixed size, so it
/// needs no allocation; a wider image is resized strip by strip.
class ColumnGather {
 public:
  static constexpr int kMaxColumns = 2048;

  /// Per column, the sample at its position in the low byte and the neighbour in the high byte.
  /// Entries from size() on are scratch.
  using Pairs = std::array<uint16_t, kMaxColumns + GatherWindow::kMaxColumns>;

  /// Plans as many of the leading `positions` as fit, and always at least one of them.
  /// @param positions Byte offsets in any order. Each and its neighbour must lie in the row.
  /// @param distance From a sample to its neighbour, 0 to 15 bytes.
  ColumnGather(std::span<const int32_t> positions, int distance, int rowBytes);

  /// How many columns were planned.
  int size() const { return size_; }

  /// Reads nothing outside the `rowBytes` bytes of `row`.
  /// @param upcoming A row that will be gathered soon, to be fetched into the cache meanwhile.
  void gather(const uint8_t* row, Pairs& pairs, const uint8_t* upcoming = nullptr) const;

 private:
  static constexpr int kMaxWindows = 512;

  void addWindow(std::span<const int32_t> positions, int distance);

  std::array<GatherWindow, kMaxWindows> windows_;
  int windowCount_ = 0;
  int size_ = 0;
  int rowBytes_;
};

}  // namespace zev
