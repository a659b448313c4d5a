// Moves samples between two planes and one plane of interleaved pairs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev {

void interleavePairs(const uint8_t* first, const uint8_t* second, uint8_t* pairs, size_t count);
void splitPairs(const uint8_t* pairs, uint8_t* first, uint8_t* second, size_t count);

namespace plain {

inline void interleavePairs(const uint8_t* first, const uint8_t* second, uint8_t* pairs,
                            size_t count) {
  for (size_t i = 0; i < count; ++i) {
    pairs[2 * i] = first[i];
    pairs[2 * i + 1] = second[i];
  }
}

inline void splitPairs(const uint8_t* pairs, uint8_t* first, uint8_t* second, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    first[i] = pairs[2 * i];
    second[i] = pairs[2 * i + 1];
  }
}

}  // namespace plain
}  // namespace zev
