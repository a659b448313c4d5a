// A view of one plane of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "utils/src/numeric.h"

namespace zev {

template <typename T>
struct PlaneOf {
  T* data = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t pitch = width;  ///< In samples. Rows are packed unless it is given.

  T* row(ptrdiff_t y) const { return data + y * pitch; }
  T& at(ptrdiff_t x, ptrdiff_t y) const { return row(y)[x]; }
  size_t area() const { return areaOf(width, height); }
  bool empty() const { return area() == 0; }

  PlaneOf window(int x, int y, int columns, int rows) const {
    return {row(y) + x, columns, rows, pitch};
  }

  template <typename U, typename = std::enable_if_t<std::is_same_v<U, const T>>>
  operator PlaneOf<U>() const {
    return {data, width, height, pitch};
  }
};

using Plane = PlaneOf<uint8_t>;
using ConstPlane = PlaneOf<const uint8_t>;

}  // namespace zev
