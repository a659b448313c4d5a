#include "utils/src/resize_planes.h"

#include <algorithm>
#include <array>

#include "utils/src/column_gather.h"
#include "utils/src/plane.h"
#include "utils/src/resize_kernels.h"
#include "utils/src/row_cache.h"

namespace zev {
namespace {

/// Where a target byte or row lies in the source: a position, and the weight of its neighbour.
struct Tap {
  int position;
  int weightNext;
};

/// The bytes to write.
struct Target {
  uint8_t* data;
  ptrdiff_t pitch, width, height;
};

template <typename RowTap>
void resizeStrip(ConstPlane source, const ColumnGather& strip, const uint16_t* weights,
                 Target target, const RowTap& rowTap) {
  int rowsAhead = 0;  // From this target row's source rows to those of the next.
  ColumnGather::Pairs even, odd;
  RowCache rows(&even, &odd, [&](int y, ColumnGather::Pairs* pairs) {
    strip.gather(source.row(y), *pairs, source.row(y + rowsAhead));
  });
  for (ptrdiff_t y = 0; y < target.height; ++y) {
    const Tap tap = rowTap(y);
    rowsAhead = rowTap(std::min(y + 1, target.height - 1)).position - tap.position;
    const uint16_t* top = rows.row(tap.position)->data();
    const uint16_t* bottom = tap.weightNext == 0 ? top : rows.row(tap.position + 1)->data();
    blendPairs(top, bottom, weights, tap.weightNext, target.data + y * target.pitch, strip.size());
  }
}

/// The source's width counts bytes, and a byte's neighbour lies `distance` further on in its row.
template <typename ColumnTap, typename RowTap>
void resizeBytes(ConstPlane source, int distance, Target target, const ColumnTap& columnTap,
                 const RowTap& rowTap) {
  std::array<int32_t, ColumnGather::kMaxColumns> positions;
  std::array<uint16_t, ColumnGather::kMaxColumns> weights;
  for (ptrdiff_t x = 0; x < target.width;) {
    const ptrdiff_t wanted = std::min(target.width - x, std::ssize(positions));
    for (int i = 0; i < wanted; ++i) {
      const Tap tap = columnTap(x + i);
      positions[i] = tap.position;
      weights[i] = static_cast<uint16_t>(tap.weightNext);
    }
    const ColumnGather strip({positions.data(), positions.data() + wanted}, distance, source.width);
    resizeStrip(source, strip, weights.data(),
                {target.data + x, target.pitch, strip.size(), target.height}, rowTap);
    x += strip.size();
  }
}

auto rowTapsOf(const ResizeMap& map) {
  return [&map](ptrdiff_t y) { return Tap{map.rows[y].y, map.rows[y].weightNextY}; };
}

}  // namespace

void resizeLuma(const ResizeMap& map, const uint8_t* source, uint8_t* target, ptrdiff_t pitch) {
  const auto columnTap = [&](ptrdiff_t x) {
    return Tap{map.columns[x].x, map.columns[x].weightNextX};
  };
  resizeBytes({source, map.sourceWidth, map.sourceHeight}, 1,
              {target, pitch, std::ssize(map.columns), std::ssize(map.rows)}, columnTap,
              rowTapsOf(map));
}

void resizeChroma(const ResizeMap& map, const uint8_t* source, uint8_t* target, ptrdiff_t pitch) {
  const ConstPlane pairs{source, map.sourceWidth, map.sourceHeight / 2};
  const auto columnTap = [&](ptrdiff_t x) {
    const Points& column = map.columns[x & ~1];
    return Tap{(column.x & ~1) + static_cast<int>(x & 1), column.weightNextX};
  };
  const auto rowTap = [&](ptrdiff_t y) {
    const Points& row = map.rows[2 * y];
    return Tap{row.y / 2, row.weightNextY};
  };
  const ptrdiff_t width = std::ssize(map.columns), height = std::ssize(map.rows) / 2;

  // The source's last row and last pair have no neighbour, so they are copied, not blended.
  ptrdiff_t blendedWidth = 0, blendedHeight = 0;
  while (blendedWidth < width && (columnTap(blendedWidth).position | 1) + 2 < pairs.width) {
    ++blendedWidth;
  }
  while (blendedHeight < height && rowTap(blendedHeight).position + 1 < pairs.height) {
    ++blendedHeight;
  }
  resizeBytes(pairs, 2, {target, pitch, blendedWidth, blendedHeight}, columnTap, rowTap);
  for (ptrdiff_t y = 0; y < height; ++y) {
    for (ptrdiff_t x = y < blendedHeight ? blendedWidth : 0; x < width; ++x) {
      target[y * pitch + x] = pairs.at(columnTap(x).position, rowTap(y).position);
    }
  }
}

void resizeRgb(const ResizeMap& map, const uint8_t* source, uint8_t* target, ChannelOrder order) {
  const auto columnTap = [&](ptrdiff_t x) {
    const Points& column = map.columns[x / 3];
    const auto channel = static_cast<int>(order == ChannelOrder::kKept ? x % 3 : 2 - x % 3);
    return Tap{3 * column.x + channel, column.weightNextX};
  };
  const ptrdiff_t width = 3 * std::ssize(map.columns);
  resizeBytes({source, 3 * map.sourceWidth, map.sourceHeight}, 3,
              {target, width, width, std::ssize(map.rows)}, columnTap, rowTapsOf(map));
}

}  // namespace zev
