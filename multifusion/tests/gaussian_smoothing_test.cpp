/*
 * Compares smoothGaussian() with cv::GaussianBlur() byte for byte, and the row kernel addTap()
 * with its plain twin, on each SIMD target. blursLikeOpenCv() fills a plane from a seed, runs both
 * blurs with replicated borders and returns a result that names the failing case. The seed also
 * decides the kind of picture and, in the caller, whether source and target share a buffer.
 */
#include "multifusion/src/gaussian_smoothing.h"

#include "multifusion/src/gaussian_kernels.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "testing/bytes.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

struct Blur {
  int width, height, kernelWidth, kernelHeight;
  double sigma;
};

testing::AssertionResult blursLikeOpenCv(Blur blur, unsigned seed, bool inPlace) {
  const auto [width, height, kernelWidth, kernelHeight, sigma] = blur;
  Bytes source = randomBytes(static_cast<size_t>(width) * height, seed);
  // The picture depends on the seed modulo 3 and the caller's choice of buffer on the seed modulo
  // 2, so six seeds in a row cover each combination.
  if (seed % 3 == 0) {  // Hard edges, as in a ghost mask.
    for (uint8_t& sample : source) sample = sample < 128 ? 0 : 255;
  }
  Bytes expected(source.size()), actual(source.size());
  cv::GaussianBlur(cv::Mat(height, width, CV_8UC1, source.data()),
                   cv::Mat(height, width, CV_8UC1, expected.data()), {kernelWidth, kernelHeight},
                   sigma, sigma, cv::BORDER_REPLICATE);
  // OpenCV has read source by now. In place, the copy in actual serves as both input and target.
  if (inPlace) actual = source;
  const ConstPlane from{inPlace ? actual.data() : source.data(), width, height};
  if (!smoothGaussian(from, {actual.data(), width, height}, kernelWidth, kernelHeight, sigma)) {
    return testing::AssertionFailure() << "refused";
  }
  return sameBytes(actual, expected) << " for " << width << "x" << height << " by " << kernelWidth
                                     << "x" << kernelHeight << ", sigma " << sigma;
}

TEST(GaussianSmoothing, MakesOpenCvsBytes) {
  std::vector<Blur> blurs = {
      {512, 384, 13, 1, 0}, {512, 384, 19, 19, 0}, {256, 256, 13, 13, 0},  // Ghost grids.
      {500, 375, 7, 7, 0},  {500, 375, 3, 3, 1},                           // The edge engine's.
      {1, 1, 31, 31, 0},    {3, 70, 1, 29, 2.5},   {90, 2, 17, 3, 0.4},
      {60, 40, 61, 61, 0},  {200, 3, 125, 1, 0},   {50, 50, 9, 9, 40}};  // Wider than the plane.
  for (const double sigma : {0.0, 1.0, 2.3}) {
    for (int kernelWidth = 1; kernelWidth <= 31; kernelWidth += 2) {
      for (int kernelHeight = 1; kernelHeight <= 31; kernelHeight += 6) {
        // Planes grow from 3 to 63 columns with the kernel's width and lose rows as it gets
        // taller: at a kernel height of 31, only 9 rows are left, so one window reaches past both
        // borders.
        blurs.push_back({1 + kernelWidth * 2, 40 - kernelHeight, kernelWidth, kernelHeight, sigma});
      }
    }
  }
  // The fixed seed gives the same 60 cases on each run, with odd kernel sides from 1 to 29.
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    blurs.push_back({1 + static_cast<int>(random() % 700), 1 + static_cast<int>(random() % 300),
                     1 + 2 * static_cast<int>(random() % 15),
                     1 + 2 * static_cast<int>(random() % 15), random() % 2 ? 0.0 : 1.7});
  }
  forEachSimdTarget([&] {
    unsigned seed = 0;
    for (const Blur& blur : blurs) {
      ++seed;
      EXPECT_TRUE(blursLikeOpenCv(blur, seed, seed % 2 == 0));
    }
  });
}

// The largest samples and taps, over sums that are about to wrap, and every kind of row tail.
TEST(GaussianKernels, AddTapsAsTheirPlainTwins) {
  const Bytes samples = randomBytes(203, 5);
  std::vector<uint16_t> wideSamples(samples.size()), narrowSums(samples.size());
  std::vector<uint32_t> wideSums(samples.size());
  // The first nine elements hold the extremes, one more than a vector of eight 16-bit lanes. The
  // wide sums start at 4294967295 - i there, so adding 65535 times any tap but 0 wraps.
  for (size_t i = 0; i < samples.size(); ++i) {
    wideSamples[i] = static_cast<uint16_t>(i < 9 ? 65535 : samples[i] * 257 - i);
    narrowSums[i] = static_cast<uint16_t>(i < 9 ? 65535 - i : samples[i] * 251);
    wideSums[i] = i < 9 ? 4294967295u - static_cast<uint32_t>(i) : samples[i] * 16777259u;
  }
  forEachSimdTarget([&] {
    for (const uint16_t tap : {0, 1, 37, 255, 256, 65535}) {
      for (const size_t count :
           {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{17}, size_t{32}, samples.size()}) {
        std::vector<uint16_t> narrow = narrowSums, narrowExpected = narrowSums;
        addTap(samples.data(), tap, narrow.data(), count);
        plain::addTap(samples.data(), tap, narrowExpected.data(), count);
        // The whole vectors are compared, so for a count below 203 this also catches a kernel that
        // writes past its count.
        EXPECT_EQ(narrow, narrowExpected) << tap << " " << count;
        std::vector<uint32_t> wide = wideSums, wideExpected = wideSums;
        addTap(wideSamples.data(), uint32_t{tap}, wide.data(), count);
        plain::addTap(wideSamples.data(), uint32_t{tap}, wideExpected.data(), count);
        EXPECT_EQ(wide, wideExpected) << tap << " " << count;
      }
    }
  });
}

TEST(GaussianSmoothing, RefusesEvenOrMissingSides) {
  Bytes plane(64, 9);
  const Plane square{plane.data(), 8, 8};
  // -1 is odd, so a check for even sides alone would let it through.
  for (const auto& [kernelWidth, kernelHeight] : {std::pair{2, 3}, {3, 0}, {-1, 3}}) {
    EXPECT_FALSE(smoothGaussian(square, square, kernelWidth, kernelHeight, 0));
  }
  EXPECT_TRUE(sameBytes(plane, Bytes(64, 9)));
}

}  // namespace
}  // namespace zev::test
