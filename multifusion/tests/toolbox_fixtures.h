// Planes for the tests of the stateless functions, and box means counted sample by sample.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "testing/bytes.h"

namespace zev::test {

struct Shape {
  int width;
  int height;
  int stride = width;

  /// The last row has no padding, so that AddressSanitizer sees a step past it.
  size_t size() const { return offset(width, height - 1); }
  size_t offset(int x, int y) const { return static_cast<size_t>(y) * stride + x; }

  friend std::ostream& operator<<(std::ostream& out, Shape shape) {
    return out << shape.width << 'x' << shape.height;
  }
};

/// Tiny, flat and odd planes, and one wide enough for every vector loop and its tail.
inline constexpr Shape kAwkwardShapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {8, 3}, {75, 22}};

inline Shape padded(Shape shape) { return {shape.width, shape.height, shape.width + 3}; }

/// `plane` with `valueAt(x, y)` in every pixel, and its padding as it was.
template <typename T, typename ValueAt>
std::vector<T> painted(std::vector<T> plane, Shape shape, ValueAt valueAt) {
  for (int y = 0; y < shape.height; ++y) {
    for (int x = 0; x < shape.width; ++x) plane[shape.offset(x, y)] = static_cast<T>(valueAt(x, y));
  }
  return plane;
}

struct Tally {
  int64_t count = 0;
  int64_t sum = 0;
  int64_t squares = 0;

  int mean() const { return count == 0 ? 0 : static_cast<int>(sum / count); }
};

/// Counts columns `left` to `right` of rows `top` to `bottom`, apart from row 0 and column 0.
template <typename T>
Tally tally(const std::vector<T>& plane, Shape shape, int left, int top, int right, int bottom) {
  Tally result;
  for (int y = std::max(top, 1); y <= std::min(bottom, shape.height - 1); ++y) {
    for (int x = std::max(left, 1); x <= std::min(right, shape.width - 1); ++x) {
      const int64_t sample = plane[shape.offset(x, y)];
      result = {result.count + 1, result.sum + sample, result.squares + sample * sample};
    }
  }
  return result;
}

/// What the entries (left, top), (right, top), (left, bottom) and (right, bottom) of an integral
/// image sum, counted sample by sample: the samples between them, with the count and the sums
/// negated for each direction in which the two are crossed. The entries lie in the plane.
template <typename T>
Tally tallyBetween(const std::vector<T>& plane, Shape shape, int left, int top, int right,
                   int bottom) {
  const Tally box = tally(plane, shape, std::min(left, right) + 1, std::min(top, bottom) + 1,
                          std::max(left, right), std::max(top, bottom));
  const int sign = (right < left) == (bottom < top) ? 1 : -1;
  return {sign * box.count, sign * box.sum, sign * box.squares};
}

/// Counts the square of `side` pixels that begins `before` pixels up and left of (x, y).
template <typename T>
Tally tallySquare(const std::vector<T>& plane, Shape shape, int x, int y, int before, int side) {
  return tally(plane, shape, x - before, y - before, x - before + side - 1, y - before + side - 1);
}

}  // namespace zev::test
