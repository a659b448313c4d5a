/*
 * Checks the tone curve that GetYEnhanceMatrix() derives from a luma histogram and a frame size.
 * Runs of levels are added up into a histogram, and the resulting mean and 256 output levels are
 * held against the identity, against fixed figures or against plain bounds. The frame size is
 * passed apart from the histogram, so the two can also be made to disagree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <numeric>

#include "testing/bytes.h"
#include "zev/frame_statistics.h"

namespace zev::test {
namespace {

/// `count` samples at each level from `first` to `last`.
struct Levels {
  int first, last, count;
};

struct Curve {
  // Neither start value can pass for a result: a mean lies in 0 to 255, and a flat curve of 0xA5
  // is no identity.
  int mean = -1;
  Bytes levels = Bytes(256, 0xA5);
};

Curve curveOf(const std::vector<Levels>& runs, int width, int height) {
  std::vector<int> histogram(256);
  for (const Levels& run : runs) {
    // Runs that overlap add up: {0, 255, 40} with {100, 120, 30} gives 70 samples at level 110.
    for (int level = run.first; level <= run.last; ++level) histogram[level] += run.count;
  }
  Curve curve;
  GetYEnhanceMatrix(histogram.data(), &curve.mean, curve.levels.data(), width, height);
  return curve;
}

Curve curveOf(const std::vector<Levels>& runs) {
  int total = 0;
  for (const Levels& run : runs) total += (run.last - run.first + 1) * run.count;
  // The frame is one row of `total` pixels, so its area agrees with the histogram.
  return curveOf(runs, total, 1);
}

Bytes identity() {
  Bytes levels(256);
  std::iota(levels.begin(), levels.end(), 0);
  return levels;
}

TEST(LumaCurve, IsTheIdentityForEmptyBlackAndEvenHistograms) {
  // Without samples or without pixels the mean falls back to 128. The even histogram averages
  // 127.5, which is cut to 127.
  for (const auto& [curve, mean] : {std::pair{curveOf({}, 100, 100), 128},
                                    {curveOf({{5, 9, 1}}, 0, 100), 128},
                                    {curveOf({{0, 0, 1000}}), 0},
                                    {curveOf({{0, 255, 40}}), 127}}) {
    EXPECT_EQ(curve.mean, mean);
    EXPECT_TRUE(sameBytes(curve.levels, identity()));
  }
}

// The figures come from a separate model of the curve in single precision.
TEST(LumaCurve, TakesTheShapeThatSuitsTheFrame) {
  constexpr std::array kProbes{1, 8, 24, 48, 80, 112, 160, 224, 255};
  const auto expectCurve = [&](const char* name, const Curve& curve, int mean, const Bytes& probes,
                               int sum) {
    SCOPED_TRACE(name);
    Bytes found;
    for (const int level : kProbes) found.push_back(curve.levels[level]);
    EXPECT_EQ(curve.mean, mean);
    EXPECT_EQ(found, probes);
    // Nine probes leave most levels unseen, so the sum covers the rest. The identity adds up to
    // 32640: a larger sum means a curve that brightens overall, a smaller one, like the 20843 of
    // the last case, one that darkens.
    EXPECT_EQ(std::accumulate(curve.levels.begin(), curve.levels.end(), 0), sum);
  };
  expectCurve("bright, with most samples up to the mean", curveOf({{0, 255, 40}, {100, 120, 30}}),
              126, {4, 18, 41, 71, 105, 135, 178, 231, 255}, 36877);
  expectCurve("dark, compressed hard", curveOf({{5, 30, 1000}, {31, 110, 20}}), 20,
              {0, 38, 115, 153, 175, 197, 216, 242, 255}, 48447);
  expectCurve("dim", curveOf({{30, 70, 1000}, {71, 115, 20}}), 50,
              {0, 0, 44, 89, 146, 176, 203, 238, 255}, 41822);
  expectCurve("middling, lift stopped at once", curveOf({{128, 128, 10000}}), 128,
              {0, 0, 0, 0, 23, 167, 240, 250, 255}, 37608);
  expectCurve("middling, lift stopped on the way", curveOf({{0, 130, 100}, {131, 255, 2}}), 67,
              {4, 20, 48, 71, 99, 128, 171, 228, 255}, 35985);
  // The mean is 128, as for the single level above, yet level 48 becomes 65 here and 0 there: the
  // spread of the samples matters, not just their mean.
  expectCurve("middling, all shadows lifted", curveOf({{1, 1, 500}, {255, 255, 500}}), 128,
              {6, 18, 39, 65, 96, 125, 169, 228, 255}, 35329);
  expectCurve("no shadows", curveOf({{180, 230, 100}}), 205, {0, 0, 0, 0, 0, 10, 102, 225, 255},
              20843);
}

TEST(LumaCurve, StopsAtWhiteOnANearlyBlackFrame) {
  const Curve curve = curveOf({{0, 1, 6177}, {0, 7, 2}});
  EXPECT_EQ(Bytes(curve.levels.begin(), curve.levels.begin() + 5), (Bytes{0, 200, 223, 245, 255}));
  // White is reached at level 4, so a rising curve has to stay at 255 from there on; a value that
  // wrapped round in its byte would break the order.
  EXPECT_TRUE(std::is_sorted(curve.levels.begin(), curve.levels.end()));
}

TEST(LumaCurve, DoesNotDependOnTheFrameSize) {
  // The large frame has 32768 times the samples. Its levels add up to about 34 billion, more than
  // 32 bits hold, and the mean must still be 205.
  const Curve small = curveOf({{180, 230, 100}}), large = curveOf({{180, 230, 100 << 15}});
  EXPECT_EQ(large.mean, 205);
  EXPECT_TRUE(sameBytes(large.levels, small.levels));
}

TEST(LumaCurve, SurvivesAHistogramOfAnotherFrame) {
  for (unsigned seed = 0; seed < 500; ++seed) {
    const Bytes dice = randomBytes(9, seed);
    const auto runAt = [&](int i) -> Levels {
      // Half of INT_MAX is the most a run adds, so two overlapping runs still fit an int. About a
      // quarter of the runs get a negative count.
      const int count = (INT_MAX / 2) >> (dice[i + 2] % 31);
      return {dice[i], dice[i] + dice[i + 1] % (256 - dice[i]), dice[i + 3] < 64 ? -count : count};
    };
    const Curve curve = curveOf({runAt(0), runAt(4)}, INT_MAX >> (dice[8] % 31), 1 + seed % 3);
    EXPECT_TRUE(curve.mean >= 0 && curve.mean <= 255) << seed;
  }
}

}  // namespace
}  // namespace zev::test
