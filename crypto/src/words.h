// Little-endian 32-bit words at any alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zev {

static_assert(std::endian::native == std::endian::little);

inline uint32_t loadWord(const uint8_t* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void storeWord(uint32_t word, uint8_t* bytes) { std::memcpy(bytes, &word, sizeof word); }

}  // namespace zev
