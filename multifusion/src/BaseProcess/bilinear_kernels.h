// The two passes of a bilinear resize, each rounded to 8 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev {

/// A fraction is the weight of the second sample, from 0 to kWholeFraction.
inline constexpr int kFractionBits = 10;
inline constexpr int kWholeFraction = 1 << kFractionBits;

/// Blends the low byte of each pair with its high byte.
void blendPairsByFraction(const uint16_t* pairs, const int16_t* fractions, uint8_t* blends,
                          size_t count);

void blendRowsByFraction(const uint8_t* first, const uint8_t* second, int16_t fraction,
                         uint8_t* blends, size_t count);

/// The blend before rounding, kWholeFraction times too large.
constexpr int scaledBlend(int first, int second, int fraction) {
  return first * kWholeFraction + (second - first) * fraction;
}

namespace plain {

constexpr uint8_t roundedBlend(uint8_t first, uint8_t second, int16_t fraction) {
  return (scaledBlend(first, second, fraction) + kWholeFraction / 2) >> kFractionBits;
}

inline void blendPairsByFraction(const uint16_t* pairs, const int16_t* fractions, uint8_t* blends,
                                 size_t count) {
  for (size_t i = 0; i < count; ++i) {
    blends[i] = roundedBlend(pairs[i] & 0xff, pairs[i] >> 8, fractions[i]);
  }
}

inline void blendRowsByFraction(const uint8_t* first, const uint8_t* second, int16_t fraction,
                                uint8_t* blends, size_t count) {
  for (size_t i = 0; i < count; ++i) blends[i] = roundedBlend(first[i], second[i], fraction);
}

}  // namespace plain
}  // namespace zev
