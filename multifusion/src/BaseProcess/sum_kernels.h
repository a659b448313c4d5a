// Sums over a row of samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zev {

// Both functions give the same sums as their plain versions, which also finish the samples that do
// not fill a vector.
uint64_t sumSamples(const uint8_t* samples, size_t count);
uint64_t sumAbsoluteDifferences(const uint8_t* a, const uint8_t* b, size_t count);

namespace plain {

inline uint64_t sumSamples(const uint8_t* samples, size_t count) {
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += samples[i];
  return sum;
}

inline uint64_t sumAbsoluteDifferences(const uint8_t* a, const uint8_t* b, size_t count) {
  uint64_t sum = 0;
  // The bytes are promoted to int, so the difference can be negative before abs().
  for (size_t i = 0; i < count; ++i) sum += std::abs(a[i] - b[i]);
  return sum;
}

}  // namespace plain
}  // namespace zev
