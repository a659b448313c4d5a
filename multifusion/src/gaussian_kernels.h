// The multiply-adds of the Gaussian blur: one tap over a row, in lanes as narrow as is exact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev {

/// Adds `tap` times each sample to its sum, modulo 2^16.
void addTap(const uint8_t* samples, uint16_t tap, uint16_t* sums, size_t count);

/// Adds `tap` times each sample to its sum, modulo 2^32.
void addTap(const uint16_t* samples, uint32_t tap, uint32_t* sums, size_t count);

namespace plain {

inline void addTap(const uint8_t* samples, uint16_t tap, uint16_t* sums, size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] = static_cast<uint16_t>(sums[i] + tap * samples[i]);
}

inline void addTap(const uint16_t* samples, uint32_t tap, uint32_t* sums, size_t count) {
  for (size_t i = 0; i < count; ++i) sums[i] += tap * samples[i];
}

}  // namespace plain
}  // namespace zev
