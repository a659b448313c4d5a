// The inverse transforms as plain formulas: the oracle of the kernels and of decoded samples.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "zev/jpeg_core.h"

namespace zev::test::idct {

/// Unsigned, so that sums and products wrap.
using Word = uint32_t;
using Line = std::array<Word, 8>;

// The right shift must copy the sign bit, hence the detour through int32_t: 0xFFFFFF00 is -256,
// and shifted by 8 it gives -1, stored as 0xFFFFFFFF.
inline Word shifted(Word v, int bits) { return static_cast<int32_t>(v) >> bits; }
// Factors are in 256ths, so 362 stands for about 1.414. The product wraps before the shift, and a
// negative factor works because it is taken modulo 2^32.
inline Word times(Word v, int factor) { return shifted(v * factor, 8); }

// Each line of the odd part feeds the next: o6 needs o7, o5 needs o6, and o4 needs o5.
inline Line eightPoints(const Line& x, int last) {
  if (last <= 2) {
    // Shifts round down, so the sign of a factor matters: for x[1] = 1, -51 gives -1 and x[0] - c
    // is x[0] + 1, where 51 would have added nothing.
    const Word a = times(x[1], 217), b = times(x[1], 145), c = times(x[1], -51);
    return {x[0] + x[1], x[0] + a, x[0] + b, x[0] - c, x[0] + c, x[0] - b, x[0] - a, x[0] - x[1]};
  }
  const Word t10 = x[0] + x[4], t11 = x[0] - x[4], t13 = x[2] + x[6];
  // With last at most 9, x[6] is zero and 362 - 256 = 106, so both forms agree (x[2] = 10 gives 4
  // either way) until a product wraps. The choice must follow last to match then too.
  const Word t12 = last <= 9 ? times(x[2], 106) : times(x[2] - x[6], 362) - t13;
  const Word e0 = t10 + t13, e1 = t11 + t12, e2 = t11 - t12, e3 = t10 - t13;
  const Word z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
  const Word z5 = times(z10 + z12, 473), o7 = z11 + z13, o6 = times(z10, -669) + z5 - o7;
  const Word o5 = times(z11 - z13, 362) - o6, o4 = times(z12, 277) - z5 + o5;
  return {e0 + o7, e1 + o6, e2 + o5, e3 - o4, e3 + o4, e2 - o5, e1 - o6, e0 - o7};
}

// The unused parameter gives the three passes one type, which the array in samples() needs.
inline Line fourPoints(const Line& x, int /*last*/) {
  const Word e0 = x[0] + x[2], e1 = x[0] - x[2], o = x[1] + x[3];
  const Word d = times(x[1], 106) - times(x[3], 618);
  return {e0 + o, e1 + d, e1 - d, e0 - o};
}

inline Line twoPoints(const Line& x, int /*last*/) { return {x[0] + x[1], x[0] - x[1]}; }

/// The side of the block's corner that a transform reads.
inline int cornerRead(int scaleShift, int last) {
  // In zigzag order, positions 0 to 2 lie in the 2 x 2 corner and 0 to 9 in the 4 x 4 one. A
  // smaller output caps this: scaleShift 1 with last 63 reads 4.
  return std::min(8 >> scaleShift, last == 0 ? 1 : last <= 2 ? 2 : last <= 9 ? 4 : 8);
}

/// The samples of a block, in rows of 8 of which the first 8 >> scaleShift count.
inline std::array<uint8_t, 64> samples(const int16_t* block, const uint16_t* quantisers,
                                       int scaleShift, int last) {
  const auto product = [&](int i) {
    return static_cast<Word>(block[i]) * quantisers[i] * jpg_idct_scale_tbl[scaleShift][i];
  };
  const auto clip = [](Word v) -> uint8_t { return std::clamp(static_cast<int32_t>(v), 0, 255); };
  // One sample needs no passes. This return also keeps scaleShift 3 from indexing past the three
  // passes below.
  if (scaleShift == 3) return {clip(shifted(product(0), 9) + 128)};

  const auto pass = std::array{eightPoints, fourPoints, twoPoints}[scaleShift];
  const int corner = cornerRead(scaleShift, last);
  std::array<Line, 8> rows{};
  for (int column = 0; column < corner; ++column) {
    Line x{};
    for (int row = 0; row < corner; ++row) x[row] = shifted(product(8 * row + column), 6);
    x = pass(x, last);
    for (int row = 0; row < 8; ++row) rows[row][column] = x[row];
  }
  std::array<uint8_t, 64> result;
  for (int row = 0; row < 8; ++row) {
    // 0x40000 is 128 << 11. The first input enters each output with weight one, so this single
    // addition raises the whole row by 128 after the final shift.
    rows[row][0] += 0x40000;
    const Line y = pass(rows[row], last);
    for (int x = 0; x < 8; ++x) result[8 * row + x] = clip(shifted(y[x], 11));
  }
  return result;
}

}  // namespace zev::test::idct
