// The box around a pixel, and its mean on an integral image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "multifusion/src/integral_image.h"

namespace zev {

using Integral = PlaneOf<const uint32_t>;

/// Where a box lies around its pixel p, the same in both directions: from p - before, exclusive, to
/// p + after. The families of exports each have their own, and hosts are tuned to them. A reach
/// below 0 can leave the end before the start; such a box is still read from its four entries.
struct Reach {
  int64_t before;
  int64_t after;
  int lowestEnd = 0;  ///< The box ends no earlier than this, if the plane is large enough.
  /// Whether an end before the plane moves to its far side, as one beyond the plane does. Otherwise
  /// it refuses the box.
  bool wrapsEnd = false;
};

/// A square of `kernel` pixels, with the extra pixel of an even one before the centre.
constexpr Reach centredReach(int64_t kernel) { return {(kernel + 2) >> 1, (kernel - 1) >> 1}; }

/// Columns or rows `low` + 1 to `high`, or `high` + 1 to `low` with a negative size when crossed.
struct Span {
  int low;
  int high;

  int size() const { return high - low; }
};

/// One direction of a box, clipped to a `size` of at least 1. The position may lie outside. A start
/// beyond the plane, or an end before it that does not wrap, refuses the box: it comes out empty.
constexpr Span spanAround(int64_t position, Reach reach, int size) {
  const int64_t low = std::max<int64_t>(position - reach.before, 0);
  int64_t high = position + reach.after;
  if (low >= size || (high < 0 && !reach.wrapsEnd)) return {0, 0};
  if (high < 0 || high >= size) high = size - 1;
  high = std::max<int64_t>(high, std::min(reach.lowestEnd, size - 1));
  return {static_cast<int>(low), static_cast<int>(high)};
}

template <typename T>
Box boxAround(PlaneOf<T> plane, int64_t x, int64_t y, Reach reach) {
  const Span columns = spanAround(x, reach, plane.width);
  const Span rows = spanAround(y, reach, plane.height);
  return {columns.low, rows.low, columns.high, rows.high};
}

/// The most samples, or squares of samples, whose sum is sure to fit 31 bits.
inline constexpr int64_t kMaxSamplesPerSum = INT32_MAX / 255;
inline constexpr int64_t kMaxSquaresPerSum = INT32_MAX / (255 * 255);

/// Two rows of an integral image, which is all that the boxes between them need. Each direction
/// that is crossed negates the area and the sum of a box, so that a box crossed in both is the box
/// between its ends.
struct BoxBand {
  const uint32_t* top;
  const uint32_t* bottom;
  int height;  ///< Negative when the rows are crossed.

  int64_t area(Span columns) const { return int64_t{columns.size()} * height; }

  /// The sum of a box of any size, read in slices of at most `maxArea` entries.
  int64_t sum(Span columns, int64_t maxArea = kMaxSamplesPerSum) const {
    if (height < 0) return -BoxBand{bottom, top, -height}.sum(columns, maxArea);
    if (columns.size() < 0) return -sum({columns.high, columns.low}, maxArea);
    if (area(columns) <= maxArea) return sliceSum(columns);
    const int64_t sliceWidth = std::max<int64_t>(maxArea / height, 1);
    int64_t total = 0;
    for (Span slice = columns; slice.low < columns.high; slice.low = slice.high) {
      slice.high = static_cast<int>(std::min<int64_t>(slice.low + sliceWidth, columns.high));
      total += sliceSum(slice);
    }
    return total;
  }

  /// The truncated mean of a box of 8-bit samples, over an area of at least 1: 0 for an empty box,
  /// and the sum itself for a box crossed in one direction only.
  int mean(Span columns) const {
    const int64_t samples = std::max<int64_t>(area(columns), 1);
    if (samples > kMaxSamplesPerSum) return static_cast<int>(sum(columns) / samples);
    return sliceSum(columns) / static_cast<int32_t>(samples);  // A narrow division is quicker.
  }

  int32_t sliceSum(Span columns) const {
    return static_cast<int32_t>(bottom[columns.high] - bottom[columns.low] - top[columns.high] +
                                top[columns.low]);
  }
};

inline BoxBand bandOf(Integral integral, Span rows) {
  return {integral.row(rows.low), integral.row(rows.high), rows.size()};
}

inline int boxMean(Integral integral, Box box) {
  return bandOf(integral, {box.top, box.bottom}).mean({box.left, box.right});
}

}  // namespace zev
