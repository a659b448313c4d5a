// Finds the Huffman code at the head of a run of bits.
#pragma once

#include <cstdint>

#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// The layout of a JpgHufLookup.
inline constexpr int kFirstLevelBits = 8;
inline constexpr int kEntryValueShift = 6;
inline constexpr int kEntryCountMask = (1 << kEntryValueShift) - 1;
inline constexpr int kFirstPrefixEntry = 1 << (kFirstLevelBits + kEntryValueShift);

struct Code {
  int symbol;
  int length;
  int examined;  ///< The bits that the look-up depended on.
};

/// `bits` is left-aligned. Bits that begin no code give symbol 0.
inline Code lookUp(const JpgHufLookup& table, uint64_t bits) {
  const int entry = table.entries[bits >> (64 - kFirstLevelBits)];
  const int value = entry >> kEntryValueShift, count = entry & kEntryCountMask;
  if (entry < kFirstPrefixEntry) [[likely]] {
    return {value, count, kFirstLevelBits};
  }
  const int rest = table.entries[value + (bits << kFirstLevelBits >> (64 - count))];
  return {rest >> kEntryValueShift, kFirstLevelBits + (rest & kEntryCountMask),
          kFirstLevelBits + count};
}

/// The value that the first `size` (0 to 15) of the left-aligned `bits` stand for.
inline int extendedValue(uint64_t bits, int size) {
  const auto field = static_cast<int>(bits >> 1 >> (63 - size));
  const auto positive = static_cast<int>(static_cast<int64_t>(bits) >> 63);
  return field + (jpg_extend_tbl[size] & ~positive);
}

}  // namespace zev::jpeg
