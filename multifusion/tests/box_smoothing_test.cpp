/*
 * Checks the integral images and the smoothing functions, which overwrite their input, against
 * references that tally each box directly. boxAt defines the box, smoothed paints a plane of box
 * means, and forEachShapeAndKernel hands a random plane to a test body for each shape and kernel.
 * The expected plane has to be computed before the call, while the original samples still exist.
 * Further tests cover size limits, steps, interleaved pairs and failing memory.
 */
#include "zev/box_smoothing.h"

#include <gtest/gtest.h>

#include <climits>

#include "multifusion/tests/toolbox_fixtures.h"
#include "testing/build_kind.h"
#include "testing/faults.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

using Words = std::vector<uint16_t>;

constexpr int kKernels[] = {-31, -4, -3, -1, 0, 1, 2, 3, 6, 21, 250};

/// The box between the entries `kernel / 2` before (x, y), raised to 0, and as many after it,
/// lowered to the last column and row. Kernels below -1 cross them over. An entry outside the plane
/// gives no box.
template <typename T>
Tally boxAt(const std::vector<T>& plane, Shape shape, int x, int y, int kernel) {
  // Division truncates towards zero, so 2 and 3 both reach 1, and -1, 0 and 1 reach 0. The left
  // and top entries are not part of the box: a reach of 1 covers two columns, and a reach of 0
  // gives an empty box.
  const int reach = kernel / 2;
  const int left = std::max(x - reach, 0), top = std::max(y - reach, 0);
  const int right = std::min(x + reach, shape.width - 1);
  const int bottom = std::min(y + reach, shape.height - 1);
  if (left >= shape.width || top >= shape.height || right < 0 || bottom < 0) return {};
  return tallyBetween(plane, shape, left, top, right, bottom);
}

template <typename T>
std::vector<T> smoothed(const std::vector<T>& plane, Shape shape, int kernel) {
  return painted(plane, shape,
                 [&](int x, int y) { return boxAt(plane, shape, x, y, kernel).mean(); });
}

template <typename Body>
void forEachShapeAndKernel(const Body& body) {
  for (const Shape shape : kAwkwardShapes) {
    for (const int kernel : kKernels) {
      SCOPED_TRACE(testing::Message() << shape << " kernel " << kernel);
      body(randomBytes(shape.size(), 1), shape, kernel);
    }
  }
}

TEST(IntegralImages, SumEverythingAboveAndLeft) {
  const Shape shape{27, 5};
  const Bytes plane = randomBytes(shape.size(), 2);
  const auto expected = painted(std::vector<uint32_t>(shape.size()), shape, [&](int x, int y) {
    int sum = 0;
    for (int i = 0; i < 27 * (y + 1); ++i) sum += i % 27 <= x ? plane[i] : 0;
    return sum;
  });
  forEachSimdTarget([&] {
    // Filled with 1, so that an entry the function leaves unwritten cannot pass as a zero sum.
    std::vector<uint32_t> integral(shape.size(), 1);
    std::vector<int32_t> signedIntegral(shape.size(), 1);
    EXPECT_EQ(countGrayRegonSumUint32(27, 5, plane.data(), integral.data()), 0);
    EXPECT_EQ(countGrayRegonSum(27, 5, plane.data(), signedIntegral.data()), 0);
    EXPECT_EQ(integral, expected);
    EXPECT_TRUE(std::ranges::equal(signedIntegral, expected));
  });
  // A negative width returns before the null pointers are read.
  EXPECT_EQ(countGrayRegonSum(-1, 5, nullptr, nullptr), 0);

  // The total, 90000 * 65535 = 5898150000, needs more than 32 bits. Entry 301 is column 1 of row 1
  // and sums four samples.
  const Words white(300 * 300, 65535);
  std::vector<uint64_t> wide(white.size());
  EXPECT_EQ(countGrayRegonSumShort(300, 300, white.data(), wide.data()), 0);
  EXPECT_EQ(wide[301], 4 * 65535u);
  EXPECT_EQ(wide.back(), 65535 * white.size());
}

TEST(BoxSmoothing, ReplacesEachSampleWithItsBoxMean) {
  forEachShapeAndKernel([](Bytes plane, Shape shape, int kernel) {
    // The factor 257 spreads bytes over the full 16-bit range, as 255 * 257 = 65535.
    Words words = painted(Words(shape.size()), shape,
                          [&](int x, int y) { return plane[shape.offset(x, y)] * 257; });
    const Bytes expected = smoothed(plane, shape, kernel);
    const Words expectedWords = smoothed(words, shape, kernel);
    smoothimgAverage(plane.data(), shape.width, shape.height, kernel);
    smoothimgAverageShort(words.data(), shape.width, shape.height, kernel);
    EXPECT_TRUE(sameBytes(plane, expected));
    EXPECT_EQ(words, expectedWords);
  });
}

TEST(BoxSmoothing, KeepsLargeBoxesOf16BitSamplesRight) {
  Words plane(300 * 300, 65535);
  // A reach of 300 takes in 299 * 299 samples from any pixel, and their sum exceeds 32 bits.
  smoothimgAverageShort(plane.data(), 300, 300, 600);
  EXPECT_EQ(plane, Words(300 * 300, 65535));
}

