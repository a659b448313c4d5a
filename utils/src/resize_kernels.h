// The resizer's arithmetic. A weight is that of the second sample, out of 256.
#pragma once

#include <cstdint>

namespace zev {

/// Blends the pairs that ColumnGather fetched from two rows, across and then down.
void blendPairs(const uint16_t* top, const uint16_t* bottom, const uint16_t* weightsX, int weightY,
                uint8_t* out, int count);

namespace plain {

inline void blendPairs(const uint16_t* top, const uint16_t* bottom, const uint16_t* weightsX,
                       int weightY, uint8_t* out, int count) {
  const auto mix = [](int first, int second, int weight) {
    return first * (256 - weight) + second * weight;
  };
  for (int i = 0; i < count; ++i) {
    const int upper = mix(top[i] & 0xFF, top[i] >> 8, weightsX[i]);
    const int lower = mix(bottom[i] & 0xFF, bottom[i] >> 8, weightsX[i]);
    out[i] = static_cast<uint8_t>(mix(upper, lower, weightY) >> 16);
  }
}

}  // namespace plain
}  // namespace zev
