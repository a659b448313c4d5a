/*
 * Checks how burst frames are weighed and blended, from the kernels for a run of pixels up to
 * whole engines. Kernels are compared with their plain versions on each SIMD target, and the
 * one-pass fusion with the same work done step by step, which has to give the same bytes. The
 * steps depend on one another: alignment fills the kept list, the ghost steps make the masks, the
 * masks become weights, and the weights blend the frames. Other tests set masks or planes by hand
 * to pin rounding, chroma handling and refusals.
 */
#include <gtest/gtest.h>

#include <thread>

#include "multifusion/src/fusion/blend_kernels.h"
#include "multifusion/src/fusion/engine.h"
#include "multifusion/tests/burst.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

using scene::Frame;

// The layers point into `samples`, which must outlive the stack and must not grow. Its size should
// be a multiple of depth, or the remainder is left out.
template <typename T, typename Sample>
Stack<T> slices(std::vector<Sample>& samples, int depth) {
  Stack<T> stack{{}, depth};
  for (int k = 0; k < depth; ++k) stack.layers[k] = &samples[k * (samples.size() / depth)];
  return stack;
}

TEST(BlendKernels, DivideEveryMaskByEveryTotalExactly) {
  // Every pair of mask and total, then a still stretch of full masks with a few lanes short of it.
  constexpr size_t kPairs = 256 * (5 * 255 + 1), kCount = kPairs + 4096;
  Bytes masks(7 * kCount, 255);
  // Layer 0 stays at 255, layer 1 runs through the 256 mask values, and layers 2 to 6 add up to i
  // / 256, each filled before the next. For i / 256 = 300 they hold 255, 45, 0, 0 and 0. At depth
  // 7 the totals thus run from 255 to 1785.
  for (size_t i = 0; i < kPairs; ++i) {
    masks[kCount + i] = i % 256;
    for (int k = 2; k < 7; ++k)
      masks[k * kCount + i] = std::clamp<int>(i / 256 - (k - 2) * 255, 0, 255);
  }
  // Steps of 97 move the short lane through the six layers in turn, since 97 leaves 1 when divided
  // by 6.
  for (size_t i = kPairs; i < kCount; i += 97) masks[(1 + i % 6) * kCount + i] = 254;
  std::vector<uint16_t> weights(masks.size()), expected(masks.size());
  forEachSimdTarget([&] {
    for (int depth = 1; depth <= 7; ++depth) {
      Stack<const uint8_t> depthMasks{{}, depth};
      Stack<uint16_t> depthWeights{{}, depth}, depthExpected{{}, depth};
      for (int k = 0; k < depth; ++k) {
        depthMasks.layers[k] = &masks[k * kCount];
        depthWeights.layers[k] = &weights[k * kCount];
        depthExpected.layers[k] = &expected[k * kCount];
      }
      plain::weighByMasks(depthMasks, depthExpected, kCount);
      weighByMasks(depthMasks, depthWeights, kCount);
      EXPECT_TRUE(weights == expected) << depth;
    }
  });
}

