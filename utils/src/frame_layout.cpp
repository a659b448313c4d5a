// Conversions between YUV layouts.

#include "zev/frame_layout.h"

#include <algorithm>
#include <cstring>

#include "utils/src/buffer.h"
#include "utils/src/pair_kernels.h"
#include "utils/src/plane.h"

namespace zev_utils {
namespace {

constexpr int kMissingPointer = 1;
constexpr int kEmptyFrame = 2;

/// A frame was measured to copy faster in pieces of this size than in one call.
constexpr size_t kCopyPiece = 64 << 10;

}  // namespace

int I420ToNV21(int width, int height, const unsigned char* sourceY, const unsigned char* sourceU,
               const unsigned char* sourceV, unsigned char* targetY, unsigned char* targetVU) {
  if (!sourceY || !sourceU || !sourceV || !targetY || !targetVU) return kMissingPointer;
  if (width < 1 || height < 1) return kEmptyFrame;
  const size_t area = zev::areaOf(width, height);
  for (size_t done = 0; done < area; done += kCopyPiece) {
    // The last piece is what remains: an area of 100000 is copied as 65536 and 34464 bytes.
    std::memmove(targetY + done, sourceY + done, std::min(kCopyPiece, area - done));
  }
  // An odd width leaves one byte at the end of each target chroma row, so those rows are placed
  // one by one. An even width with a height of 1 makes the step 0, but then the loop has no row to
  // visit.
  const int rowsAtOnce = width % 2 == 0 ? height / 2 : 1;  // Whole pairs leave no gaps.
  for (int row = 0; row < height / 2; row += rowsAtOnce) {
    const size_t start = zev::areaOf(width, row);
    // V is passed first, because NV21 stores V before U in each pair.
    zev::interleavePairs(sourceV + start / 2, sourceU + start / 2, targetVU + start,
                         zev::areaOf(width / 2, rowsAtOnce));
  }
  return 0;
}

int I420ToNV21(int width, int height, const unsigned char* source, unsigned char* target) {
  if (!source || !target) return kMissingPointer;
  const size_t area = zev::areaOf(width, height);
  // U follows Y, and V follows a quarter of the area later. For 640 by 480, U is at 307200 and V
  // at 384000, while the target's VU plane starts at 307200.
  return I420ToNV21(width, height, source, source + area, source + area + area / 4, target,
                    target + area);
}

int ImgConvertNV21ToYUV444(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target) {
  // Rows are taken to follow each other without padding; the descriptors' pitches are not read.
  const zev::ConstPlane luma{source.plane[0], source.width, source.height};
  const zev::ConstPlane chroma{source.plane[1], luma.width, luma.height / 2};
  const zev::Plane packed{target.plane[0], luma.width, luma.height, ptrdiff_t{3} * luma.width};
  // Only whole 2 by 2 blocks are converted. In a 5 by 5 frame that is 4 by 4 pixels, and the last
  // row and column of the target stay as they were.
  for (ptrdiff_t y = 0; y < 2 * chroma.height; ++y) {
    for (ptrdiff_t x = 0; x < (luma.width & ~1); ++x) {
      packed.at(3 * x, y) = luma.at(x, y);
      // Clearing the low bit finds the start of the pair: x = 6 and x = 7 both copy bytes 6 and 7
      // of chroma row y / 2. The packed pixel therefore holds Y, V, U.
      std::memcpy(&packed.at(3 * x + 1, y), &chroma.at(x & ~1, y / 2), 2);
    }
  }
  return 0;
}

int ImgConvertYUV444ToNV21(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target) {
  const int width = source.width;
  const size_t area = zev::areaOf(width, source.height);
  if (area == 0) return 0;
  const zev::ConstPlane packed{source.plane[0], width, source.height, ptrdiff_t{3} * width};
  uint8_t* luma = target.plane[0];
  const zev::Plane chroma{target.plane[1], width, source.height / 2};
  // Luma is taken from every pixel, including an odd last row or column, which gets no chroma
  // below.
  for (size_t i = 0; i < area; ++i) luma[i] = packed.data[3 * i];
  for (ptrdiff_t y = 0; y < chroma.height; ++y) {
    for (ptrdiff_t x = 0; x + 1 < width; x += 2) {
      // Chroma is picked, not averaged: the upper left pixel of each 2 by 2 block supplies the
      // pair for all four.
      std::memcpy(&chroma.at(x, y), &packed.at(3 * x + 1, 2 * y), 2);
    }
  }
  return 0;
}

void I444ToChannel3(unsigned char* buffer, int width, int height) {
  const size_t area = zev::areaOf(width, height);
  const auto planes = zev::allocate<uint8_t>(3 * area);
  if (!planes || area == 0) return;
  // The result goes back into the same buffer, so the planes must be copied out first. Two pixels
  // stored as Y0 Y1 U0 U1 V0 V1 become Y0 U0 V0 Y1 U1 V1. When the copy cannot be allocated, the
  // buffer stays planar.
  std::memcpy(planes.get(), buffer, 3 * area);
  for (size_t i = 0; i < area; ++i) {
    for (size_t plane = 0; plane < 3; ++plane) buffer[3 * i + plane] = planes[plane * area + i];
  }
}

void nv21ToI444(const unsigned char* sourceY, const unsigned char* sourceVU, int pitch, int width,
                int height, unsigned char* target) {
  const size_t area = zev::areaOf(width, height);
  if (area == 0) return;
  // The pitch applies to both source planes, whereas the three target planes are packed, each
  // `area` bytes long.
  const zev::ConstPlane luma{sourceY, width, height, pitch};
  const zev::ConstPlane chroma{sourceVU, width, height / 2, pitch};
  const zev::Plane y{target, width, height};
  const zev::Plane u{target + area, width, height};
  const zev::Plane v{target + 2 * area, width, height};
  for (int row = 0; row < height; ++row) std::memcpy(y.row(row), luma.row(row), width);
  for (int row = 0; row < 2 * chroma.height; ++row) {
    for (int x = 0; x + 1 < width; x += 2) {
      // Each chroma sample is doubled sideways by the two-byte fill and downwards by row / 2. V
      // comes from the even byte of the pair and U from the odd one.
      std::memset(&v.at(x, row), chroma.at(x, row / 2), 2);
      std::memset(&u.at(x, row), chroma.at(x + 1, row / 2), 2);
    }
  }
}

}  // namespace zev_utils
