// The box around a pixel, and its mean on an integral image.
#pragma once

#include <algorithm>
#include <cstdint>

#include "multifusion/src/integral_image.h"

namespace zev {

using Integral = PlaneOf<const uint32_t>;

/// Where a box lies around its pixel p, the same in both directions: from p - before, exclusive, to
/// p + after. The families of exports each have their own, and hosts are tuned to them.
struct Reach {
  int64_t before;
  int64_t after;
  int lowestEnd = 0;  ///< The box ends no earlier than this, if the plane is large enough.
};

/// A square of `kernel` pixels, with the extra pixel of an even one before the centre.
constexpr Reach centredReach(int64_t kernel) { return {(kernel + 2) >> 1, (kernel - 1) >> 1}; }

/// Columns or rows `low` + 1 to `high`.
struct Span {
  int low;
  int high;

  int size() const { return high - low; }
};

/// One direction of a box, clipped to a `size` of at least 1. The position may lie outside.
constexpr Span spanAround(int64_t position, Reach reach, int size) {
  const auto clip = [size](int64_t bound, int lowest) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(bound, lowest), size - 1));
  };
  return {clip(position - reach.before, 0), clip(position + reach.after, reach.lowestEnd)};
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

/// Two rows of an integral image, which is all that the boxes between them need.
struct BoxBand {
  const uint32_t* top;
  const uint32_t* bottom;
  int height;

  int64_t area(Span columns) const { return int64_t{columns.size()} * height; }

  /// The sum of a box of any size that is not empty, read in slices of at most `maxArea` entries.
  int64_t sum(Span columns, int64_t maxArea = kMaxSamplesPerSum) const {
    if (area(columns) <= maxArea) return sliceSum(columns);
    const int64_t sliceWidth = std::max<int64_t>(maxArea / height, 1);
    int64_t total = 0;
    for (Span slice = columns; slice.low < columns.high; slice.low = slice.high) {
      slice.high = static_cast<int>(std::min<int64_t>(slice.low + sliceWidth, columns.high));
      total += sliceSum(slice);
    }
    return total;
  }

  /// The truncated mean of a box of 8-bit samples; 0 for an empty box.
  int mean(Span columns) const {
    if (height < 1 || columns.size() < 1) return 0;
    const int64_t samples = area(columns);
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