TEST(BlendKernels, MatchTheirPlainTwinsAtEveryDepth) {
  // An odd count, 4096 + 3, so that a tail is left after runs of any usual vector width.
  constexpr size_t kCount = 4099;
  forEachSimdTarget([] {
    for (int depth = 1; depth <= 7; ++depth) {
      Bytes samples = randomBytes(depth * kCount, depth), result(kCount), expected(kCount);
      // Makes the first pixel 255 in all layers, the largest sum a blend can meet.
      for (int k = 0; k < depth; ++k) samples[k * kCount] = 255;
      const auto frames = slices<const uint8_t>(samples, depth);
      std::vector<uint16_t> weights(samples.size());
      // The samples double as masks. Both versions below get the same weights, so a difference can
      // come only from the blending.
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

/// Runs each step by itself, as a host can.
int fuseStepByStep(Burst& burst, CMultiFusion& engine) {
  burst.loadInto(engine);
  // The braced list runs all four steps, left to right, before the loop looks at a result; the
  // first one that is not 0 is returned.
  for (const int result : {engine.imageAlignGlobalAverageLight(), engine.doGetGhost(),
                           engine.doGhostPostprocess(0), engine.doGetGhostWeight(0)}) {
    if (result != 0) return result;
  }
  imgCopy(&engine.inputImg[0], &burst.output);
  return engine.fusionByWeight(&burst.output, 0);
}

TEST(Blend, WeighsAndBlendsInOnePassAsTheStepsDoApart) {
  // Rows are weighed in runs of 512 pixels: widths below, at and past a run, with a tail. Each job
  // enlarges the masks down its own band, which starts between the grid's rows for some job counts;
  // on the smallest frames most jobs have no rows at all.
  const struct {
    // Band heights follow from the job count: 98 rows for 8 jobs give 12 each, and 1000 rows for 3
    // jobs give 333, which becomes the even 332.
    const char* name;
    std::vector<Frame> shots;
    int jobs;
  } cases[] = {{"scene, 7 frames", scene::burst(scene::photograph(1032, 96), 7, 6), 8},
               {"scene, 2 frames", scene::burst(scene::photograph(512, 64), 2, 6), 8},
               {"noise, 5 frames", randomBurst(648, 50, 5, 1), 8},
               {"noise, 3 frames", randomBurst(200, 258, 3, 2), 8},
               {"bands of 12 rows", randomBurst(96, 98, 4, 3), 8},
               {"bands from row 332", randomBurst(1000, 1000, 3, 4), 3},
               {"bands of 2 rows, 7 frames", scene::burst(scene::photograph(24, 14), 7, 6), 5},
               {"the smallest frame", {flatFrame(8, 2, 90), flatFrame(8, 2, 96)}, 8},
               {"more rows than the grid", randomBurst(8, 2050, 3, 5), 7},
               {"the most jobs", randomBurst(4000, 20, 3, 6), 20},
               {"one job", randomBurst(160, 120, 4, 7), 1}};
  forEachSimdTarget([&] {
    for (const auto& [name, shots, jobs] : cases) {
      Burst onePass(shots), apart(shots);
      CMultiFusion fused, engine;
      fused.iJobNum = jobs;
      onePass.loadInto(fused);
      ASSERT_EQ(fusion::OnePass::process(fused, &onePass.output), 0) << name;
      ASSERT_EQ(fuseStepByStep(apart, engine), 0) << name;
      ASSERT_EQ(engine.iAlignNum, onePass.count()) << name;
      EXPECT_TRUE(sameBytes(onePass.fused.bytes, apart.fused.bytes)) << name;
      // Guards against two outputs that agree only because neither was blended.
      EXPECT_NE(onePass.fused.bytes, onePass.frames[0].bytes) << name;
    }
  });
}

/// The masks of the kept frames and their weights, as Init() lays them out.
std::pair<Bytes, std::vector<uint16_t>> masksAndWeightsOf(const CMultiFusion& engine) {
  const size_t area = static_cast<size_t>(engine.iWidth) * engine.iHeight;
  std::pair<Bytes, std::vector<uint16_t>> planes;
  for (int k = 0; k < engine.iAlignNum; ++k) {
    planes.first.insert(planes.first.end(), engine.pGhost[k], engine.pGhost[k] + area);
    planes.second.insert(planes.second.end(), engine.pWeight[k], engine.pWeight[k] + area);
  }
  return planes;
}

TEST(Blend, AKeptEngineHoldsTheMasksAndWeightsOfTheStepsApart) {
  const std::vector<Frame> shots = randomBurst(160, 120, 3, 3);
  Burst expected(shots), apart(shots), kept(shots);
  ASSERT_EQ(expected.fuse(0), 0);

  // Init() points the weights of each frame into one block.
  CMultiFusion stepByStep;
  apart.alignIn(stepByStep);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(stepByStep.pWeight[k], stepByStep.pWeight[0] + k * 160 * 120) << k;
  }
  ASSERT_EQ(stepByStep.doGetGhost(), 0);
  ASSERT_EQ(stepByStep.doGhostPostprocess(0), 0);
  // Any of the jobs, run side by side as a host's own pool would, weighs its own rows.
  std::vector<std::thread> jobs;
  // The worker index is copied into the lambda because i changes while the threads run. The joins
  // must come before the blend, which reads the weights.
  for (int i = 0; i < 4; ++i) {
    jobs.emplace_back(
        [&stepByStep, i] { EXPECT_EQ(stepByStep.doGetGhostWeightThreadNeon(4, i, 0), 0); });
  }
  for (std::thread& job : jobs) job.join();
  imgCopy(&stepByStep.inputImg[0], &apart.output);
  EXPECT_EQ(stepByStep.fusionByWeight(&apart.output, 0), 0);
  EXPECT_TRUE(sameBytes(apart.fused.bytes, expected.fused.bytes));

  CMultiFusion engine;
  kept.loadInto(engine);
  ASSERT_EQ(engine.process(&kept.output), 0);
  EXPECT_TRUE(sameBytes(kept.fused.bytes, expected.fused.bytes));
  ASSERT_EQ(engine.iAlignNum, stepByStep.iAlignNum);
  for (int k = 0; k < engine.iAlignNum; ++k) {
    EXPECT_EQ(engine.alignImg[k].plane[0], kept.frames[k].luma()) << k;
  }
  const auto [masks, weights] = masksAndWeightsOf(engine);
  const auto [masksApart, weightsApart] = masksAndWeightsOf(stepByStep);
  EXPECT_TRUE(sameBytes(masks, masksApart));
  EXPECT_TRUE(weights == weightsApart);

  // Without the planes of Init(), no step weighs or blends.
  CMultiFusion bare;
  {
    // While this lives, allocations fail from the first one on, so Init() returns 1 and the weight
    // pointers stay null.
    const Fault noMemory(Resource::kMemory, 0, Fault::kFromThenOn);
    EXPECT_EQ(bare.Init(160, 120, 3, 0), 1);
  }
  EXPECT_EQ(bare.pWeight[0], nullptr);
  // Set by hand so that the steps have frames to work on; the refusals below then come from the
  // missing planes.
  bare.iAlignNum = 3;
  EXPECT_EQ(bare.doGetGhostWeight(0), 1);
  EXPECT_EQ(bare.doGetGhostWeightThreadNeon(1, 0, 0), 1);
  EXPECT_EQ(bare.doGetGhostWeightThread(1, 0, 0), 1);
  Burst untouched(shots);
  EXPECT_EQ(bare.fusionByWeight(&untouched.output, 0), 1);
  EXPECT_EQ(bare.fusionByWeightThread(1, 0, &untouched.output, 0), 1);
  EXPECT_TRUE(untouched.outputIsUntouched());
}

TEST(Blend, GivesTheKeyFrameWhatTruncationLeaves) {
  const struct {
    int frames, key, other, plainKey, plainOther;
  } cases[] = {{2, 129, 127, 128, 128}, {4, 67, 63, 64, 64}, {7, 40, 36, 40, 36}};
  // The weights of a pixel add up to 256. For 7 equal masks, 256 / 7 is cut to 36, and the key
  // frame gets 256 - 6 * 36 = 40. For 2 frames doGetGhostWeight() gives the other frame 127, one
  // below the exact half, so the key frame gets 129.
  for (const auto& c : cases) {
    Burst burst(std::vector(c.frames, flatFrame(16, 4, 9)));
    CMultiFusion engine;
    burst.alignIn(engine);
    ASSERT_EQ(engine.doGetGhost(), 0);
    ASSERT_EQ(engine.doGhostPostprocess(0), 0);
    ASSERT_EQ(engine.doGetGhostWeight(0), 0);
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
  // One mask value per pixel of the 8 by 2 frame. Against 255 for the key frame, a mask of 255
  // gives an even split, 150, and 128 goes 128 / 383 of the way from 100 to 200, which is 133.
  std::ranges::copy(Bytes{255, 0, 0, 255, 128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255},
                    engine.pGhost[1]);
  engine.doGetGhostWeight(0);
  const auto frameWith = [](Bytes chroma) {
    chroma.insert(chroma.begin(), {150, 100, 100, 150, 133, 100, 100, 100,  //
                                   100, 100, 100, 100, 100, 100, 150, 150});
    return chroma;
  };
  engine.fusionByWeight(&burst.output, 0);
  // Each chroma byte takes the weight of the pixel in its own column of the first row, so columns
  // 0, 3 and 4 change. The 255s in the second row leave the chroma alone.
  EXPECT_EQ(burst.fused.bytes, frameWith({150, 100, 100, 150, 133, 100, 100, 100}));
  engine.fusionByWeightThread(1, 0, &burst.output, 0);
  // Both bytes of a pair take the weight of the even column, so the pair at columns 2 and 3
  // ignores the 255 in column 3.
  EXPECT_EQ(burst.fused.bytes, frameWith({150, 150, 100, 100, 133, 133, 100, 100}));
}

TEST(Blend, AveragesInsideABorderOfTheKeyFrame) {
  // At a height of 72 the bands are 2 rows each, and those of workers 4 to 6 lie in the border.
  const int cases[][3] = {{80, 96, 32}, {80, 72, 14}, {64, 96, 0}, {80, 64, 0}};
  for (const auto& [width, height, rows] : cases) {
    Burst burst({flatFrame(width, height, 100), flatFrame(width, height, 103)});
    Frame expected = burst.frames[0];
    // The mean of 100 and 103 is 101.5, cut to 101. A width or height of 64 leaves nothing inside
    // a border of 32.
    paint(expected, {32, 32, width - 64, rows}, 101);
    CMultiFusion engine;
    burst.alignIn(engine);

    // The workers are expected to change the inner luma only, so the rest must hold the key frame
    // already.
    burst.fused.bytes = burst.frames[0].bytes;
    for (int i = 0; i < 8; ++i) engine.FusionSimpleThreadNeon(8, i, &burst.output);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.bytes));

    // The whole-frame form averages the chroma as well, where luma row 32 corresponds to chroma
    // row 16. It also supplies the border, which is why the output is cleared before the call.
    paint(expected, {32, height + 16, width - 64, rows / 2}, 101);
    std::ranges::fill(burst.fused.bytes, 0);
    const LogCapture log;
    EXPECT_EQ(engine.FusionSimple(&burst.output), 0);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.bytes));
    EXPECT_EQ(log.lines(), Lines{"6 [FusionSimple:1371]elapse time:#\n"});
  }
}

