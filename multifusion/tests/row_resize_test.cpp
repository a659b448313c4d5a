/*
 * Compares the linear resize byte for byte with OpenCV's over thousands of scales, and its two
 * kernels with their plain versions. A whole resize goes through makeRows in two bands that meet
 * in one output buffer. The kernel tests go one level lower: the taps come first, a block plan is
 * made from them, and spreadRow and mixRows then run under each target that forEachSimdTarget
 * supplies.
 */
#include "multifusion/src/linear_resize.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "testing/bytes.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

struct Resize {
  int sourceWidth, sourceHeight, width, height;
};

/// Our rows of one resize, made one by one, against OpenCV's linear resize of the whole plane.
testing::AssertionResult resizesLikeOpenCv(Resize resize, unsigned seed) {
  const auto [sourceWidth, sourceHeight, width, height] = resize;
  Bytes source = randomBytes(static_cast<size_t>(sourceWidth) * sourceHeight, seed);
  Bytes expected(static_cast<size_t>(width) * height), actual(expected.size());
  // The destination header already has the size and type asked for, so cv::resize writes into
  // `expected` instead of allocating. The two zeros let it derive the scales from the sizes.
  cv::resize(cv::Mat(sourceHeight, sourceWidth, CV_8UC1, source.data()),
             cv::Mat(height, width, CV_8UC1, expected.data()), {width, height}, 0, 0,
             cv::INTER_LINEAR);

  // In two bands, on as many workers.
  LinearResize ours(sourceWidth, sourceHeight, width, height, 2);
  if (!ours.valid()) return testing::AssertionFailure() << "no memory";
  const Plane target{actual.data(), width, height};
  const int middle = height / 2;
  ours.makeRows({source.data(), sourceWidth, sourceHeight}, target, {0, middle}, 0);
  // The row range counts from the top of the whole output, while the window has row `middle` at
  // its own top. Height 7 gives rows 0 to 2, then 3 to 6 into a window of four; height 1 leaves
  // the first band empty.
  ours.makeRows({source.data(), sourceWidth, sourceHeight},
                target.window(0, middle, width, height - middle), {middle, height}, 1);
  return sameBytes(actual, expected)
         << " for " << sourceWidth << "x" << sourceHeight << " to " << width << "x" << height;
}

TEST(RowResize, MakesOpenCvsBytesAtEveryScale) {
  std::vector<Resize> resizes = {
      {500, 375, 4000, 3000}, {240, 135, 1920, 1080},  // The ghost grids of two frame sizes.
      {4000, 3000, 500, 375},                          // The edge engine's reduction.
      {256, 256, 128, 128},                            // OpenCV averages areas here.
      {1, 1, 33, 2},          {77, 2, 1, 1}};
  // Every pair of 1 to 40 and 1 to 90 runs once across and once down, 7200 resizes, with the other
  // axis held at one small scale.
  for (int from = 1; from <= 40; ++from) {
    for (int to = 1; to <= 90; ++to) {
      resizes.push_back({from, 3, to, 7});
      resizes.push_back({5, from, 37, to});
    }
  }
  std::mt19937 random(5);
  for (int i = 0; i < 300; ++i) {
    resizes.push_back({1 + static_cast<int>(random() % 520), 1 + static_cast<int>(random() % 400),
                       1 + static_cast<int>(random() % 4200), 1 + static_cast<int>(random() % 64)});
  }
  forEachSimdTarget([&] {
    // Starting again at 0 gives each target the same sources.
    unsigned seed = 0;
    for (const Resize& resize : resizes) EXPECT_TRUE(resizesLikeOpenCv(resize, ++seed));
  });
}

TEST(RowResizeKernels, SpreadLikeTheirPlainTwin) {
  const Bytes source = randomBytes(517, 4);
  for (const int width : {517, 600, 4000, 700, 300}) {  // From no change to a reduction.
    std::vector<ResizeTap> columns(width);
    resizeTaps(static_cast<int>(source.size()), width, ResizeSide::kColumns, columns.data());
    std::vector<SpreadBlock> blocks(width / SpreadBlock::kColumns);
    const bool planned =
        planSpread(columns.data(), width, static_cast<int>(source.size()), blocks.data());
    EXPECT_EQ(planned, width >= 300) << width;
    std::vector<int16_t> expected(width);
    plain::spreadRow(source.data(), columns.data(), expected.data(), width);
    forEachSimdTarget([&] {
      for (const size_t count : {size_t{0}, size_t{7}, size_t{8}, size_t{31}, columns.size()}) {
        std::vector<int16_t> spread(count);
        spreadRow(source.data(), columns.data(), planned ? blocks.data() : nullptr, spread.data(),
                  count);
        // Compares only the first `count` values, so one full plain row is the reference for the
        // shorter counts too.
        EXPECT_TRUE(std::equal(spread.begin(), spread.end(), expected.begin()))
            << width << " " << count;
      }
    });
  }
}

TEST(RowResizeKernels, MixLikeTheirPlainTwin) {
  std::mt19937 random(3);
  std::vector<int16_t> first(203), second(first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Columns 0 to 3 have the largest value in both rows, 4 to 7 in the first row; the others are
    // drawn from 0 to 32640.
    first[i] = static_cast<int16_t>(i < 8 ? 32640 : random() % 32641);
    second[i] = static_cast<int16_t>(i < 4 ? 32640 : random() % 32641);
  }
  forEachSimdTarget([&] {
    for (const int16_t share : {0, 1, 1023, 1024, 2047, 2048}) {
      // The two weights add up to kTapOne at every share.
      const ResizeTap row{0, 1, {static_cast<int16_t>(kTapOne - share), share}};
      for (const size_t count : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, first.size()}) {
        Bytes actual(count), expected(count);
        mixRows(first.data(), second.data(), row, actual.data(), count);
        plain::mixRows(first.data(), second.data(), row, expected.data(), count);
        EXPECT_TRUE(sameBytes(actual, expected)) << share << " " << count;
      }
    }
  });
}

}  // namespace
}  // namespace zev::test
