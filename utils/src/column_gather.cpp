/*
 * Splits a strip of columns into windows of 16 row bytes, each with a shuffle that picks the
 * sample and neighbour of up to eight columns. The constructor fills the windows greedily in
 * column order until the columns or the windows run out. After that, gather() changes nothing in
 * the plan and hands the windows in use to the kernel for each row.
 */
#include "utils/src/column_gather.h"

#include <algorithm>
#include <cstring>

namespace zev {

ColumnGather::ColumnGather(std::span<const int32_t> positions, int distance, int rowBytes)
    : rowBytes_(rowBytes) {
  const int wanted = static_cast<int>(std::min<size_t>(positions.size(), kMaxColumns));
  while (size_ < wanted && windowCount_ < kMaxWindows) {
    addWindow(positions.subspan(size_, wanted - size_), distance);
  }
}

void ColumnGather::addWindow(std::span<const int32_t> positions, int distance) {
  int lowest = positions[0], highest = positions[0], count = 0;
  while (count < GatherWindow::kMaxColumns && count < std::ssize(positions)) {
    const int position = positions[count];
    highest = std::max(highest, position);
    // From the lowest sample to the highest neighbour there must be less than 16 bytes. At
    // distance 3, positions 0 and 12 share a window (15), but 0 and 13 do not (16).
    if (highest + distance - std::min(lowest, position) >= GatherWindow::kBytes) break;
    lowest = std::min(lowest, position);
    ++count;
  }

  GatherWindow& window = windows_[windowCount_++];
  // Pulled back so that a 16-byte load ends inside the row: with 100 row bytes, a lowest position
  // of 90 gives start 84.
  window = {{}, std::max(0, std::min(lowest, rowBytes_ - GatherWindow::kBytes)), size_};
  for (int i = 0; i < count; ++i) {
    window.shuffle[2 * i] = static_cast<uint8_t>(positions[i] - window.start);
    window.shuffle[2 * i + 1] = static_cast<uint8_t>(positions[i] - window.start + distance);
  }
  size_ += count;
}

void ColumnGather::gather(const uint8_t* row, Pairs& pairs, const uint8_t* upcoming) const {
  // The kernel loads 16 bytes even from a shorter row, whose windows all start at 0.
  uint8_t padded[GatherWindow::kBytes] = {};
  if (rowBytes_ < GatherWindow::kBytes) {
    std::memcpy(padded, row, rowBytes_);
    row = padded;
  }
  gatherWindows(std::span(windows_).first(windowCount_), row, upcoming ? upcoming : row,
                pairs.data());
}

}  // namespace zev
