// A bilinear resize that makes its target a row at a time, so that a band of rows can be made on
// its own, with the bytes of OpenCV's linear resize of the whole plane.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "utils/src/plane.h"

namespace zev {

/// Two sources of a target sample and their shares, which add up to kTapOne.
struct ResizeTap {
  int32_t first;
  int32_t second;
  int16_t share[2];
};

inline constexpr int kTapOne = 2048;

enum class ResizeSide { kColumns, kRows };

/// The taps of each of `targetCount` samples along a side of `sourceCount` samples. A tap that
/// reaches past either end reads the end sample: with all the share along the columns, and with
/// its shares as they were along the rows, which rounds differently in the second pass.
void resizeTaps(int sourceCount, int targetCount, ResizeSide side, ResizeTap* taps);

/// The first pass for a block of 8 target columns whose sources lie within 16 samples, as in any
/// enlargement: where those samples start, and for each column its shares and the offsets of its
/// two sources, each followed by a byte that reads as zero.
struct SpreadBlock {
  static constexpr int kColumns = 8;
  static constexpr int kReach = 16;

  int32_t start;
  uint8_t picks[2][2 * kColumns];
  uint16_t shares[2][kColumns];
};

/// The blocks of `count` column taps over a source row of `sourceWidth` samples, one per whole
/// block of columns. @return false when a block reaches further, or the row is shorter, than 16
/// samples, and then the row is spread sample by sample.
bool planSpread(const ResizeTap* columns, size_t count, int sourceWidth, SpreadBlock* blocks);

/// A source row resampled to the target's width, with 4 fraction bits left: the first pass.
/// `blocks`, when not null, is the plan of the columns' taps.
void spreadRow(const uint8_t* source, const ResizeTap* columns, const SpreadBlock* blocks,
               int16_t* spread, size_t count);

/// A target row from the spread rows of its two sources: the second pass.
void mixRows(const int16_t* first, const int16_t* second, const ResizeTap& row, uint8_t* target,
             size_t count);

/// The rows of a band of one resize target, each made from the spread rows of its two sources,
/// which stay while the next row reads them too.
class RowResizer {
 public:
  /// `columns` and `rows` hold the taps of the target's width and height, and `blocks` the plan of
  /// the columns or null. `spread` has room for two rows of the target's width.
  RowResizer(ConstPlane source, const ResizeTap* columns, const SpreadBlock* blocks,
             const ResizeTap* rows, int width, int16_t* spread)
      : source_(source),
        columns_(columns),
        blocks_(blocks),
        rows_(rows),
        width_(width),
        spread_{spread, spread + width} {}

  void makeRow(int y, uint8_t* target);

 private:
  const int16_t* spreadOf(int sourceRow, int keep);

  ConstPlane source_;
  const ResizeTap* columns_;
  const SpreadBlock* blocks_;
  const ResizeTap* rows_;
  int width_;
  int16_t* spread_[2];
  int spreadRows_[2] = {-1, -1};
};

namespace plain {

inline void spreadRow(const uint8_t* source, const ResizeTap* columns, int16_t* spread,
                      size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ResizeTap& tap = columns[i];
    spread[i] = static_cast<int16_t>(
        (source[tap.first] * tap.share[0] + source[tap.second] * tap.share[1]) >> 4);
  }
}

inline void mixRows(const int16_t* first, const int16_t* second, const ResizeTap& row,
                    uint8_t* target, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const int sum = ((first[i] * row.share[0]) >> 16) + ((second[i] * row.share[1]) >> 16);
    target[i] = static_cast<uint8_t>(std::min((sum + 2) >> 2, 255));
  }
}

}  // namespace plain
}  // namespace zev
