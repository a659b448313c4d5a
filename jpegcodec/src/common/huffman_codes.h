// The canonical Huffman codes of ITU-T T.81 Annex C.
#pragma once

#include <optional>

#include "zev/jpeg_core.h"

namespace zev::jpeg {

inline constexpr int kMaxCodeLength = 16;
inline constexpr int kMaxSymbols = 256;

/// The class nibble of a DHT segment's table byte.
inline constexpr int kDcClass = 0x00;
inline constexpr int kAcClass = 0x10;

/// The two AC symbols without a value. The others are run << 4 | size.
inline constexpr int kEndOfBlock = 0x00;
inline constexpr int kSixteenZeros = 0xF0;

/// Writes the length and the code of each of the table's values, up to kMaxSymbols of them.
/// @return How many there are, or nothing when they are too many for the table or for a length.
std::optional<int> assignCodes(const JpgHuffTable& table, uint8_t* lengths, uint16_t* codes);

}  // namespace zev::jpeg
