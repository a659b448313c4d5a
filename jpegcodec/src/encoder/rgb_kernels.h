// Converts one MCU of RGB pixels to YCbCr.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Pixels whose channels lie `step` bytes apart: 1 in three planes, 3 in packed R, G, B.
struct RgbPixels {
  const uint8_t* red;
  const uint8_t* green;
  const uint8_t* blue;
  int step;
  ptrdiff_t pitch;
};

/// The packed planes of an MCU of 8 or 16 pixels each way.
struct McuPlanes {
  uint8_t* y;
  uint8_t* cb;  ///< Null, like `cr`, for a grey image.
  uint8_t* cr;
  int width;
  int height;
  int chromaShiftX = 1;  ///< 1 where chroma has half the columns.
  int chromaShiftY = 1;
};

/// JFIF's conversion. A chroma sample is the rounded mean of those of its pixels.
void convertRgb(const RgbPixels& pixels, const McuPlanes& mcu);

/// Converts 16x16 pixels to 4:2:0. A chroma sample is that of its top left pixel.
void convertRgb565(const uint8_t* pixels, ptrdiff_t pitch, const McuPlanes& mcu);

namespace plain {

struct YCbCr {
  int y;
  int cb;
  int cr;
};

inline YCbCr fromRgb(const RgbPixels& pixels, int x, int y) {
  const ptrdiff_t at = y * pixels.pitch + x * pixels.step;
  const int32_t* r = jpg_rgb2ycc_tbl + pixels.red[at];
  const int32_t* g = jpg_rgb2ycc_tbl + pixels.green[at];
  const int32_t* b = jpg_rgb2ycc_tbl + pixels.blue[at];
  return {(r[0 * 256] + g[1 * 256] + b[2 * 256]) >> 16,
          (r[3 * 256] + g[4 * 256] + b[5 * 256]) >> 16,
          (r[5 * 256] + g[6 * 256] + b[7 * 256]) >> 16};
}

/// Converts the top left `columns` x `rows` pixels and leaves the rest of the MCU alone.
inline void convertRgb(const RgbPixels& pixels, const McuPlanes& mcu, int columns, int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) mcu.y[y * mcu.width + x] = fromRgb(pixels, x, y).y;
  }
  if (!mcu.cb) return;
  // A pixel that stands in for a missing neighbour counts twice, which leaves the mean as it is.
  for (int y = 0; y < rows; y += 1 << mcu.chromaShiftY) {
    const int below = std::min(y + mcu.chromaShiftY, rows - 1);
    for (int x = 0; x < columns; x += 1 << mcu.chromaShiftX) {
      const int right = std::min(x + mcu.chromaShiftX, columns - 1);
      const YCbCr a = fromRgb(pixels, x, y), b = fromRgb(pixels, right, y);
      const YCbCr c = fromRgb(pixels, x, below), d = fromRgb(pixels, right, below);
      const int at = ((y >> mcu.chromaShiftY) * mcu.width + x) >> mcu.chromaShiftX;
      mcu.cb[at] = (a.cb + b.cb + c.cb + d.cb + 2) >> 2;
      mcu.cr[at] = (a.cr + b.cr + c.cr + d.cr + 2) >> 2;
    }
  }
}

inline YCbCr fromRgb565(const uint8_t* pixel) {
  const int value = pixel[0] | pixel[1] << 8;
  const int r = value >> 11, g = (value >> 5) & 63, b = value & 31;
  return {(r * 616 + g * 600 + b * 232) >> 8, ((b * 1024 - (r + g) * 336) >> 8) + 128,
          ((r * 1024 - g * 424 - b * 160) >> 8) + 128};
}

/// Converts the top left `columns` x `rows` pixels and fills the rest of the MCU from them. Right
/// of the last whole pair of columns, both rows of a pair take their luma from the upper one.
inline void convertRgb565(const uint8_t* pixels, ptrdiff_t pitch, const McuPlanes& mcu, int columns,
                          int rows) {
  for (int y = 0; y < 16; ++y) {
    const int row = std::min(y, rows - 1);
    const uint8_t* upperRow = pixels + (row & ~1) * pitch;
    for (int x = 0; x < 16; ++x) {
      const int column = std::min(x, columns - 1);
      const uint8_t* line = x < (columns & ~1) ? pixels + row * pitch : upperRow;
      mcu.y[16 * y + x] = fromRgb565(line + 2 * column).y;
      if ((x | y) & 1) continue;
      const YCbCr corner = fromRgb565(upperRow + 2 * (column & ~1));
      mcu.cb[4 * y + x / 2] = corner.cb;
      mcu.cr[4 * y + x / 2] = corner.cr;
    }
  }
}

}  // namespace plain
}  // namespace zev::jpeg
