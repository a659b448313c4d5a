/*
 * Checks layout conversions, area copies and shifts on tiny frames whose bytes count upwards, so
 * that a wrong byte in the output tells where it came from. Luma starts at first and chroma at
 * first + 100, which keeps the two apart in the expected values. Odd sizes and extreme offsets are
 * there for the clipping, which must neither overflow nor leave the planes.
 */
#include "zev/frame_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "testing/bytes.h"
#include "testing/faults.h"

namespace zev::test {
namespace {

using namespace zev_utils;

/// A two-plane frame whose planes are separate blocks, filled with 0 or counting up from `first`.
struct Frame {
  // The image points into y and vu, which are declared before it and so exist when their addresses
  // are taken. A copied Frame would still point at the planes of the first, so build each one in
  // place.
  Frame(int width, int height, uint8_t first = 0)
      : y(width * height),
        vu(width * (height / 2)),
        image{IMG_FMT_NV21, width, height, {y.data(), vu.data()}, {width}, 0, 0, 0, 0} {
    if (first == 0) return;
    std::iota(y.begin(), y.end(), first);
    std::iota(vu.begin(), vu.end(), first + 100);
  }

  Bytes y, vu;
  _tag_utils_IMAGEINFO image;
};

TEST(FrameLayout, ConvertsI420ToNV21) {
  const Bytes source{11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4};
  Bytes target(12);
  EXPECT_EQ(I420ToNV21(4, 2, source.data(), target.data()), 0);
  EXPECT_EQ(target, (Bytes{11, 12, 13, 14, 15, 16, 17, 18, 3, 1, 4, 2}));
  EXPECT_EQ(I420ToNV21(0, 2, source.data(), nullptr), 1);
  EXPECT_EQ(I420ToNV21(4, 2, &source[0], &source[8], nullptr, &target[0], &target[8]), 1);
  EXPECT_EQ(I420ToNV21(4, -2, source.data(), target.data()), 2);
}

TEST(FrameLayout, ConvertsToAndFrom444) {
  Frame frame(4, 2, 1), back(4, 2);
  Bytes packed(24);
  _tag_utils_IMAGEINFO packedImage{IMG_FMT_RGB24, 4, 2, {packed.data()}, {}, 0, 0, 0, 0};
  ImgConvertNV21ToYUV444(frame.image, packedImage);
  EXPECT_EQ(packed, (Bytes{1, 101, 102, 2, 101, 102, 3, 103, 104, 4, 103, 104,
                           5, 101, 102, 6, 101, 102, 7, 103, 104, 8, 103, 104}));
  packed[4] = packed[13] = 0;  // Only a block's top-left chroma counts.
  ImgConvertYUV444ToNV21(packedImage, back.image);
  EXPECT_EQ(std::tie(back.y, back.vu), std::tie(frame.y, frame.vu));

  Bytes planar(12);
  // The pitch is 4 and the width 2, so samples 3 and 4 of the first row are skipped. The U plane
  // is written before the V plane, although V comes first in the source.
  nv21ToI444(frame.y.data(), frame.vu.data(), 4, 2, 2, planar.data());
  EXPECT_EQ(planar, (Bytes{1, 2, 5, 6, 102, 102, 102, 102, 101, 101, 101, 101}));
  forEachFault([&](const Fault& fault) {
    Bytes buffer = planar;
    I444ToChannel3(buffer.data(), 2, 2);
    const Bytes interleaved{1, 102, 101, 2, 102, 101, 5, 102, 101, 6, 102, 101};
    // The conversion works in place, and when a fault strikes it has to leave the buffer as it
    // was.
    EXPECT_EQ(buffer, fault.struck() ? planar : interleaved);
  });
}

TEST(AreaCopy, CutsAWindowFromAnEvenCorner) {
  // A corner goes to an even number towards zero: (3, -1) becomes (2, 0), so the window starts
  // with samples 3 and 4 and finds no source to the right of them.
  const struct {
    int x, y;
    Bytes luma, chroma;
  } cases[] = {{3, -1, {3, 4, 0, 0, 7, 8, 0, 0}, {103, 104, 0, 0}},
               {-2, 3, {0, 0, 9, 10, 0, 0, 13, 14}, {0, 0, 105, 106}},
               {INT_MIN, INT_MAX, Bytes(8), Bytes(4)}};
  for (const auto& c : cases) {
    Frame source(4, 4, 1), target(4, 2);
    EXPECT_EQ(ImgCopyArea(source.image, target.image, c.x, c.y), 0);
    EXPECT_EQ(std::tie(target.y, target.vu), std::tie(c.luma, c.chroma)) << c.x;
  }
}

TEST(AreaCopy, PastesClippedToBothFrames) {
  // The area's corner goes down to even, (1, 3) to (0, 2), so samples 9 and 10 land at column 2. A
  // position of (-2, -2) cuts off the area's first two rows and columns, which leaves 11, 12, 15
  // and 16.
  const struct {
    SUtilsRect area;
    SCoordinate position;
    Bytes luma, chroma;
  } cases[] = {{{1, 3, 9, 9}, {2, 0}, {0, 0, 9, 10, 0, 0, 13, 14}, {0, 0, 105, 106}},
               {{0, 0, 2, 2}, {1, 0}, {0, 1, 2, 0, 0, 5, 6, 0}, {0, 101, 102, 0}},
               {{0, 0, 4, 4}, {-2, -2}, {11, 12, 0, 0, 15, 16, 0, 0}, {107, 108, 0, 0}},
               {{0, 0, INT_MAX, INT_MAX}, {INT_MAX, INT_MIN}, Bytes(8), Bytes(4)}};
  const Bytes everywhere(16, 255);
  for (const auto& c : cases) {
    Frame source(4, 4, 1), target(4, 2), masked(4, 2);
    ImgCoverArea(source.image, target.image, c.area, c.position);
    ImgCoverAreaWithMask(source.image, masked.image, c.area, c.position, everywhere.data());
    EXPECT_EQ(std::tie(target.y, target.vu), std::tie(c.luma, c.chroma)) << c.position.x;
    EXPECT_EQ(std::tie(masked.y, masked.vu), std::tie(c.luma, c.chroma)) << c.position.x;
  }
}

TEST(AreaCopy, ChromaFollowsTheTopLeftMaskByte) {
  Frame source(4, 2, 1), target(4, 2);
  // Only 255 copies a sample; 254 doesn't. The second block gets no chroma, although three of its
  // four mask bytes are 255, because its top-left byte is 0.
  const Bytes mask{255, 254, 0, 255, 0, 0, 255, 255};
  ImgCoverAreaWithMask(source.image, target.image, {0, 0, 4, 2}, {0, 0}, mask.data());
  EXPECT_EQ(target.y, (Bytes{1, 0, 0, 4, 0, 0, 7, 8}));
  EXPECT_EQ(target.vu, (Bytes{101, 102, 0, 0}));
}

// The reference for the shifts: a positive dx moves right and a positive dy down, and samples that
// nothing is moved to keep what the target held.
void shiftRowByRow(const Frame& from, Frame& to, int dx, int dy) {
  const int width = from.image.width, length = width - std::abs(dx);
  const int fromX = std::max(-dx, 0), toX = std::max(dx, 0);
  for (int row = 0; row < from.image.height - std::abs(dy) && length > 0; ++row) {
    const int s = std::max(-dy, 0) + row, t = std::max(dy, 0) + row;
    std::copy_n(&from.y[s * width + fromX], length, &to.y[t * width + toX]);
    if (s % 2 != 0) continue;
    // Chroma moves once per even source row, with the columns and the length taken down to even.
    // At width 6 and dx = 3, three luma samples go to column 3 but one chroma pair goes to byte 2.
    std::copy_n(&from.vu[s / 2 * width + (fromX & ~1)], length & ~1,
                &to.vu[t / 2 * width + (toX & ~1)]);
  }
}

TEST(Shift, GivesTheSameInPlaceAsIntoACopy) {
  for (int dy = -9; dy <= 9; ++dy) {
    for (int dx = -7; dx <= 7; ++dx) {
      // All four frames start equal, so the samples a shift leaves uncovered are compared too. The
      // offsets run past both sizes, where nothing may move.
      Frame source(6, 8, 1), expected(6, 8, 1), copy(6, 8, 1), inPlace(6, 8, 1);
      shiftRowByRow(source, expected, dx, dy);
      ShiftImgNV21(&source.y[0], &source.vu[0], &copy.y[0], &copy.vu[0], 6, 8, dx, dy);
      ShiftImgNV21(&inPlace.y[0], &inPlace.vu[0], 6, 8, dx, dy);
      ASSERT_EQ(std::tie(copy.y, copy.vu), std::tie(expected.y, expected.vu)) << dx << "," << dy;
      ASSERT_EQ(std::tie(inPlace.y, inPlace.vu), std::tie(copy.y, copy.vu)) << dx << "," << dy;
    }
  }
}

// AddressSanitizer is the judge of the bounds.
TEST(FrameLayout, OddSizesStayInsideThePlanes) {
  for (const auto& [width, height] : {std::pair{1, 2}, {3, 3}, {5, 2}, {2, 5}, {67, 3}}) {
    Frame source(width, height, 1), target(width, height);
    const Bytes chroma(width * height / 4 + 1), mask(width * height, 255);
    Bytes wide(3 * width * height);
    _tag_utils_IMAGEINFO packed{IMG_FMT_RGB24, width, height, {wide.data()}, {}, 0, 0, 0, 0};
    ImgConvertNV21ToYUV444(source.image, packed);
    ImgConvertYUV444ToNV21(packed, target.image);
    nv21ToI444(&source.y[0], &source.vu[0], width, width, height, wide.data());
    ImgCoverAreaWithMask(source.image, target.image, {0, 0, width, height}, {1, 1}, mask.data());
    for (const int by : {-1, 1, INT_MIN})
      ShiftImgNV21(&target.y[0], &target.vu[0], width, height, by, by);
    // Rewrites the luma that the calls above have disturbed, which is why the target can equal the
    // source below.
    I420ToNV21(width, height, &source.y[0], &chroma[0], &chroma[0], &target.y[0], &target.vu[0]);
    EXPECT_EQ(target.y, source.y);
  }
}

}  // namespace
}  // namespace zev::test
