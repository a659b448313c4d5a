/*
 * Compares box averages and block statistics with slow references that tally a pixel's box afresh.
 * averageAt holds the expected rule for one pixel; several tests paint whole planes from it, while
 * meanOf gives the mean of the input. Targets are filled with kUnwritten first, so that a stray
 * write to the bytes between width and stride, or to another worker's rows, shows up. The tests of
 * the low-level kernels use plain:: twins or computed quotients instead. forEachSimdTarget repeats
 * a body for the SIMD variants, and the fault helpers count or fail requests for threads and
 * memory.
 */
#include "zev/block_average.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <numeric>

#include "multifusion/src/BaseProcess/box_kernels.h"
#include "multifusion/tests/toolbox_fixtures.h"
#include "testing/build_kind.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/simd.h"
#include "zev/box_smoothing.h"
#include "zev/parallel.h"

namespace zev::test {
namespace {

constexpr uint8_t kUnwritten = 0xA5;

/// The box between the entries `(kernel + 2) >> 1` before (x, y), raised to 0, and
/// `(kernel - 1) >> 1` after it, where an end outside the plane moves to its last column or row and
/// then up to `lowestEnd`. Kernels below 1 can cross them over. A start beyond the plane gives 0;
/// otherwise the sum is divided by the area, or by 1 when that is 1 or less, and kept as a byte.
uint8_t averageAt(const Bytes& source, Shape shape, int x, int y, int kernel, int lowestEnd = 0) {
  // Widened first, so that `kernel + 2` cannot overflow at INT_MAX. The two reaches add up to the
  // kernel: 4 gives 3 and 1, and the box covers columns x - 2 to x + 1, because the entry it
  // starts from is not part of it. A start raised to 0 therefore leaves column 0 out.
  const int64_t before = (int64_t{kernel} + 2) >> 1, after = (int64_t{kernel} - 1) >> 1;
  const auto start = [&](int position) { return std::max<int64_t>(position - before, 0); };
  const auto end = [&](int position, int size) {
    int64_t last = position + after;
    // A negative end jumps to the far edge, not to 0. With kernel -5 `after` is -3, so in a plane
    // 10 wide x = 2 ends at 9 while x = 3 ends at 0.
    if (last < 0 || last >= size) last = size - 1;
    // The inner minimum keeps the end inside a plane of a single column or row, where entry 1 does
    // not exist.
    return std::max<int64_t>(last, std::min(lowestEnd, size - 1));
  };
  if (start(x) >= shape.width || start(y) >= shape.height) return 0;
  const Tally box =
      tallyBetween(source, shape, static_cast<int>(start(x)), static_cast<int>(start(y)),
                   static_cast<int>(end(x, shape.width)), static_cast<int>(end(y, shape.height)));
  // The cast keeps the low 8 bits, which matters when a crossed box is left undivided and its sum
  // does not fit a byte.
  return static_cast<uint8_t>(box.sum / std::max<int64_t>(box.count, 1));
}

Bytes averaged(const Bytes& source, Shape shape, int kernel) {
  return painted(Bytes(shape.size(), kUnwritten), shape,
                 [&](int x, int y) { return averageAt(source, shape, x, y, kernel); });
}

// Goes row by row so that padding does not count, and adds in 64 bits because std::accumulate
// works in the type of its start value. The shape must not be empty, or the division is by zero.
int meanOf(const Bytes& source, Shape shape) {
  int64_t sum = 0;
  for (int y = 0; y < shape.height; ++y) {
    sum = std::accumulate(&source[shape.offset(0, y)], &source[shape.offset(0, y)] + shape.width,
                          sum);
  }
  return static_cast<int>(sum / (shape.width * shape.height));
}

TEST(BoxKernels, DivideExactlyOnBothSidesOfEveryStep) {
  forEachSimdTarget([] {
    // The largest area keeps the largest sum, 255 * 8421504 = 2147483520, just within INT_MAX.
    for (const uint32_t area : {1, 3, 225, 10201, 65537, 1000003, INT_MAX / 255}) {
      // On a top row of zeros and one column wide, the sums are the bottom row's steps.
      std::vector<uint32_t> bottom{0};
      Bytes expected;
      for (uint32_t mean = 0; mean < 255; ++mean) {
        // The smallest and the largest sum that give `mean`, then the first that gives the next
        // one. With area 3 and mean 4 these are 12, 14 and 15, for quotients 4, 4 and 5.
        for (const uint32_t sum : {mean * area, (mean + 1) * area - 1, (mean + 1) * area}) {
          // For large areas the running total passes 32 bits and wraps. The difference of two
          // neighbours is still the sum, since unsigned arithmetic wraps back.
          bottom.push_back(bottom.back() + sum);
          expected.push_back(sum / area);
        }
      }
      const std::vector<uint32_t> top(bottom.size());
      // A null top row stands for the zeros.
      for (const uint32_t* above : {top.data(), static_cast<const uint32_t*>(nullptr)}) {
        Bytes means(expected.size());
        divideBoxes({above, bottom.data(), 1, area}, means.data(), means.size());
        EXPECT_TRUE(sameBytes(means, expected)) << area;
      }
    }
  });
}

TEST(BoxKernels, SlideColumnsAsThePlainTwinAtEveryWidth) {
  forEachSimdTarget([] {
    for (const size_t width : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 67}) {
      const Bytes entering = randomBytes(width, 4), leaving = randomBytes(width, 5);
      // Sums near the top of the range show that they wrap alike.
      std::vector<uint32_t> columns(width);
      for (size_t i = 0; i < width; ++i) columns[i] = i % 2 ? UINT32_MAX - i : i * 255;
      std::vector<uint32_t> expectedColumns = columns, expectedTotals(width), totals(width);
      plain::slideColumns(entering.data(), leaving.data(), expectedColumns.data(),
                          expectedTotals.data(), width);
      // Copied before `columns` is moved in place, so that the call without totals starts from the
      // same sums.
      std::vector<uint32_t> movedOnly = columns;
      slideColumns(entering.data(), leaving.data(), columns.data(), totals.data(), width);
      EXPECT_EQ(columns, expectedColumns) << width;
      EXPECT_EQ(totals, expectedTotals) << width;
      slideColumns(entering.data(), leaving.data(), movedOnly.data(), nullptr, width);
      EXPECT_EQ(movedOnly, expectedColumns) << width;
    }
  });
}

TEST(BoxKernels, DivideEdgeBoxesAsThePlainTwin) {
  forEachSimdTarget([] {
    for (const uint32_t height : {1, 7, 101, 8000}) {
      // Column sums from random samples, with runs of the largest to reach means of 255.
      const size_t width = 70;
      const Bytes samples = randomBytes(width, height);
      std::vector<uint32_t> totals{0};
      for (size_t i = 0; i < width; ++i) {
        // Nine of every 23 columns are full. Entries 2 and 9 enclose columns 2 to 8 only, so that
        // box averages exactly 255.
        const uint32_t level = i % 23 < 9 ? 255 : samples[i];
        totals.push_back(totals.back() + level * height);
      }
      for (const size_t count : {1, 3, 4, 9, 17, 33}) {
        for (const bool leftMoves : {false, true}) {
          // One end of the run is fixed and the other moves: the left from 0 towards a right end
          // at 70, or the right from 3 away from a left end at 2. With at most 33 boxes the moving
          // end stays within the 71 totals.
          const EdgeRun boxes{totals.data(), leftMoves ? size_t{0} : 2, leftMoves ? width : 3,
                              leftMoves, height};
          Bytes expected(count), means(count);
          plain::divideEdgeBoxes(boxes, expected.data(), count);
          divideEdgeBoxes(boxes, means.data(), count);
          EXPECT_TRUE(sameBytes(means, expected)) << height << " " << count << " " << leftMoves;
        }
      }
    }
  });
}

TEST(BlockAverage, AveragesEachBoxAndThePlaneAlsoInPlace) {
  for (const Shape packed : kAwkwardShapes) {
    for (const int kernel : {-70, -5, -2, -1, 0, 1, 2, 3, 8, 15, 200}) {
      SCOPED_TRACE(testing::Message() << packed << " kernel " << kernel);
      const Shape shape = padded(packed);
      const Bytes source = randomBytes(shape.size(), 1);
      const Bytes expected = averaged(source, shape, kernel);
      // In place, the padding must keep the source's bytes instead of kUnwritten.
      const Bytes expectedInPlace =
          painted(source, shape, [&](int x, int y) { return expected[shape.offset(x, y)]; });
      forEachSimdTarget([&] {
        Bytes target(shape.size(), kUnwritten), plane = source;
        int mean = -1, meanInPlace = -1;
        BlockAverage(source.data(), target.data(), &mean, shape.width, shape.stride, shape.height,
                     kernel);
        // Boxes must still see the original samples although the plane is being overwritten, and
        // the reported mean is that of the input, not of the result.
        BlockAverage(plane.data(), plane.data(), &meanInPlace, shape.width, shape.stride,
                     shape.height, kernel);
        EXPECT_TRUE(sameBytes(target, expected));
        EXPECT_TRUE(sameBytes(plane, expectedInPlace));
        EXPECT_EQ(mean, meanOf(source, shape));
        EXPECT_EQ(meanInPlace, meanOf(source, shape));
      });
    }
  }
}

TEST(BlockAverage, TakesExtremeArgumentsAndWorksInPlace) {
  Bytes plane{9, 9, 9, 9, 10, 21};
  int mean = -1;
  // A width of 0 sets the mean to 0 and must leave the samples alone, as the next call averages
  // them.
  BlockAverage(plane.data(), plane.data(), &mean, 0, 3, 2, 3);
  EXPECT_EQ(mean, 0);
  // Every box now runs from entry 0 to the last one, which leaves out the first row and column:
  // (10 + 21) / 2 = 15. The mean covers all six samples: 67 / 6 = 11.
  BlockAverage(plane.data(), plane.data(), &mean, 3, 3, 2, INT_MAX);
  EXPECT_EQ(plane, Bytes(6, 15));
  EXPECT_EQ(mean, 11);
  // Boxes would start 2^30 - 1 columns after their pixel, far beyond the plane, which gives 0.
  BlockAverage(plane.data(), plane.data(), &mean, 3, 3, 2, INT_MIN);
  EXPECT_EQ(plane, Bytes(6, 0));
}

TEST(BlockAverage, StartsFourThreadsFromASideOf1080) {
  for (const auto& [shape, threads] :
       {std::pair{Shape{1079, 11}, 0}, {Shape{1080, 11}, 4}, {Shape{5, 1081}, 4}}) {
    const Bytes source = randomBytes(shape.size(), 2);
    Bytes target(shape.size());
    int mean = 0;
    // The failing request lies out of reach at INT_MAX, so this fault only counts the threads
    // asked for.
    const Fault counter(Resource::kThread, INT_MAX);
    BlockAverage(source.data(), target.data(), &mean, shape.width, shape.stride, shape.height, 5);
    EXPECT_EQ(counter.requests(), threads) << shape;
    EXPECT_TRUE(sameBytes(target, averaged(source, shape, 5))) << shape;
    EXPECT_EQ(mean, meanOf(source, shape)) << shape;
  }
}

TEST(BlockAverage, IsRightWhenSumsExceed32Bits) {
  if (kSlowBuild) GTEST_SKIP() << "17 million pixels";
  // The plane sums to 4200 * 4100 * 255 = 4391100000, above 2^32. Kernel 9000 spans the plane from
  // any pixel, so the boxes, at 4199 * 4099 samples, exceed 32 bits too.
  const Shape shape{4200, 4100};
  Bytes plane(shape.size(), 255);
  int mean = 0;
  BlockAverage(plane.data(), plane.data(), &mean, shape.width, shape.stride, shape.height, 9000);
  EXPECT_EQ(mean, 255);
  EXPECT_TRUE(sameBytes(plane, Bytes(shape.size(), 255)));
}

TEST(BlockAverage, GivesTheRightPlaneOrNoneUnderFaults) {
  // The width of 1080 makes BlockAverage ask for threads, so thread faults have something to
  // strike.
  const Shape shape{1080, 9};
  const Bytes source = randomBytes(shape.size(), 3);
  const Bytes expected = averaged(source, shape, 3), untouched(shape.size(), kUnwritten);
  const int kernel = 3;
  forEachFault([&](const Fault& fault) {
    std::array<Bytes, 3> targets{untouched, untouched, untouched};
    std::array<int, 3> means{};
    int firstBin = 0;
    // One expected plane serves all three calls: equal kernels leave BlockAverageX no choice to
    // make, and kernel 3 reaches one entry past its pixel, so the lowest end of 1 in BlockAverage2
    // changes nothing.
    BlockAverage(source.data(), targets[0].data(), &means[0], 1080, 1080, 9, kernel);
    BlockAverageX(source.data(), targets[1].data(), &means[1], 1080, 1080, 9, kernel, kernel);
    BlockAverage2(source.data(), targets[2].data(), &means[2], &firstBin, 1080, 1080, 9, &kernel,
                  1);
    // The mean has to be right even when a fault struck. A target may then be untouched, but never
    // partly written.
    for (const int mean : means) EXPECT_EQ(mean, meanOf(source, shape));
    for (const Bytes& target : targets) {
      EXPECT_TRUE(target == expected || (fault.struck() && target == untouched));
    }
  });
}

TEST(BlockAverageJob, WritesOnlyItsWorkersRowsAndLogsAnUnknownType) {
  const Shape shape{20, 11};
  const Bytes source = randomBytes(shape.size(), 4);
  std::vector<uint32_t> integral(shape.size());
  countGrayRegonSumUint32(20, 11, source.data(), integral.data());
  Bytes target(shape.size(), kUnwritten);
  const Bytes expected = painted(target, shape, [&](int x, int y) {
    return y == 2 || y == 3 ? averageAt(source, shape, x, y, 4) : kUnwritten;
  });

  const LogCapture log;
  SBaseProcessJob job{0, integral.data(), target.data(), 20, 20, 11, 4};
  CZEVParallelParam worker{1, 3};
  EXPECT_EQ(multithreadEngineBaseProcess(&worker, &job), nullptr);
  // The target is compared only after this second call, so the comparison also shows that type 7
  // writes nothing.
  job.type = 7;
  worker.index = 0;
  EXPECT_EQ(multithreadEngineBaseProcess(&worker, &job), nullptr);
  EXPECT_TRUE(sameBytes(target, expected));
  EXPECT_EQ(log.lines(),
            Lines{"6 multithreadEngineBaseProcess 27 unknow type =7 multifusion/src/BaseProcess"});
}

TEST(BlockAverageX, PrefersTheFirstKernelWithinSevenLevels) {
  const Shape shape = padded({60, 30});
  const Bytes source = randomBytes(shape.size(), 5);
  for (const auto& kernels : {std::pair{5, 9}, {-1, 3}, {0, -5}}) {
    const int kernel1 = kernels.first, kernel2 = kernels.second;
    Bytes target(shape.size(), kUnwritten);
    const Bytes expected = painted(target, shape, [&](int x, int y) {
      const int first = averageAt(source, shape, x, y, kernel1);
      const int second = averageAt(source, shape, x, y, kernel2);
      // Levels 100 and 107 keep the first, 100; levels 100 and 108 give the second, 108.
      return std::abs(first - second) < 8 ? first : second;
    });
    int mean = 0;
    BlockAverageX(source.data(), target.data(), &mean, shape.width, shape.stride, shape.height,
                  kernel1, kernel2);
    EXPECT_TRUE(sameBytes(target, expected)) << kernel1 << ", " << kernel2;
  }
}

TEST(BlockAverage2, FillsOnePlanePerKernelWithBoxesThatReachRowAndColumnOne) {
  const std::vector<int> kernels{1, 2, 5, 0, -1, -4};
  const int count = static_cast<int>(kernels.size());
  for (const Shape packed : kAwkwardShapes) {
    // The planes follow each other without a gap, so they can be painted as one tall plane. With 4
    // rows each, row 9 is row 1 of plane 2, which has kernel 5.
    const Shape shape = padded(packed), stack{shape.width, count * shape.height, shape.stride};
    const Bytes source = randomBytes(shape.size(), 6);
    Bytes targets(stack.size(), kUnwritten);
    const Bytes expected = painted(targets, stack, [&](int x, int row) {
      const int y = row % shape.height, kernel = kernels[row / shape.height];
      // With kernel 1 at x = 0 the box would start and end at entry 0 and be empty. Raising the
      // end to 1 makes it column 1.
      return averageAt(source, shape, x, y, kernel, 1);
    });
    int mean = 0, firstBin = 0;
    BlockAverage2(source.data(), targets.data(), &mean, &firstBin, shape.width, shape.stride,
                  shape.height, kernels.data(), count);
    EXPECT_TRUE(sameBytes(targets, expected)) << shape;
  }
}

TEST(BlockAverage3, FindsTheFirstBinInTheGrowingHistogram) {
  Bytes source(61, 255);
  std::fill_n(source.begin(), 20, 7);
  std::fill_n(source.begin() + 20, 20, 9);
  int mean = 0, firstBin = -1, histogram[256] = {};
  BlockAverage2(source.data(), nullptr, &mean, &firstBin, 61, 61, 1, nullptr, 0);
  EXPECT_EQ(firstBin, -1);  // 20 are too few, and white does not count.

  // The count passed in is added to, not cleared: 1 + 20 makes 21 nines, which is enough, while
  // the 20 sevens still are not.
  histogram[9] = 1;
  BlockAverage3(source.data(), nullptr, &mean, histogram, &firstBin, 61, 61, 1, nullptr, 0);
  EXPECT_EQ(firstBin, 9);
  EXPECT_EQ(histogram[9], 21);
  EXPECT_EQ(histogram[255], 21);
}

struct Block {
  const char* name;
  Shape shape;
  // Left comes before top here, but CalculateBlockMeanVar takes top first.
  int kernel, left, top, size;
};

void expectMeansAndVariances(const Block& block, const Bytes& source) {
  const Shape shape = block.shape;
  std::array<int32_t, 256> squares;
  for (int value = 0; value < 256; ++value) squares[value] = value * value;
  Bytes means(shape.size(), kUnwritten), expectedMeans = means;
  std::vector<int16_t> variances(shape.size(), -1), expectedVariances = variances;

  // A pixel's box lies between the entries `before` up and left of it and `after` down and right,
  // which a kernel below 1 crosses over. Both must lie among the columns and rows that are summed.
  const int kernel = block.kernel, area = kernel * kernel;
  const int before = (kernel + 2) >> 1, after = (kernel - 1) >> 1;
  // Gives the first entry and the one past the last. For kernel 3 and a block of 8 at 0 this is 0
  // and 9, as pixel 7 needs entry 8.
  const auto summed = [&](int start, int size) {
    return std::pair{std::max(start - before, 0), std::min(start + block.size + after, size)};
  };
  const auto [firstColumn, endColumn] = summed(block.left, shape.width);
  const auto [firstRow, endRow] = summed(block.top, shape.height);
  const auto within = [](int entry, int first, int end) { return entry >= first && entry < end; };
  // The plain width is the limit when `after` is negative, since `width - after` then lies beyond
  // the plane.
  const int endX = std::min({block.left + block.size, shape.width - after, shape.width});
  const int endY = std::min({block.top + block.size, shape.height - after, shape.height});
  for (int y = std::max(block.top, before); y < endY; ++y) {
    for (int x = std::max(block.left, before); x < endX; ++x) {
      Tally box;
      // A pixel that fails this is still written, with mean and variance 0. For kernel -3, left 2
      // and size 12, columns 3 to 11 are summed, so only x from 5 to 10 finds both of its entries.
      if (area > 0 && within(x - before, firstColumn, endColumn) &&
          within(x + after, firstColumn, endColumn) && within(y - before, firstRow, endRow) &&
          within(y + after, firstRow, endRow)) {
        box = tallyBetween(source, shape, x - before, y - before, x + after, y + after);
      }
      const int64_t divisor = std::max(area, 1);
      expectedMeans[shape.offset(x, y)] = static_cast<uint8_t>(box.sum / divisor);
      // Both divisions truncate, in this order. With 9 samples, sum 100 and squares 1200, it is
      // 1200 - 1111 = 89, then 89 / 9 = 9. Eight samples of 0 and eight of 255 give 16256, which
      // is capped at 6400.
      expectedVariances[shape.offset(x, y)] = static_cast<int16_t>(
          std::min<int64_t>(6400, (box.squares - box.sum * box.sum / divisor) / divisor));
    }
  }

  const int side = block.size + block.kernel;
  std::vector<int32_t> sums(side * (side + 1)), squareSums(sums.size());
  // The mean plane is optional. The null round comes first and has to fill the variances on its
  // own.
  for (uint8_t* meanPlane : {static_cast<uint8_t*>(nullptr), means.data()}) {
    CalculateBlockMeanVar(source.data(), meanPlane, variances.data(), shape.width, shape.stride,
                          shape.height, block.kernel, block.top, block.left, block.size,
                          squares.data(), 0, sums.data(), squareSums.data());
    EXPECT_EQ(variances, expectedVariances);
  }
  EXPECT_TRUE(sameBytes(means, expectedMeans));
}

TEST(CalculateBlockMeanVar, WritesThePixelsOfTheBlockWhoseBoxesAreWhole) {
  const Block blocks[] = {
      {"top left", {30, 20, 33}, 3, 0, 0, 8},
      {"inside, even kernel", {30, 20, 33}, 4, 11, 5, 9},
      {"over the bottom right", {30, 20, 33}, 5, 24, 14, 16},
      {"outside", {30, 20, 33}, 5, 50, 50, 8},
      {"kernel beyond the plane", {4, 4}, 9, 0, 0, 4},
      {"empty kernel", {6, 6}, 0, 2, 2, 8},
      {"kernel crossed by one", {30, 20, 33}, -1, 3, 2, 9},
      {"crossed kernel", {30, 20, 33}, -3, 2, 4, 12},
      {"crossed kernel, even", {30, 20, 33}, -4, 20, 10, 10},
      {"squared sum beyond 32 bits", {50, 50}, 31, 14, 14, 8},
      {"sum of squares beyond 32 bits", {410, 410}, 400, 202, 202, 2},
  };
  for (const Block& block : blocks) {
    SCOPED_TRACE(block.name);
    Bytes source = randomBytes(block.shape.size(), 7);
    expectMeansAndVariances(block, source);  // Small boxes of noise often meet the cap.
    // Samples from 192 to 255 keep the variance near 992 at most, well under the cap, so its exact
    // value is compared. They also lift the squares of the 400 by 400 box to at least 160000 *
    // 36864, beyond 32 bits.
    for (uint8_t& sample : source) sample |= 0xC0;
    expectMeansAndVariances(block, source);
  }
}

}  // namespace
}  // namespace zev::test
