/*
 * Converts a band of rows between two-plane YUV and packed RGB, or remaps YUV in place. Whole 2x2
 * blocks go through the kernels, or through table lookups when a dictionary is given. The
 * conversions then visit the pixels of an odd last row or column one by one. No state is kept
 * between calls, so separate bands can run on separate threads.
 */
#include "utils/src/color_frames.h"

#include <algorithm>
#include <cstring>

#include "utils/src/color_kernels.h"

namespace zev {
namespace {

/// Stands in for rgbOf() or yuvOf().
template <typename Pixel>
struct LookUp {
  const uint8_t* dictionary;

  // The three values form one 24-bit index, so each must lie in 0 to 255: (1, 2, 3) reads three
  // bytes from 3 * 66051 = 198153.
  Pixel operator()(int a, int b, int c) const {
    const uint8_t* entry = dictionary + dictionaryOffset(a, b, c);
    return {entry[0], entry[1], entry[2]};
  }
};

/// Converts the whole 2x2 blocks of a band.
template <typename Pixel, typename YuvByte, typename RgbByte>
void convertWholeBlocks(const TwoPlaneFrame<YuvByte>& yuv, RgbByte* rgb, RowBand rows,
                        const uint8_t* dictionary) {
  const int width = yuv.luma.width & ~1;
  const ptrdiff_t rgbPitch = 3 * yuv.luma.pitch;
  // A band of rows 4 to 6 converts 4 and 5 here and leaves row 6 to forEachOddPixel().
  for (int y = rows.begin; y + 1 < rows.end; y += 2) {
    const BlockRow<YuvByte, RgbByte> row{{yuv.luma.row(y), yuv.luma.row(y + 1)},
                                         yuv.chromaOfRow(y),
                                         {rgb + y * rgbPitch, rgb + (y + 1) * rgbPitch},
                                         yuv.uIndex()};
    if (dictionary) {
      plain::convertBlocks(row, 0, width, LookUp<Pixel>{dictionary});
    } else {
      convertBlocks(row, width);
    }
  }
}

/// Visits the pixels of a band that lie in a last odd row or column.
template <typename Visit>
void forEachOddPixel(int width, int height, RowBand rows, const Visit& visit) {
  for (int y = rows.begin; y < rows.end; ++y) {
    // In a 5x3 frame, rows 0 and 1 yield only x = 4, and row 2 yields x = 0 to 4.
    for (int x = y < (height & ~1) ? width & ~1 : 0; x < width; ++x) visit(x, y);
  }
}

/// A pixel with the chroma of the nearest whole block, or grey when the frame has none.
Yuv withNearestChroma(const TwoPlaneFrame<const uint8_t>& yuv, int x, int y) {
  const ConstPlane& luma = yuv.luma;
  if (luma.width < 2 || luma.height < 2) return {luma.at(x, y), 128, 128};
  // Pixel (4, 4) of a 5x5 frame is pulled back to row 3 and column 2, and so takes the pair at
  // bytes 2 and 3 of chroma row 1.
  const uint8_t* pair =
      yuv.chromaOfRow(std::min(y, luma.height - 2)) + (std::min(x, luma.width - 2) & ~1);
  return {luma.at(x, y), pair[yuv.uIndex()], pair[1 - yuv.uIndex()]};
}

}  // namespace

void convertToRgb(const TwoPlaneFrame<const uint8_t>& yuv, uint8_t* rgb, RowBand rows,
                  const uint8_t* dictionary) {
  if (yuv.luma.empty()) return;
  convertWholeBlocks<Rgb>(yuv, rgb, rows, dictionary);
  forEachOddPixel(yuv.luma.width, yuv.luma.height, rows, [&](int column, int row) {
    const auto [y, u, v] = withNearestChroma(yuv, column, row);
    const Rgb pixel = dictionary ? LookUp<Rgb>{dictionary}(y, u, v) : rgbOf(y, u, v);
    std::memcpy(rgb + 3 * (row * yuv.luma.pitch + column), &pixel, sizeof pixel);
  });
}

void convertToYuv(const uint8_t* rgb, const TwoPlaneFrame<uint8_t>& yuv, RowBand rows,
                  const uint8_t* dictionary) {
  if (yuv.luma.empty()) return;
  convertWholeBlocks<Yuv>(yuv, rgb, rows, dictionary);
  forEachOddPixel(yuv.luma.width, yuv.luma.height, rows, [&](int column, int row) {
    const uint8_t* pixel = rgb + 3 * (row * yuv.luma.pitch + column);
    const int r = pixel[0], g = pixel[1], b = pixel[2];
    // Only luma is stored, because the chroma pairs are written from whole blocks.
    yuv.luma.at(column, row) = (dictionary ? LookUp<Yuv>{dictionary}(r, g, b) : yuvOf(r, g, b)).y;
  });
}

// Needs a dictionary, as there is no formula to fall back on. An odd last row or column keeps its
// values.
void remapYuv(const TwoPlaneFrame<uint8_t>& yuv, RowBand rows, const uint8_t* dictionary) {
  const LookUp<Yuv> lookUp{dictionary};
  const int width = yuv.luma.width, uIndex = yuv.uIndex();
  for (int y = rows.begin; y + 1 < rows.end; y += 2) {
    uint8_t* const top = yuv.luma.row(y);
    uint8_t* const bottom = yuv.luma.row(y + 1);
    uint8_t* const chroma = yuv.chromaOfRow(y);
    for (int x = 0; x + 1 < width; x += 2) {
      const int u = chroma[x + uIndex], v = chroma[x + 1 - uIndex];
      for (uint8_t* luma : {top + x, top + x + 1, bottom + x}) *luma = lookUp(*luma, u, v).y;
      // All four lookups use the chroma read before the block was changed. The bottom right pixel
      // supplies the new pair, whereas convertToYuv() takes it from the top left one.
      const Yuv last = lookUp(bottom[x + 1], u, v);
      bottom[x + 1] = last.y;
      chroma[x + uIndex] = last.u;
      chroma[x + 1 - uIndex] = last.v;
    }
  }
}

}  // namespace zev