TEST(Blend, AveragesTwoPlaneFramesOnly) {
  // I420 chroma in planes of their own, so that AddressSanitizer sees a step past them.
  constexpr int kWidth = 80, kHeight = 96, kQuarter = kWidth * kHeight / 4;
  enum Output { kCleared, kWithThirdPlane, kI420 };
  const struct {
    const char* name;
    bool keyIsI420, otherIsI420;
    Output output;
  } cases[] = {{"two-plane frames", false, false, kCleared},
               {"an output with room for a third plane", false, false, kWithThirdPlane},
               {"an I420 key frame", true, false, kWithThirdPlane},
               {"another I420 frame", false, true, kCleared},
               {"an I420 output", false, false, kI420}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Burst burst({flatFrame(kWidth, kHeight, 100), flatFrame(kWidth, kHeight, 103)});
    // The alignment refuses I420 frames, so they are put in the kept list that it made.
    CMultiFusion engine;
    burst.alignIn(engine);
    Bytes chroma[2][2];
    for (const int k : {0, 1}) {
      if (!(k == 0 ? c.keyIsI420 : c.otherIsI420)) continue;
      // Both lists are changed, so that a refusal does not depend on which one is read.
      for (_tag_utils_IMAGEINFO* frame : {&engine.inputImg[k], &engine.alignImg[k]}) {
        frame->format = IMG_FMT_I420;
        for (const int plane : {1, 2}) {
          chroma[k][plane - 1] = Bytes(kQuarter, frame->plane[0][0]);
          frame->plane[plane] = chroma[k][plane - 1].data();
        }
      }
    }
    Bytes u(kQuarter, 7), v(kQuarter, 7);
    if (c.output != kCleared) burst.output.plane[2] = v.data();
    if (c.output == kWithThirdPlane) burst.output.format = IMG_FMT_NV21;
    if (c.output == kI420) burst.output.plane[1] = u.data();
    // Taken before the calls, to show that a refusal leaves the header and the pixels as they
    // were.
    const _tag_utils_IMAGEINFO output = burst.output;
    const Bytes fused = burst.fused.bytes;

    const bool taken = !c.keyIsI420 && !c.otherIsI420 && c.output != kI420;
    // The weighted blend takes the chroma in pairs too.
    if (!taken) {
      EXPECT_EQ(engine.fusionByWeightThreadNeon(1, 0, &burst.output, 0), 1);
    }
    EXPECT_EQ(engine.FusionSimpleThread(1, 0, &burst.output), taken ? 0 : 1);
    // Undoes the first call, so that the second is judged on its own output.
    burst.fused.bytes = fused;
    EXPECT_EQ(engine.FusionSimple(&burst.output), taken ? 0 : 1);
    // The third plane keeps its 7s in all cases, also where the blend succeeds.
    EXPECT_EQ(v, Bytes(kQuarter, 7));
    if (taken) {
      Frame expected = burst.frames[0];
      paint(expected, {32, 32, kWidth - 64, kHeight - 64}, 101);
      paint(expected, {32, kHeight + 16, kWidth - 64, kHeight / 2 - 32}, 101);
      EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.bytes));
      EXPECT_EQ(burst.output.format, IMG_FMT_NV21);
      continue;
    }
    EXPECT_TRUE(sameBytes(burst.fused.bytes, fused));
    EXPECT_EQ(std::tuple(burst.output.format, burst.output.width, burst.output.pitch[0]),
              std::tuple(output.format, output.width, output.pitch[0]));
    EXPECT_EQ(u, Bytes(kQuarter, 7));
  }
}

}  // namespace
}  // namespace zev::test
