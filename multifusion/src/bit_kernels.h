// Turns up to 64 samples into one bit each and back. Sample 0 is the lowest bit.
#pragma once

#include <cstdint>

namespace zev {

inline constexpr int kWordBits = 64;

/// Marks the samples from `lowest` to `highest`.
uint64_t bitsInRange(const uint8_t* samples, int count, uint8_t lowest, uint8_t highest);

/// Marks the places where two rows of samples agree.
uint64_t bitsOfEqual(const uint8_t* first, const uint8_t* second, int count);

/// Writes 64 bytes: 255 for each set bit, 0 for the others.
void spreadBits(uint64_t bits, uint8_t* bytes);

namespace plain {

inline uint64_t bitsInRange(const uint8_t* samples, int count, uint8_t lowest, uint8_t highest) {
  uint64_t bits = 0;
  for (int i = 0; i < count; ++i) {
    bits |= uint64_t{samples[i] >= lowest && samples[i] <= highest} << i;
  }
  return bits;
}

inline uint64_t bitsOfEqual(const uint8_t* first, const uint8_t* second, int count) {
  uint64_t bits = 0;
  for (int i = 0; i < count; ++i) bits |= uint64_t{first[i] == second[i]} << i;
  return bits;
}

inline void spreadBits(uint64_t bits, uint8_t* bytes) {
  for (int i = 0; i < kWordBits; ++i) bytes[i] = (bits >> i & 1) ? 255 : 0;
}

}  // namespace plain
}  // namespace zev
