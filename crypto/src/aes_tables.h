// The look-up tables of AES. The compiler builds them, so no thread ever sees them incomplete.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace zev::aes {

/// Multiplies by x in GF(2^8).
constexpr uint8_t xtime(uint8_t a) { return (a << 1) ^ (a & 0x80 ? 0x1b : 0); }

constexpr uint8_t multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  for (; b != 0; b >>= 1, a = xtime(a)) product ^= b & 1 ? a : 0;
  return product;
}

/// The first column of a mixing matrix. The other three are its rotations.
using MixFactors = std::array<uint8_t, 4>;
inline constexpr MixFactors kMix = {2, 1, 1, 3};
inline constexpr MixFactors kInverseMix = {14, 9, 13, 11};

/// What a byte in row 0 adds to its mixed column.
constexpr uint32_t mixed(uint8_t value, const MixFactors& factors) {
  uint32_t column = 0;
  for (int row = 0; row < 4; ++row) column |= uint32_t{multiply(value, factors[row])} << 8 * row;
  return column;
}

using SBox = std::array<uint8_t, 256>;

constexpr SBox makeSBox() {
  constexpr uint8_t kOffset = 0x63;
  std::array<uint8_t, 256> powers = {1};  // Of the generator 3, whose order is 255.
  for (int i = 1; i < 256; ++i) powers[i] = multiply(powers[i - 1], 3);

  SBox box = {kOffset};
  for (int i = 0; i < 255; ++i) {
    const uint8_t inverse = powers[255 - i];
    box[powers[i]] = inverse ^ std::rotl(inverse, 1) ^ std::rotl(inverse, 2) ^
                     std::rotl(inverse, 3) ^ std::rotl(inverse, 4) ^ kOffset;
  }
  return box;
}

constexpr SBox inverted(const SBox& box) {
  SBox inverse = {};
  for (int x = 0; x < 256; ++x) inverse[box[x]] = x;
  return inverse;
}

/// What a byte adds to its column in one round, by the byte's row and value.
using RoundTable = std::array<std::array<uint32_t, 256>, 4>;

/// The tables of one direction.
struct alignas(64) Tables {
  RoundTable mix;     ///< Substitutes and mixes.
  RoundTable spread;  ///< Only substitutes: for the last round and the key expansion.
};

constexpr Tables makeTables(const SBox& box, const MixFactors& factors) {
  Tables tables = {};
  for (int x = 0; x < 256; ++x) {
    const uint32_t column = mixed(box[x], factors);
    for (int row = 0; row < 4; ++row) {
      tables.mix[row][x] = std::rotl(column, 8 * row);
      tables.spread[row][x] = uint32_t{box[x]} << 8 * row;
    }
  }
  return tables;
}

inline constexpr Tables kForward = makeTables(makeSBox(), kMix);
inline constexpr Tables kInverse = makeTables(inverted(makeSBox()), kInverseMix);

}  // namespace zev::aes
