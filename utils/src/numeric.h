// Arithmetic whose corner cases differ between CPUs, pinned to what 64-bit Arm does.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace zev {

/// Truncates toward zero, saturates, and turns NaN into 0.
constexpr int truncateToInt(double value) {
  if (value >= INT_MAX) return INT_MAX;
  if (value > INT_MIN) return static_cast<int>(value);
  return value <= INT_MIN ? INT_MIN : 0;
}

template <typename T>
constexpr T divideOrZero(T dividend, T divisor) {
  return divisor == 0 ? 0 : dividend / divisor;
}

/// Truncates toward zero for a divisor other than 0, and wraps INT_MIN / -1 to INT_MIN.
constexpr int32_t divideWrapping(int32_t dividend, int32_t divisor) {
  if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
  return dividend / divisor;
}

constexpr uint8_t clampToByte(int64_t value) {
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

/// width * height without overflow; 0 when either is below 1.
constexpr size_t areaOf(int width, int height) {
  return width < 1 || height < 1 ? 0 : static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace zev
