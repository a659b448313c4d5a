// The forward DCT (Arai, Agui and Nakajima's, with short constants) fused with the quantiser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// The 8x8 samples of a block, and the quantiser that they go through.
struct BlockSource {
  const uint8_t* samples;
  ptrdiff_t step;
  ptrdiff_t pitch;
  const JpgRecipTable* quantiser;
};

enum class Rounding { kTowardZero, kNearest };

/// Writes 64 quantised coefficients in natural order for each source.
void transformBlocks(const BlockSource* sources, int count, Rounding rounding, int16_t* blocks);

namespace plain {

inline std::array<int, 8> transformLine(const std::array<int, 8>& s) {
  const int t0 = s[0] + s[7], t1 = s[1] + s[6], t2 = s[2] + s[5], t3 = s[3] + s[4];
  const int t7 = s[0] - s[7], t6 = s[1] - s[6], t5 = s[2] - s[5], t4 = s[3] - s[4];
  const int a = t0 + t3, b = t1 + t2, d = t0 - t3, e = t1 - t2;
  const int p = t4 + t5, q = t5 + t6, r = t6 + t7;
  const int z1 = (e + d) * 45 >> 6;
  const int z5 = (p - r) * 3 >> 3;
  const int z2 = z5 + (p * 17 >> 5);
  const int z4 = z5 + r + (r * 19 >> 6);
  const int z3 = q * 45 >> 6;
  return {a + b, t7 + z3 + z4, d + z1, t7 - z3 - z2, a - b, t7 - z3 + z2, d - z1, t7 + z3 - z4};
}

inline void transformBlock(const BlockSource& source, Rounding rounding, int16_t* block) {
  std::array<std::array<int, 8>, 8> rows;
  for (int x = 0; x < 8; ++x) {
    std::array<int, 8> column;
    for (int y = 0; y < 8; ++y) {
      column[y] = source.samples[y * source.pitch + x * source.step] - 128;
    }
    column = transformLine(column);
    for (int y = 0; y < 8; ++y) rows[y][x] = column[y];
  }
  for (auto& row : rows) row = transformLine(row);
  for (int i = 0; i < 64; ++i) {
    const int scaled = rows[i / 8][i % 8] * source.quantiser->reciprocal[i];
    const int term = rounding == Rounding::kNearest ? source.quantiser->rounding[i] : 0;
    const int magnitude = (std::abs(scaled) + term) >> 15;
    block[i] = static_cast<int16_t>(scaled < 0 ? -magnitude : magnitude);
  }
}

}  // namespace plain
}  // namespace zev::jpeg