TEST(BoxSmoothing, FastFormMultipliesByTheTruncatedReciprocal) {
  forEachShapeAndKernel([](const Bytes& source, Shape shape, int kernel) {
    const Bytes expected = painted(source, shape, [&](int x, int y) -> int64_t {
      // Planes narrower than 8 stay as they are.
      if (shape.width < 8) return source[shape.offset(x, y)];
      const Tally box = boxAt(source, shape, x, y, kernel);
      // Truncating the reciprocal can lose a level: nine samples of 255 give 2295 * 7281 / 65536 =
      // 254.
      return box.count == 0 ? 0 : box.sum * (65536 / box.count) / 65536;
    });
    forEachSimdTarget([&] {
      Bytes plane = source;
      smoothimgAverage_neon(plane.data(), shape.width, shape.height, kernel);
      EXPECT_TRUE(sameBytes(plane, expected));
    });
  });
}

TEST(BoxSmoothing, FastFormKeepsToItsLimits) {
  const Bytes source = randomBytes(16 * 16, 3);
  Bytes plane = source;
  // Kernel 251 and a plane one column above 4096 * 4096 are both refused. The second call passes
  // only 256 samples, so it must return before reading by its stated size.
  smoothimgAverage_neon(plane.data(), 16, 16, 251);
  smoothimgAverage_neon(plane.data(), 4097, 4096, 3);
  EXPECT_TRUE(sameBytes(plane, source));
  if (kSlowBuild) return;

  // The largest plane fills all 32 bits of its integral image. Boxes of 1, 2 and 4 divide exactly.
  Bytes white(4096 * 4096, 255);
  // The first sample lies in no box, since entries on the left and top edge are left out. It has
  // no effect on the result and becomes 255 itself.
  white[0] = 0;
  smoothimgAverage_neon(white.data(), 4096, 4096, 2);
  EXPECT_TRUE(sameBytes(white, Bytes(white.size(), 255)));
}

TEST(BoxSmoothing, WithStepFillsClippedBlocks) {
  forEachShapeAndKernel([](const Bytes& source, Shape shape, int kernel) {
    for (const int step : {0, 1, 4, INT_MAX}) {
      const Bytes expected = step == 0 ? source : painted(source, shape, [&](int x, int y) {
        // A block takes the mean found at its top left pixel: with step 4, pixel (6, 5) uses the
        // box of (4, 4). INT_MAX makes the whole plane one block.
        return boxAt(source, shape, x - x % step, y - y % step, kernel).mean();
      });
      Bytes plane = source;
      smoothimgAverageWithStep(plane.data(), shape.width, shape.height, kernel, step);
      EXPECT_TRUE(sameBytes(plane, expected)) << "step " << step;
    }
  });
}

Bytes smoothedPairs(Bytes pairs, int rowBytes, int frameHeight, int kernel) {
  const Shape shape{rowBytes / 2, frameHeight / 2};
  for (const int component : {0, 1}) {
    const auto at = [&](int x, int y) -> uint8_t& {
      // Rows start `rowBytes` apart even when that is odd. At 7 bytes there are three pairs, and
      // the last byte stays unchanged.
      return pairs[y * rowBytes + 2 * x + component];
    };
    const Bytes plane = smoothed(painted(Bytes(shape.size()), shape, at), shape, kernel);
    for (size_t i = 0; i < plane.size(); ++i) at(i % shape.width, i / shape.width) = plane[i];
  }
  return pairs;
}

TEST(BoxSmoothing, SmoothsTheChromaComponentsApart) {
  // The last two frames have no complete pair or no chroma row, so nothing may change.
  for (const Shape frame : {Shape{70, 12}, {7, 9}, {2, 2}, {1, 4}, {4, 1}}) {
    Bytes pairs = randomBytes(frame.width * (frame.height / 2), 4);
    const Bytes expected = smoothedPairs(pairs, frame.width, frame.height, 4);
    smoothimgUV(pairs.data(), frame.width, frame.height, 4);
    EXPECT_TRUE(sameBytes(pairs, expected)) << frame;
  }
}

TEST(BoxSmoothing, LeavesThePlaneUntouchedWithoutMemory) {
  const Bytes source = randomBytes(16 * 8, 5);
  const Words sourceWords(source.begin(), source.end());
  forEachFault([&](const Fault& fault) {
    Bytes pairs = source;
    smoothimgUV(pairs.data(), 16, 16, 4);
    EXPECT_TRUE(sameBytes(pairs, fault.struck() ? source : smoothedPairs(source, 16, 16, 4)));
  });

  // From the first request on, memory is refused, so the three functions must give up before they
  // change a sample.
  const Fault fault(Resource::kMemory, 0, Fault::kFromThenOn);
  Bytes plane = source;
  Words words = sourceWords;
  smoothimgAverage(plane.data(), 16, 8, 4);
  smoothimgAverageWithStep(plane.data(), 16, 8, 4, 2);
  smoothimgAverageShort(words.data(), 16, 8, 4);
  EXPECT_TRUE(plane == source && words == sourceWords);
}

}  // namespace
}  // namespace zev::test
