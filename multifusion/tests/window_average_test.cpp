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

int windowMean(const Bytes& plane, Shape shape, int x, int y, int size) {
  const Tally window = tallySquare(plane, shape, x, y, size / 2 - 1, size - 1);
  return window.count < size * size / 4 ? 0 : window.mean();
}

TEST(WindowAverage, AveragesWindowsThatTheBorderLeavesLargeEnough) {
  for (const Shape shape : {Shape{1, 1}, {1, 5}, {5, 1}, {13, 11}}) {
    const Bytes plane = randomBytes(shape.size(), 1);
    const Values integral = integralOf(plane, shape);
    for (int size = -2; size < 30; ++size) {
      for (int i = 0; i < std::ssize(plane); ++i) {
        const int x = i % shape.width, y = i / shape.width, away = (size + 1) / 4;
        ASSERT_EQ(GetAverageInWindow(integral.data(), shape.width, shape.height, x, y, size),
                  windowMean(plane, shape, x, y, size))
            << shape << " pixel " << i << " size " << size;

        const auto block = [&](int dx, int dy) {
          return windowMean(plane, shape, x + dx * away, y + dy * away, size / 2);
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

TEST(WindowAverage, MovesCornersOutsideThePlaneToItsEdge) {
  const auto position = [](int x, int y) { return 10 * y + x; };
  const Values values = painted(Values(90), {10, 9}, position);
  const Bytes plane = painted(Bytes(106), {10, 9, 12}, position);
  Four corners;
  GetFourBlockAverage2(values.data(), corners.data(), 10, 9, 8, 1, 7);
  EXPECT_EQ(corners, (Four{6, 9, 36, 39}));
  GetFourBlockAverage2(values.data(), corners.data(), 10, 9, 8, 1, INT_MAX);
  EXPECT_EQ(corners, (Four{0, 9, 80, 89}));
  GetFourBlockAverage3(plane.data(), corners.data(), 10, 12, 9, 2, 6);
  EXPECT_EQ(corners, (Four{20, 26, 80, 86}));
}

constexpr int kCentre = 77;

/// A plane of 17 x 17 with these corners 4 and 8 away from its centre.
template <typename T>
std::vector<T> planeWithCorners(Four near, Four far = {}) {
  return painted(std::vector<T>(17 * 17), {17, 17}, [&](int x, int y) {
    const int corner = (x > 8) + 2 * (y > 8), dx = std::abs(x - 8), dy = std::abs(y - 8);
    if (dx != dy) return 1;
    return dx == 0 ? kCentre : dx == 4 ? near[corner] : dx == 8 ? far[corner] : 1;
  });
}

TEST(ProperSizeAverage, TakesTheCornersMeanOnlyAfterOneAlikeRing) {
  constexpr Four kAlike{100, 105, 110, 120}, kUnlike{100, 100, 100, 121};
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
  EXPECT_EQ(average({0, 30, 30, 30}), kCentre);
}

}  // namespace
}  // namespace zev::test
