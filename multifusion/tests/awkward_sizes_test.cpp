// Every family of image functions on tiny, odd and very flat planes. Each buffer is exactly as
// large as its header asks, and the sanitizers are the judge; the other tests check the values.

#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "testing/bytes.h"
#include "zev/block_average.h"
#include "zev/box_smoothing.h"
#include "zev/color.h"
#include "zev/edge_enhance.h"
#include "zev/frame_statistics.h"
#include "zev/geometry.h"
#include "zev/ghost_mask.h"
#include "zev/patch_difference.h"
#include "zev/plane_resize.h"
#include "zev/resize.h"
#include "zev/tone.h"
#include "zev/window_average.h"

namespace zev::test {
namespace {

// Covers sides of 1, odd sides, and planes of 700 rows or 1083 columns whose other side is tiny.
// Resizes also uses the list for its target sizes.
constexpr std::pair<int, int> kSizes[] = {
    {1, 1},  {1, 2},  {2, 1},   {2, 2},   {3, 3},   {5, 2},    {7, 9},    {9, 8},
    {17, 3}, {33, 5}, {65, 11}, {1, 700}, {3, 700}, {1081, 1}, {1083, 3}, {1081, 9}};
// Used as kernel, block size, radius and coordinate alike: both ends of int, a small negative
// value, zero, and reaches wider than most of the planes.
constexpr int kReaches[] = {INT_MIN, -3, 0, 1, 2, 3, 8, 17, 250, INT_MAX};

// gtest builds a new fixture for each test and size, so a test may overwrite its planes. The
// members depend on their order: width and height must come before area, and area before the
// buffers. With a single row, chroma is empty.
struct AwkwardSizes : testing::TestWithParam<std::pair<int, int>> {
  const int width = GetParam().first, height = GetParam().second, area = width * height;
  Bytes plane = randomBytes(area, 1), other = Bytes(area), chroma = Bytes(width * (height / 2));
  std::vector<int32_t> integral = std::vector<int32_t>(area);
};

TEST_P(AwkwardSizes, BoxFilters) {
  // The largest 16-bit value in each place drives the sums as high as they can go.
  std::vector<uint16_t> words(area, 65535);
  int mean = 0, firstBin = 0;
  for (const int kernel : kReaches) {
    BlockAverage(plane.data(), other.data(), &mean, width, width, height, kernel);
    BlockAverageX(plane.data(), other.data(), &mean, width, width, height, kernel, 3);
    BlockAverage2(plane.data(), other.data(), &mean, &firstBin, width, width, height, &kernel, 1);
    smoothimgAverage(other.data(), width, height, kernel);
    smoothimgAverage_neon(other.data(), width, height, kernel);
    smoothimgAverageShort(words.data(), width, height, kernel);
    smoothimgAverageWithStep(other.data(), width, height, 5, kernel);
    smoothimgUV(chroma.data(), width, height, kernel);
  }
  const std::vector<int32_t> squares(256, 1);
  std::vector<int16_t> variances(area);
  for (const int kernel : {1, 2, 5}) {
    // Both tables depend on the kernel alone: 9 * 10 = 90 entries for kernel 1 and 13 * 14 = 182
    // for kernel 5, whatever the plane.
    std::vector<int32_t> sums((8 + kernel) * (9 + kernel)), squareSums(sums.size());
    CalculateBlockMeanVar(plane.data(), other.data(), variances.data(), width, width, height,
                          kernel, height / 2, width / 2, 8, squares.data(), 0, sums.data(),
                          squareSums.data());
  }
}

TEST_P(AwkwardSizes, Statistics) {
  int four[4], dark = 0;
  float share = 0;
  // Must run first: the calls below that take `integral` read what it writes.
  countGrayRegonSum(width, height, plane.data(), integral.data());
  for (const auto& [x, y] : {std::pair{0, 0}, {width / 2, height / 2}, {width - 1, height - 1}}) {
    GetFourBlockAverage3(plane.data(), four, width, width, height, x, y);
    GetProperSizeAverage3(plane.data(), width, width, height, x, y);
    for (const int size : kReaches) {
      GetFourBlockAverage(integral.data(), four, width, height, x, y, size);
      GetFourBlockAverage2(integral.data(), four, width, height, x, y, size);
      GetProperSizeAverage(integral.data(), width, height, x, y, size);
      GetProperSizeAverage2(integral.data(), width, height, x, y, size);
    }
  }
  GetImageAverage(plane.data(), width, height, width);
  GetImageAverageB(plane.data(), width, height, width);
  GetImageMinValue(plane.data(), width, width, height, &share, &dark);
  get_patch_gradient_v1(plane.data(), width, 0, 0, 0, width, height);
  get_diff_sum_theta_v1(plane.data(), other.data(), width, 0, 0, 0, 0, 0, width, height, INT_MIN);

  // Nothing in this test writes to `other`, which is still all zeros, so the summed difference
  // must equal the plain sum of the plane. The mean is truncated by integer division.
  const int sum = std::accumulate(plane.begin(), plane.end(), 0);
  EXPECT_EQ(get_diff_sum_v1(plane.data(), other.data(), width, 0, 0, 0, 0, 0, width, height), sum);
  EXPECT_EQ(zev_utils::getAverageLightFast(plane.data(), width, height, 1, 1), sum / area);
}

TEST_P(AwkwardSizes, Resizes) {
  Bytes rgb(3 * area);
  for (const auto& [columns, rows] : kSizes) {
    Bytes luma(columns * rows), pairs(columns * (rows / 2)), pixels(3 * columns * rows);
    ResizeImageBilinear(plane.data(), width, 0, height, 0, luma.data(), columns, columns, rows);
    ResizeImageBilinear_old(rgb.data(), width, 3 * width, height, 3, pixels.data(), columns,
                            3 * columns, rows);
    ZEVResize resizer(width, height, columns, rows);
    resizer.YUVResizeNV21(plane.data(), chroma.data(), luma.data(), pairs.data());
    // The temporary copy serves as a chroma buffer of the right size and lives until the call
    // returns.
    resizer.YUVResizeNV21AndCut(plane.data(), chroma.data(), other.data(), Bytes(chroma).data(), 3,
                                -3, width, height);
    resizer.BGRToRGBResize(rgb.data(), pixels.data());
    resizer.BGRToRGBResizeWithPadding(rgb.data(), pixels.data(), 0);
  }
}

TEST_P(AwkwardSizes, ColourToneAndDrawing) {
  Bytes rgb(3 * area), table(256);
  zev_utils::YUV2RGB_slow(plane.data(), chroma.data(), width, height, rgb.data(), IMG_FMT_NV21);
  zev_utils::RGB2NV21_slow(rgb.data(), width, height, plane.data(), chroma.data(), IMG_FMT_NV21);
  // Half the area, which for odd sides is more than chroma holds: a 7 by 9 plane gives 31 bytes
  // against 7 * 4 = 28.
  Bytes halfPlane(area / 2);
  zev_utils::ImgAdjuestByTables(table.data(), table.data(), table.data(), plane.data(),
                                halfPlane.data(), width, height);
  for (const int radius : kReaches) {
    // The point is centred one row below the plane and the line has both ends outside it, so
    // clipping is needed.
    AddPoint(plane.data(), width, height, radius, height, radius, 1);
    drawLine(plane.data(), width, height, {-3, -2}, {width + 1, height + 4}, 1, radius);
  }
}

TEST_P(AwkwardSizes, EdgesRegionsAndGhosts) {
  _tag_utils_IMAGEINFO image{};
  zev_utils::setImginfo(image, width, width, height, IMG_FMT_GRAY8, plane.data());
  const SEdgeEnhanceParam extremes{1, INT_MAX, INT_MIN, 1, -1, INT_MAX, INT_MIN, INT_MAX, 50};
  CEdgeEnhance engine;
  ASSERT_EQ(engine.Init(width, height), 0);
  // A side below 8 is refused here although Init() accepted it: 7 by 9 gives 1, and 9 by 8 gives
  // 0.
  EXPECT_EQ(engine.process(&image, &extremes), std::min(width, height) < 8 ? 1 : 0);
  // A reduced size wider than the frame is refused.
  EXPECT_EQ(engine.fastGetEdgeAndNoiseMask(&image, 3, 1, other.data(), Bytes(area).data(), 5),
            width < 3 ? 4 : 0);
  for (const int mode : {-1, 0, 1}) {
    EXPECT_EQ(ClassifyFrequency(width, height, plane.data(), other.data(), 2, mode), 0);
    // With no target the plane itself is repainted, so the later modes and detectGhost() see the
    // changed pixels.
    EXPECT_EQ(RemoveSmallRegion(width, height, plane.data(), nullptr, 2, mode), 0);
  }
  Bytes grid(256 * 256);
  EXPECT_EQ(detectGhost(plane.data(), other.data(), grid.data(), width, height, 8, 10), 0);
  // Needs the grid that the call above has filled, so the order matters.
  ghostPostProcess(256, 256, grid.data(), width, height, other.data());
}

// Five tests at 16 sizes make 80 runs.
INSTANTIATE_TEST_SUITE_P(, AwkwardSizes, testing::ValuesIn(kSizes));

}  // namespace
}  // namespace zev::test
