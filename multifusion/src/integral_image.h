// Integral images and the box sums that are read from them.
//
// Entry (x, y) is the sum of columns 0 to x of rows 0 to y; there is no border of zeros. Entries
// are unsigned and wrap, which leaves a box sum exact as long as that sum itself fits.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "multifusion/src/integral_kernels.h"
#include "utils/src/plane.h"

namespace zev {

/// Columns left + 1 to right of rows top + 1 to bottom. Row 0 and column 0 are never inside.
struct Box {
  int left;
  int top;
  int right;
  int bottom;

  bool empty() const { return right <= left || bottom <= top; }
  int64_t area() const { return (int64_t{right} - left) * (int64_t{bottom} - top); }
};

/// Sums `valueOf(sample)` into `integral`, which has the source's size.
template <typename Sample, typename Sum, typename ValueOf = std::identity>
void buildIntegral(PlaneOf<Sample> source, PlaneOf<Sum> integral, ValueOf valueOf = {}) {
  static_assert(std::is_unsigned_v<Sum>);
  if (source.empty()) return;
  for (int y = 0; y < source.height; ++y) {
    const Sum* above = y > 0 ? integral.row(y - 1) : nullptr;
    if constexpr (std::is_same_v<std::remove_const_t<Sample>, uint8_t> &&
                  std::is_same_v<Sum, uint32_t> && std::is_same_v<ValueOf, std::identity>) {
      integrateRow(source.row(y), above, integral.row(y), source.width);
    } else {
      plain::integrateRow(source.row(y), above, integral.row(y), source.width, Sum{0}, valueOf);
    }
  }
}

template <typename Sum>
std::remove_const_t<Sum> boxSum(PlaneOf<Sum> integral, Box box) {
  static_assert(std::is_unsigned_v<Sum>);
  return integral.at(box.right, box.bottom) + integral.at(box.left, box.top) -
         integral.at(box.left, box.bottom) - integral.at(box.right, box.top);
}

/// Hosts hand in integral images as signed entries; the arithmetic on them is unsigned.
inline PlaneOf<uint32_t> asIntegral(int32_t* entries, int width, int height) {
  return {reinterpret_cast<uint32_t*>(entries), width, height};
}

inline PlaneOf<const uint32_t> asIntegral(const int32_t* entries, int width, int height) {
  return {reinterpret_cast<const uint32_t*>(entries), width, height};
}

}  // namespace zev
