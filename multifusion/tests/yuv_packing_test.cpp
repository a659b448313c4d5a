/*
 * Checks the conversions between planar 4:2:0, planar 4:4:4, interleaved chroma and packed 4:2:2.
 * The first three tests compare exact bytes, and the packed one also feeds its planes to the
 * inverse conversion. The last test looks at bounds alone: it runs each conversion on odd and
 * empty frames and checks the bytes behind the output.
 */
#include "zev/yuv_packing.h"

#include <gtest/gtest.h>

#include "multifusion/tests/toolbox_fixtures.h"

namespace zev::test {
namespace {

TEST(YuvPacking, RepeatsAndPicksChromaBetween420And444) {
  const Bytes luma = randomBytes(16, 1);
  const auto frameWith = [&](Bytes chroma) {
    chroma.insert(chroma.begin(), luma.begin(), luma.end());
    return chroma;
  };
  Bytes full(48), quarter(24);
  i420toyuv444(full.data(), 4, 4, frameWith({1, 2, 3, 4, 5, 6, 7, 8}).data());
  EXPECT_EQ(full, frameWith({1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4,  //
                             5, 5, 6, 6, 5, 5, 6, 6, 7, 7, 8, 8, 7, 7, 8, 8}));

  // Numbering the chroma shows which sample survives: 0, 2, 8 and 10 are the upper left ones of
  // their 2 x 2 blocks, not means.
  for (int i = 0; i < 32; ++i) full[16 + i] = i;
  yuv444toi420(quarter.data(), 4, 4, full.data());
  EXPECT_EQ(quarter, frameWith({0, 2, 8, 10, 16, 18, 24, 26}));
}

TEST(YuvPacking, CombinesByPlaneSizeAndSplitsByFrameSize) {
  const Bytes first{1, 2, 3, 4}, second{5, 6, 7, 8};
  Bytes pairs(8), firstBack(4), secondBack(4);
  CombineUV(pairs.data(), first.data(), second.data(), 2, 2);
  EXPECT_EQ(pairs, (Bytes{1, 5, 2, 6, 3, 7, 4, 8}));
  // The same four pairs are 2 x 2 to CombineUV, which takes the chroma plane's size, and 4 x 4 to
  // splitUV, which takes the frame's.
  splitUV(pairs.data(), firstBack.data(), secondBack.data(), 4, 4);
  EXPECT_EQ(firstBack, first);
  EXPECT_EQ(secondBack, second);
}

TEST(YuvPacking, KeepsTheChromaOfEvenRowsOfPacked422) {
  const Shape shape{70, 4};
  // Luma first, then chroma first; the offsets of the three pointers are all that tells the
  // functions which.
  for (const auto& [atY, atU, atV] : {std::tuple{0, 1, 3}, {1, 0, 2}}) {
    const Bytes packed = randomBytes(2 * shape.size(), 2);
    const auto component = [&](Shape plane, int first, int step, int rowStep) {
      return painted(Bytes(plane.size()), plane,
                     [&](int x, int row) { return packed[first + x * step + row * rowStep]; });
    };
    Bytes y(shape.size()), u(shape.size() / 4), v(u.size());
    ConvertYUY2toI420(y.data(), u.data(), v.data(), &packed[atY], &packed[atU], &packed[atV], 70,
                      4);
    EXPECT_TRUE(sameBytes(y, component(shape, atY, 2, 140)));
    EXPECT_TRUE(sameBytes(u, component({35, 2}, atU, 4, 280)));
    EXPECT_TRUE(sameBytes(v, component({35, 2}, atV, 4, 280)));

    const int lumaParity = atY;
    Bytes back(packed.size());
    const Bytes expected = painted(back, {140, 4}, [&](int x, int row) {
      // Luma bytes return to their own row, while a chroma byte in row 3 repeats that of row 2,
      // since row & ~1 clears the lowest bit.
      return packed[x + 140 * (x % 2 == lumaParity ? row : row & ~1)];
    });
    ConvertI420toYUY2(&back[atY], &back[atU], &back[atV], y.data(), u.data(), v.data(), 70, 4);
    EXPECT_TRUE(sameBytes(back, expected));
  }
}

TEST(YuvPacking, StaysInsideTheBuffersOfOddAndEmptyFrames) {
  constexpr uint8_t kGuard = 0xA5;
  for (const Shape shape : {Shape{1, 1}, {1, 4}, {4, 1}, {35, 3}, {0, 2}, {-2, -2}}) {
    const int width = shape.width, height = shape.height;
    // size() gives 4 for -2 x -2, though such a frame has no pixels.
    const size_t area = width > 0 ? shape.size() : 0;
    const size_t chroma = width > 0 ? (width / 2) * (height / 2) : 0;
    const auto expectWithin = [&](size_t size, const auto& convert) {
      // The source is all zeros, so a byte copied past the end shows against the guard. Its 4
      // extra bytes keep from + 3 inside the buffer when the frame is empty.
      const Bytes source(3 * area + 4);
      Bytes target(size + 128, kGuard);
      convert(target.data(), source.data());
      EXPECT_EQ(std::count(target.begin() + size, target.end(), kGuard), 128) << shape;
    };
    Bytes luma(area);
    expectWithin(3 * area, [&](auto* to, auto* from) { i420toyuv444(to, width, height, from); });
    expectWithin(area + 2 * chroma,
                 [&](auto* to, auto* from) { yuv444toi420(to, width, height, from); });
    expectWithin(2 * area, [&](auto* to, auto* from) { CombineUV(to, from, from, width, height); });
    expectWithin(chroma, [&](auto* to, auto* from) { splitUV(from, to, to, width, height); });
    expectWithin(chroma, [&](auto* to, auto* from) {
      ConvertYUY2toI420(luma.data(), to, to, from, from + 1, from + 3, width, height);
    });
    expectWithin(2 * area, [&](auto* to, auto* from) {
      ConvertI420toYUY2(to, to + 1, to + 3, from, from, from, width, height);
    });
  }
}

}  // namespace
}  // namespace zev::test
