/*
 * Converts frames between planar 4:2:0, planar 4:4:4 and packed 4:2:2, and joins or splits chroma
 * pairs. Chroma is repeated where the target has more of it and skipped where it has less, without
 * averaging.
 */
#include "zev/yuv_packing.h"

#include <algorithm>

#include "utils/src/pair_kernels.h"
#include "utils/src/plane.h"

using namespace zev;

namespace {

/// Chroma plane 0 or 1 of a planar frame in one buffer, which has one sample per `block` pixels in
/// each direction.
template <typename T>
PlaneOf<T> chromaOf(T* frame, int width, int height, int block, int index) {
  // Chroma sizes round down: a frame of 5 by 5 has planes of 2 by 2 at a block of 2, so plane 1
  // begins at 25 + 4 = 29.
  const size_t chromaArea = areaOf(width / block, height / block);
  return {frame + areaOf(width, height) + index * chromaArea, width / block, height / block};
}

/// Copies `count` samples that lie a fixed number of bytes apart on each side.
template <int kSourceStep, int kTargetStep>
void copySpaced(const uint8_t* source, uint8_t* target, ptrdiff_t count) {
  // The target bytes in between are left alone, so the components of a packed row can be written
  // one after another.
  for (ptrdiff_t i = 0; i < count; ++i) target[i * kTargetStep] = source[i * kSourceStep];
}

// In packed 4:2:2, the bytes from one sample of a component to the next.
constexpr int kLumaStep = 2;
constexpr int kChromaStep = 4;

}  // namespace

void i420toyuv444(unsigned char* target, int width, int height, const unsigned char* source) {
  std::copy_n(source, areaOf(width, height), target);
  for (const int index : {0, 1}) {
    const ConstPlane from = chromaOf(source, width, height, 2, index);
    const Plane to = chromaOf(target, width, height, 1, index);
    // A frame less than two pixels wide or high has no 4:2:0 chroma, so only its luma is copied.
    if (from.empty()) return;
    for (int y = 0; y < 2 * from.height; ++y) {
      // Pairing a row with itself doubles each sample, so 7 9 becomes 7 7 9 9. Using row y / 2
      // does the same vertically.
      interleavePairs(from.row(y / 2), from.row(y / 2), to.row(y), from.width);
    }
  }
}

void yuv444toi420(unsigned char* target, int width, int height, const unsigned char* source) {
  std::copy_n(source, areaOf(width, height), target);
  for (const int index : {0, 1}) {
    const ConstPlane from = chromaOf(source, width, height, 1, index);
    const Plane to = chromaOf(target, width, height, 2, index);
    if (to.empty()) return;
    // Keeps the top left sample of each block of 2 by 2, so chroma that i420toyuv444() has
    // repeated comes back unchanged.
    for (int y = 0; y < to.height; ++y) copySpaced<2, 1>(from.row(2 * y), to.row(y), to.width);
  }
}

// The size is that of one chroma plane, whereas splitUV() takes the size of the frame and halves
// it.
void CombineUV(unsigned char* pairs, const unsigned char* first, const unsigned char* second,
               int width, int height) {
  interleavePairs(first, second, pairs, areaOf(width, height));
}

void splitUV(const unsigned char* pairs, unsigned char* first, unsigned char* second,
             int frameWidth, int frameHeight) {
  const int width = frameWidth / 2;
  if (width < 1) return;
  for (ptrdiff_t y = 0; y < frameHeight / 2; ++y) {
    // Rows of pairs are frameWidth bytes apart. At an odd width of 7, 3 pairs are read and the
    // seventh byte is skipped.
    splitPairs(pairs + y * frameWidth, first + y * width, second + y * width, width);
  }
}

// Each packed pointer addresses the first byte of its component, so the caller decides the byte
// order. For Y U Y V, they are the start of the buffer plus 0, 1 and 3.
void ConvertYUY2toI420(unsigned char* y, unsigned char* u, unsigned char* v,
                       const unsigned char* packedY, const unsigned char* packedU,
                       const unsigned char* packedV, int width, int height) {
  if (width < 1) return;
  const int chromaWidth = width / 2;
  // Rows are handled in pairs, so of 5 rows the first 4 are converted.
  for (ptrdiff_t row = 0; row < height / 2 * 2; ++row) {
    const ptrdiff_t packed = row * width * kLumaStep;
    copySpaced<kLumaStep, 1>(packedY + packed, y + row * width, width);
    // One chroma row serves two rows of luma, and it is taken from the even one.
    if (row % 2 != 0) continue;
    copySpaced<kChromaStep, 1>(packedU + packed, u + row / 2 * chromaWidth, chromaWidth);
    copySpaced<kChromaStep, 1>(packedV + packed, v + row / 2 * chromaWidth, chromaWidth);
  }
}

void ConvertI420toYUY2(unsigned char* packedY, unsigned char* packedU, unsigned char* packedV,
                       const unsigned char* y, const unsigned char* u, const unsigned char* v,
                       int width, int height) {
  if (width < 1) return;
  const int chromaWidth = width / 2;
  for (ptrdiff_t row = 0; row < height / 2 * 2; ++row) {
    const ptrdiff_t packed = row * width * kLumaStep;
    copySpaced<1, kLumaStep>(y + row * width, packedY + packed, width);
    // Both rows of a pair receive the same chroma row, since row / 2 is equal for them.
    copySpaced<1, kChromaStep>(u + row / 2 * chromaWidth, packedU + packed, chromaWidth);
    copySpaced<1, kChromaStep>(v + row / 2 * chromaWidth, packedV + packed, chromaWidth);
  }
}
