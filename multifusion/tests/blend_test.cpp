#include <gtest/gtest.h>

#include "multifusion/src/fusion/blend_kernels.h"
#include "multifusion/tests/burst.h"
#include "testing/bytes.h"
#include "testing/log_capture.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

using scene::Frame;

template <typename T, typename Sample>
Stack<T> slices(std::vector<Sample>& samples, int depth) {
  Stack<T> stack{{}, depth};
  for (int k = 0; k < depth; ++k) stack.layers[k] = &samples[k * (samples.size() / depth)];
  return stack;
}

TEST(BlendKernels, DivideEveryMaskByEveryTotalExactly) {
  constexpr size_t kCount = 256 * (5 * 255 + 1);
  Bytes masks(7 * kCount);
  for (size_t i = 0; i < kCount; ++i) {
    masks[kCount + i] = i % 256;
    for (int k = 2; k < 7; ++k)
      masks[k * kCount + i] = std::clamp<int>(i / 256 - (k - 2) * 255, 0, 255);
  }
  std::vector<uint16_t> weights(masks.size()), expected(masks.size());
  plain::weighByMasks(slices<const uint8_t>(masks, 7), slices<uint16_t>(expected, 7), kCount);
  forEachSimdTarget([&] {
    weighByMasks(slices<const uint8_t>(masks, 7), slices<uint16_t>(weights, 7), kCount);
    EXPECT_TRUE(weights == expected);
  });
}

TEST(BlendKernels, MatchTheirPlainTwinsAtEveryDepth) {
  constexpr size_t kCount = 4099;
  forEachSimdTarget([] {
    for (int depth = 1; depth <= 7; ++depth) {
      Bytes samples = randomBytes(depth * kCount, depth), result(kCount), expected(kCount);
      for (int k = 0; k < depth; ++k) samples[k * kCount] = 255;
      const auto frames = slices<const uint8_t>(samples, depth);
      std::vector<uint16_t> weights(samples.size());
      weighByMasks(frames, slices<uint16_t>(weights, depth), kCount);

      blendByWeights(frames, slices<const uint16_t>(weights, depth), &result[0], kCount);
      plain::blendByWeights(frames, slices<const uint16_t>(weights, depth), &expected[0], kCount);
      EXPECT_TRUE(sameBytes(result, expected)) << depth;
      averageFrames(frames, &result[0], kCount);
      plain::averageFrames(frames, &expected[0], kCount);
      EXPECT_TRUE(sameBytes(result, expected)) << depth;
    }
  });
}

TEST(Blend, GivesTheKeyFrameWhatTruncationLeaves) {
  const struct {
    int frames, key, other, plainKey, plainOther;
  } cases[] = {{2, 129, 127, 128, 128}, {4, 67, 63, 64, 64}, {7, 40, 36, 40, 36}};
  for (const auto& c : cases) {
    Burst burst(std::vector(c.frames, flatFrame(16, 4, 9)));
    CMultiFusion engine;
    burst.loadInto(engine);
    ASSERT_EQ(engine.process(&burst.output), 0);
    const auto weights = [&] {
      return std::pair<int, int>(engine.pWeight[0][63], engine.pWeight[1][0]);
    };
    EXPECT_EQ(engine.pGhost[0][63], 255);
    EXPECT_EQ(weights(), std::pair(c.key, c.other));
    engine.doGetGhostWeightThread(1, 0, 0);
    EXPECT_EQ(weights(), std::pair(c.plainKey, c.plainOther));
  }
}

TEST(Blend, TheTwoFormsWeighChromaDifferently) {
  Burst burst({flatFrame(8, 2, 100), flatFrame(8, 2, 200)});
  CMultiFusion engine;
  burst.alignIn(engine);
  std::ranges::copy(Bytes{255, 0, 0, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255},
                    engine.pGhost[1]);
  engine.doGetGhostWeight(0);
  const auto frameWith = [](Bytes chroma) {
    chroma.insert(chroma.begin(), {150, 100, 100, 150, 133, 100, 100, 100,  //
                                   100, 100, 100, 100, 100, 100, 150, 150});
    return chroma;
  };
  engine.fusionByWeight(&burst.output, 0);
  EXPECT_EQ(burst.fused.bytes, frameWith({150, 100, 100, 150, 133, 100, 100, 100}));
  engine.fusionByWeightThread(1, 0, &burst.output, 0);
  EXPECT_EQ(burst.fused.bytes, frameWith({150, 150, 100, 100, 133, 133, 100, 100}));
}

TEST(Blend, AveragesInsideABorderOfTheKeyFrame) {
  // At a height of 72 the bands are 2 rows each, and those of workers 4 to 6 lie in the border.
  const int cases[][3] = {{80, 96, 32}, {80, 72, 14}, {64, 96, 0}, {80, 64, 0}};
  for (const auto& [width, height, rows] : cases) {
    Burst burst({flatFrame(width, height, 100), flatFrame(width, height, 103)});
    Frame expected = burst.frames[0];
    paint(expected, {32, 32, width - 64, rows}, 101);
    CMultiFusion engine;
    burst.alignIn(engine);

    burst.fused.bytes = burst.frames[0].bytes;
    for (int i = 0; i < 8; ++i) engine.FusionSimpleThreadNeon(8, i, &burst.output);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.bytes));

    paint(expected, {32, height + 16, width - 64, rows / 2}, 101);
    std::ranges::fill(burst.fused.bytes, 0);
    const LogCapture log;
    EXPECT_EQ(engine.FusionSimple(&burst.output), 0);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.bytes));
    EXPECT_EQ(log.lines(), Lines{"6 [FusionSimple:1371]elapse time:#\n"});
  }
}

}  // namespace
}  // namespace zev::test
