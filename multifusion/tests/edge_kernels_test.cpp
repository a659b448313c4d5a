/*
 * Compares the vector kernels of the edge engine with their plain twins, byte for byte, on each
 * SIMD target that the helper offers. AllPairs supplies every combination of pixel and smoothed
 * value, with edges and details from the plain version. These feed the tests of measuring,
 * classing, adding detail and blending noise. Expected results are computed once per setting, and
 * each target works on its own copy because the kernels write in place.
 */
#include "multifusion/src/edge/pixel_kernels.h"

#include <gtest/gtest.h>

#include <climits>

#include "testing/build_kind.h"
#include "testing/bytes.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

/// Every pair of a pixel and its smoothed value, and a few more for a tail.
struct AllPairs {
  // The 3 extra pixels leave a remainder for any vector width that is a power of two above 2.
  static constexpr size_t kCount = 65536 + 3;

  AllPairs() {
    for (size_t i = 0; i < kCount; ++i) {
      luma.push_back(i % 256);
      smooth.push_back(i / 256 % 256);
    }
    // splitDetail reads the smoothed values from the edge buffer and overwrites them with the
    // absolute differences, so the buffer must start as a copy of smooth. The signed differences
    // go to detail.
    edge = smooth;
    plain::splitDetail(luma.data(), edge.data(), detail.data(), kCount);
  }

  Bytes luma, smooth, edge;
  std::vector<int16_t> detail = std::vector<int16_t>(kCount);
};

/// Gains or percentages: the extremes, and a sweep over the useful ones.
std::vector<int> settings() {
  std::vector<int> values = {INT_MIN, -25601, -12749, 6401, 25499, 25600, 25601, INT_MAX};
  // Slow builds try every 35th value, from -110 to 205.
  for (int value = -110; value <= 210; value += kSlowBuild ? 35 : 1) values.push_back(value);
  return values;
}

TEST(EdgeKernels, MeasureAndClassifyAsTheirPlainTwins) {
  const AllPairs pairs;
  forEachSimdTarget([&] {
    Bytes edge(pairs.kCount);
    measureEdges(pairs.luma.data(), pairs.smooth.data(), edge.data(), edge.size());
    EXPECT_TRUE(sameBytes(edge, pairs.edge));

    edge = pairs.smooth;
    std::vector<int16_t> detail(pairs.kCount);
    splitDetail(pairs.luma.data(), edge.data(), detail.data(), edge.size());
    EXPECT_TRUE(sameBytes(edge, pairs.edge));
    EXPECT_TRUE(detail == pairs.detail);

    // The second set is not in ascending order, so a kernel that compares in another sequence than
    // its twin gives other classes.
    for (const ClassThresholds thresholds : {ClassThresholds{8, 30, 70, 255}, {90, 0, 200, 130}}) {
      Bytes classes(pairs.kCount), expected(pairs.kCount);
      classifyEdges(edge.data(), thresholds, classes.data(), edge.size());
      plain::classifyEdges(edge.data(), thresholds, expected.data(), edge.size());
      EXPECT_TRUE(sameBytes(classes, expected));
    }
  });
}

TEST(EdgeKernels, AddDetailAsThePlainTwinAtEveryGain) {
  const AllPairs pairs;
  Bytes classes = randomBytes(pairs.kCount, 1);
  // Codes run from 19 to 24, which puts one on either side of the four classes that have gains, 20
  // to 23.
  for (uint8_t& code : classes) code = 19 + code % 6;
  for (const int setting : settings()) {
    const float gain = static_cast<float>(setting) / 50;
    // Four different gains for almost every setting, so that a mix-up of classes shows in the
    // pixels.
    const ClassGains gains = {gain, -gain, gain + 1, gain / 2};
    Bytes expected = pairs.luma;
    plain::addDetail(expected.data(), pairs.detail.data(), classes.data(), gains, pairs.kCount);
    forEachSimdTarget([&] {
      Bytes luma = pairs.luma;
      addDetail(luma.data(), pairs.detail.data(), classes.data(), gains, pairs.kCount);
      EXPECT_TRUE(sameBytes(luma, expected)) << "gain " << setting;
    });
  }
}

TEST(EdgeKernels, BlendInFixedPointAsInDoublePrecision) {
  const AllPairs pairs;
  const Bytes edge = randomBytes(pairs.kCount, 1), mask = randomBytes(pairs.kCount, 2);
  const NoiseMaps maps{pairs.smooth.data(), edge.data(), mask.data()};
  for (const int setting : settings()) {
    // The three percentages differ for most settings, so a wrong choice of edge band changes the
    // result.
    const KeepPercentages keep{setting / 2, setting / 3, setting};
    Bytes expected = pairs.luma;
    plain::blendNoise(expected.data(), maps, keep, pairs.kCount);
    forEachSimdTarget([&] {
      Bytes luma = pairs.luma;
      blendNoise(luma.data(), maps, keep, pairs.kCount);
      EXPECT_TRUE(sameBytes(luma, expected)) << "keep " << setting;
    });
  }
}

}  // namespace
}  // namespace zev::test
