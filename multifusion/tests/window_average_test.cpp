/*
 * Checks averages of windows and of corner pixels around a position. Expected values come either
 * from windowMean, which counts the same window sample by sample, or from planes painted so that
 * the answer can be worked out by hand. The window functions need an integral image, made first
 * with countGrayRegonSum; the corner functions read plain values. Four results come in the order
 * upper left, upper right, lower left, lower right.
 */
#include "zev/window_average.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "multifusion/tests/toolbox_fixtures.h"
#include "zev/box_smoothing.h"

namespace zev::test {
namespace {

using Four = std::array<int, 4>;
using Values = std::vector<int32_t>;

Values integralOf(const Bytes& plane, Shape shape) {
  Values integral(shape.size());
  countGrayRegonSum(shape.width, shape.height, plane.data(), integral.data());
  return integral;
}

/// The window between the entries `size >> 1` before (x, y), raised to 0, and `(size - 1) >> 1`
/// after it, lowered to the last column and row. Sizes below 1 cross them over. An entry outside
/// the plane gives 0, and so does a window of less than a quarter of `size * size` samples.
int windowMean(const Bytes& plane, Shape shape, int x, int y, int size) {
  // Size 5 at x = 6 uses entries 4 and 8, and so the four samples 5 to 8. Size -2 at x = 2 uses
  // entries 3 and 0, crossed, and so samples 1 to 3: the shifts round down, making -3 >> 1 equal
  // to -2.
  const int before = size >> 1, after = (size - 1) >> 1;
  const int left = std::max(x - before, 0), top = std::max(y - before, 0);
  const int right = std::min(x + after, shape.width - 1);
  const int bottom = std::min(y + after, shape.height - 1);
  // Clamping works on one side of each entry only, so sizes below 1 and block centres outside the
  // plane can still leave an entry beyond the other side.
  if (left >= shape.width || top >= shape.height || right < 0 || bottom < 0) return 0;
  const Tally window = tallyBetween(plane, shape, left, top, right, bottom);
  // Size 5 needs 25 / 4 = 6 samples. For size 1 the limit is 0, so its empty window passes and
  // mean() turns the count of 0 into 0.
  return window.count < size * size / 4 ? 0 : window.mean();
}

TEST(WindowAverage, AveragesWindowsThatTheBorderLeavesLargeEnough) {
  for (const Shape shape : {Shape{1, 1}, {1, 5}, {5, 1}, {13, 11}}) {
    const Bytes plane = randomBytes(shape.size(), 1);
    const Values integral = integralOf(plane, shape);
    for (int size = -9; size < 30; ++size) {
      for (int i = 0; i < std::ssize(plane); ++i) {
        // Size 8 puts blocks of size 4 at 2 pixels from the centre: columns x - 3 to x - 1 and x +
        // 1 to x + 3, with x itself in neither.
        const int x = i % shape.width, y = i / shape.width, away = (size + 1) >> 2;
        ASSERT_EQ(GetAverageInWindow(integral.data(), shape.width, shape.height, x, y, size),
                  windowMean(plane, shape, x, y, size))
            << shape << " pixel " << i << " size " << size;

        const auto block = [&](int dx, int dy) {
          return windowMean(plane, shape, x + dx * away, y + dy * away, size >> 1);
        };
        Four means;
        GetFourBlockAverage(integral.data(), means.data(), shape.width, shape.height, x, y, size);
        ASSERT_EQ(means, (Four{block(-1, -1), block(1, -1), block(-1, 1), block(1, 1)}))
            << shape << " pixel " << i << " size " << size;
      }
    }
    EXPECT_EQ(GetProperSizeAverage2(integral.data(), shape.width, shape.height, 0, 0, INT_MAX), 0);
  }
}

TEST(WindowAverage, ReadsCrossedWindowsFromTheirFourEntries) {
  // Each value tells its place, and the plane includes row 0 and column 0.
  const Shape shape{6, 5};
  const Values integral = integralOf(
      painted(Bytes(shape.size()), shape, [](int x, int y) { return 10 * y + x; }), shape);
  struct Case {
    const char* name;
    int x, y, size, expected;
  };
  const Case windows[] = {
      {"size 0 is the pixel", 3, 2, 0, 23},
      {"size 0 in column 0 ends outside", 0, 2, 0, 0},
      {"size 0 in row 0 ends outside", 3, 0, 0, 0},
      {"size 1 is empty", 3, 2, 1, 0},
      {"size -1 spans the pixel and the next", 2, 2, -1, (22 + 23 + 32 + 33) / 4},
      {"size -1 starts beyond the last column", 5, 2, -1, 0},
      {"size -2 spans three", 2, 2, -2, (11 + 12 + 13 + 21 + 22 + 23 + 31 + 32 + 33) / 9},
      {"size -2 reaches the last row", 4, 3, -2, (23 + 24 + 25 + 33 + 34 + 35 + 43 + 44 + 45) / 9},
      {"size -2 ends before column 0", 1, 2, -2, 0},
      {"size -2 ends before row 0", 2, 1, -2, 0},
  };
  for (const Case& window : windows) {
    EXPECT_EQ(GetAverageInWindow(integral.data(), 6, 5, window.x, window.y, window.size),
              window.expected)
        << window.name;
  }

  struct Blocks {
    const char* name;
    int x, y, size;
    Four expected;
  };
  const Blocks blocks[] = {
      {"size 1 gives the pixel four times", 3, 2, 1, {23, 23, 23, 23}},
      {"size 0 as well", 3, 2, 0, {23, 23, 23, 23}},
      {"size 1 at the origin ends outside", 0, 0, 1, {0, 0, 0, 0}},
      // Half of -3 is -2, and the corners lie -1 away: the first is down and right of the pixel.
      // The upper two windows end before row 0.
      {"size -3 swaps the corners", 3, 2, -3, {34, 32, 0, 0}},
  };
  for (const Blocks& block : blocks) {
    Four means;
    GetFourBlockAverage(integral.data(), means.data(), 6, 5, block.x, block.y, block.size);
    EXPECT_EQ(means, block.expected) << block.name;
  }
}

TEST(WindowAverage, MovesCornersOutsideThePlaneToItsEdge) {
  // A result read backwards gives its pixel: 36 is column 6, row 3.
  const auto position = [](int x, int y) { return 10 * y + x; };
  const Values values = painted(Values(90), {10, 9}, position);
  const Bytes plane = painted(Bytes(106), {10, 9, 12}, position);
  Four corners;
  GetFourBlockAverage2(values.data(), corners.data(), 10, 9, 8, 1, 7);
  EXPECT_EQ(corners, (Four{6, 9, 36, 39}));
  GetFourBlockAverage2(values.data(), corners.data(), 10, 9, 8, 1, INT_MAX);
  EXPECT_EQ(corners, (Four{0, 9, 80, 89}));
  // No size is passed: the corners lie 4 away from (2, 6), in rows with a stride of 12.
  GetFourBlockAverage3(plane.data(), corners.data(), 10, 12, 9, 2, 6);
  EXPECT_EQ(corners, (Four{20, 26, 80, 86}));
}

// Expected wherever a function falls back on the pixel itself.
constexpr int kCentre = 77;

/// A plane of 17 x 17 with these corners 4 and 8 away from its centre.
template <typename T>
std::vector<T> planeWithCorners(Four near, Four far = {}) {
  return painted(std::vector<T>(17 * 17), {17, 17}, [&](int x, int y) {
    // Bit 0 says right and bit 1 says below, which is the order of Four. Elsewhere the plane holds
    // 1, so a corner read from a wrong place would change the mean.
    const int corner = (x > 8) + 2 * (y > 8), dx = std::abs(x - 8), dy = std::abs(y - 8);
    if (dx != dy) return 1;
    return dx == 0 ? kCentre : dx == 4 ? near[corner] : dx == 8 ? far[corner] : 1;
  });
}

TEST(ProperSizeAverage, TakesTheCornersMeanOnlyAfterOneAlikeRing) {
  constexpr Four kAlike{100, 105, 110, 120}, kUnlike{100, 100, 100, 121};
  // Alike means at most 20 apart and also at most 30% apart: 10 and 14 fail though they differ by
  // 4. With a corner of 0, even 0 and 200 pass. The ring 4 away needs a size of 8, the one 8 away
  // a size of 16. If that second ring differs, its own corners give the mean, 421 / 4 = 105; if it
  // is alike too, the pixel is kept.
  const struct {
    const char* name;
    int size;
    Four near, far;
    int expected;
  } cases[] = {
      {"no size", -1, kAlike, kUnlike, kCentre},
      {"too small for a ring", 7, kAlike, kUnlike, kCentre},
      {"one ring", 8, kAlike, kUnlike, 108},
      {"still one ring", 15, kAlike, kUnlike, 108},
      {"21 apart", 8, kUnlike, kAlike, kCentre},
      {"30% apart", 8, {10, 13, 13, 13}, kAlike, 12},
      {"more than 30% apart", 8, {10, 14, 14, 14}, kAlike, kCentre},
      {"a corner of 0", 8, {0, 200, 100, 100}, kAlike, 100},
      {"the second ring differs", 16, kAlike, kUnlike, 105},
      {"two alike rings", INT_MAX, kAlike, kAlike, kCentre},
      {"huge values", 8, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, kAlike, INT_MAX},
  };
  for (const auto& test : cases) {
    const Values values = planeWithCorners<int32_t>(test.near, test.far);
    EXPECT_EQ(GetProperSizeAverage(values.data(), 17, 17, 8, 8, test.size), test.expected)
        << test.name;
  }
}

TEST(ProperSizeAverage2, GrowsWhileTheMeanStaysNearTheSmallestWindows) {
  // A size of 24 is halved to 6 and grows to 13 and 27. The windows hold 25, 144 and 676 samples.
  const struct {
    // With 125 in the middle the second mean is (25 * 100 + 119 * 125) / 144 = 120, just near
    // enough to 100 to go on. In the last case the third mean, 127, is near 116 but 27 away from
    // the first, so 116 stays.
    const char* name;
    int size, middle, outer, expected;
  } cases[] = {
      {"nothing to grow", 6, 110, 110, 100},
      {"one step", 12, 110, 200, 108},
      {"20 away", 24, 125, 121, 120},
      {"21 away, though the next is not", 24, 126, 100, 100},
      {"near the second but not the first", 24, 120, 130, 116},
  };
  const Shape shape{41, 41};
  for (const auto& test : cases) {
    const Bytes plane = painted(Bytes(shape.size()), shape, [&](int x, int y) {
      // The smaller and the larger coordinate test both axes at once, which gives nested squares
      // that match the first two windows.
      const int first = std::min(x, y), last = std::max(x, y);
      if (first >= 18 && last <= 22) return 100;
      return first >= 15 && last <= 26 ? test.middle : test.outer;
    });
    EXPECT_EQ(GetProperSizeAverage2(integralOf(plane, shape).data(), 41, 41, 20, 20, test.size),
              test.expected)
        << test.name;
  }
}

TEST(ProperSizeAverage3, TakesTheMeanOfCornersAtMost20Apart) {
  const auto average = [](Four corners) {
    return GetProperSizeAverage3(planeWithCorners<uint8_t>(corners).data(), 15, 17, 16, 8, 8);
  };
  EXPECT_EQ(average({10, 20, 30, 30}), 22);
  EXPECT_EQ(average({10, 20, 30, 31}), kCentre);
  // Unlike in GetProperSizeAverage, a corner of 0 gets no exemption here, and 10 beside 30 shows
  // that there is no percentage limit.
  EXPECT_EQ(average({0, 30, 30, 30}), kCentre);
}

}  // namespace
}  // namespace zev::test
