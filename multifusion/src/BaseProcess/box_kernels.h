// Turns a run of equal boxes, each one column right of the last, into their means, and keeps the
// column sums that such boxes are read from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev {

/// The integral image's entries at the corners of the first box.
struct BoxRun {
  const uint32_t* topLeft;  ///< Null when the row above the boxes is zeros.
  const uint32_t* bottomLeft;
  size_t width;
  uint32_t area;  ///< At least 1, and small enough for every sum to fit 31 bits.

  uint32_t sum(size_t i) const {
    const uint32_t above = topLeft ? topLeft[i + width] - topLeft[i] : 0;
    return bottomLeft[i + width] - bottomLeft[i] - above;
  }
  BoxRun from(size_t i) const {
    return {topLeft ? topLeft + i : nullptr, bottomLeft + i, width, area};
  }
};

/// Boxes at a side of a row, which all share their left or their right end while the other moves
/// one column right per box. They are read from the running column totals of the row.
struct EdgeRun {
  const uint32_t* totals;
  size_t left;  ///< The first box holds columns left + 1 to right.
  size_t right;
  bool leftMoves;   ///< Otherwise the right end moves.
  uint32_t height;  ///< Every box has an area of at least 1, and all their sums fit 31 bits.

  size_t leftOf(size_t i) const { return leftMoves ? left + i : left; }
  size_t rightOf(size_t i) const { return leftMoves ? right : right + i; }
  uint32_t sum(size_t i) const { return totals[rightOf(i)] - totals[leftOf(i)]; }
  uint32_t area(size_t i) const { return static_cast<uint32_t>(rightOf(i) - leftOf(i)) * height; }
  EdgeRun from(size_t i) const { return {totals, leftOf(i), rightOf(i), leftMoves, height}; }
};

/// Means by division, truncated.
void divideBoxes(BoxRun boxes, uint8_t* means, size_t count);
void divideEdgeBoxes(EdgeRun boxes, uint8_t* means, size_t count);

/// Means by a truncated reciprocal of the area, which come out a little low.
void scaleBoxes(BoxRun boxes, uint8_t* means, size_t count);

/// Moves sums of columns down one row: adds the row that enters and takes away the one that leaves.
/// Then writes their running totals along the row, unless `totals` is null: one row of an integral
/// image whose row above is zeros. All of these sums wrap.
void slideColumns(const uint8_t* entering, const uint8_t* leaving, uint32_t* columns,
                  uint32_t* totals, size_t count);

inline constexpr int kReciprocalBits = 16;

constexpr uint32_t reciprocalOf(uint32_t area) { return (1u << kReciprocalBits) / area; }

namespace plain {

inline void divideBoxes(BoxRun boxes, uint8_t* means, size_t count) {
  for (size_t i = 0; i < count; ++i) means[i] = static_cast<uint8_t>(boxes.sum(i) / boxes.area);
}

inline void divideEdgeBoxes(EdgeRun boxes, uint8_t* means, size_t count) {
  for (size_t i = 0; i < count; ++i) means[i] = static_cast<uint8_t>(boxes.sum(i) / boxes.area(i));
}

inline void scaleBoxes(BoxRun boxes, uint8_t* means, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    means[i] = static_cast<uint8_t>(boxes.sum(i) * reciprocalOf(boxes.area) >> kReciprocalBits);
  }
}

inline void slideColumns(const uint8_t* entering, const uint8_t* leaving, uint32_t* columns,
                         uint32_t* totals, size_t count, uint32_t running = 0) {
  for (size_t i = 0; i < count; ++i) {
    columns[i] += uint32_t{entering[i]} - leaving[i];
    if (totals) totals[i] = running += columns[i];
  }
}

}  // namespace plain
}  // namespace zev
