// The colour formulas, applied to rows of 2x2 blocks and to runs of dictionary entries.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "utils/src/numeric.h"

namespace zev {

struct Rgb {
  uint8_t r, g, b;
};

struct Yuv {
  uint8_t y, u, v;
};

inline Rgb rgbOf(int y, int u, int v) {
  const double du = u - 128, dv = v - 128;
  return {clampToByte(static_cast<int>(std::fma(1.4075, dv, y))),
          clampToByte(static_cast<int>(std::fma(-0.7169, dv, std::fma(-0.3455, du, y)))),
          clampToByte(static_cast<int>(std::fma(1.779, du, y)))};
}

inline Yuv yuvOf(int r, int g, int b) {
  return {static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
          static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
          static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

/// Two rows of pixels in both forms. The side that is read is const.
template <typename YuvByte, typename RgbByte>
struct BlockRow {
  YuvByte* luma[2];
  YuvByte* chroma;
  RgbByte* rgb[2];
  int uIndex;  ///< Where U lies in a chroma pair.
};

using YuvToRgbRow = BlockRow<const uint8_t, uint8_t>;
using RgbToYuvRow = BlockRow<uint8_t, const uint8_t>;

/// Convert the first `width` columns, an even number.
void convertBlocks(const YuvToRgbRow& row, int width);
void convertBlocks(const RgbToYuvRow& row, int width);

/// Write the 256 dictionary entries that share their first two indices.
void fillRgbEntries(int y, int u, uint8_t* entries);
void fillYuvEntries(int r, int g, uint8_t* entries);

namespace plain {

/// Convert the columns [begin, end), both even, with `convert` in the role of rgbOf() or yuvOf().
template <typename Convert>
void convertBlocks(YuvToRgbRow row, ptrdiff_t begin, ptrdiff_t end, Convert convert) {
  for (ptrdiff_t x = begin; x < end; x += 2) {
    const int u = row.chroma[x + row.uIndex], v = row.chroma[x + 1 - row.uIndex];
    for (int i = 0; i < 4; ++i) {
      const Rgb pixel = convert(row.luma[i / 2][x + i % 2], u, v);
      std::memcpy(row.rgb[i / 2] + 3 * (x + i % 2), &pixel, sizeof pixel);
    }
  }
}

template <typename Convert>
void convertBlocks(RgbToYuvRow row, ptrdiff_t begin, ptrdiff_t end, Convert convert) {
  for (ptrdiff_t x = begin; x < end; x += 2) {
    for (int i = 0; i < 4; ++i) {
      const uint8_t* rgb = row.rgb[i / 2] + 3 * (x + i % 2);
      const Yuv pixel = convert(rgb[0], rgb[1], rgb[2]);
      row.luma[i / 2][x + i % 2] = pixel.y;
      if (i > 0) continue;
      row.chroma[x + row.uIndex] = pixel.u;
      row.chroma[x + 1 - row.uIndex] = pixel.v;
    }
  }
}

}  // namespace plain
}  // namespace zev
