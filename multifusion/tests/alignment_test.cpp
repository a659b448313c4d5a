#include "zev/alignment.h"

#include <gtest/gtest.h>

#include <climits>
#include <opencv2/imgproc.hpp>

#include "multifusion/tests/burst.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/simd.h"
#include "zev/global_motion.h"

namespace zev::test {
namespace {

using scene::Frame;

TEST(GlobalMotion, SizesItsSearchByTheFrame) {
  const struct {
    int width, height, level, cx, cy;
  } cases[] = {{4000, 3000, 5, 240, 240}, {1920, 1080, 5, 240, 160}, {1400, 1080, 4, 160, 160},
               {1280, 720, 4, 160, 80},   {480, 640, 3, 80, 80},     {400, 400, 2, 40, 40},
               {200, 2000, 1, 24, 240},   {96, 42, 1, 16, 16}};
  for (const auto& c : cases) {
    int level = 0, cx = 0, cy = 0;
    AnalyzeHWV2(c.width, c.height, cx, cy, level);
    EXPECT_EQ(std::tie(level, cx, cy), std::tie(c.level, c.cx, c.cy)) << c.width;
  }
}

TEST(GlobalMotion, ReadsItsSamplesInReversedGroups) {
  constexpr int kPitch = 150;
  const Bytes samples = randomBytes(2 * 2 * 16, 1), window = randomBytes(10 * kPitch + 128, 2);
  unsigned expected = 0;
  for (int group = 0; group < 8; ++group) {
    for (int i = 0; i < 8; ++i) {
      const int pixel = window[group / 4 * 10 * kPitch + group % 4 * 32 + 4 * i];
      expected += std::abs(samples[8 * group + 7 - i] - pixel);
    }
  }
  forEachSimdTarget([&] {
    EXPECT_EQ(GetGlobalSADAlignF0_d(&samples[0], &window[0], 140, 29, 10 * kPitch - 128), expected);
  });
}

/// dx, dy, reserved and the match flag, from a record that starts as all 9.
std::array<int, 4> estimate(const Frame& key, const Frame& frame, int cx, int cy, int level) {
  SGlobalMotion motion{9, 9, 9};
  unsigned match = 9;
  const int result = GlobalMotionEstimation_d(&motion, key.width, key.height, 0, cx, cy, level,
                                              &match, key.luma(), frame.luma());
  EXPECT_EQ(result, static_cast<int>(match));
  return {motion.dx, motion.dy, motion.reserved, result};
}

TEST(GlobalMotion, ReportsHowTheSearchEnded) {
  const Frame key = scene::photograph(640, 480), moved = scene::shaken(key, 7, -3);
  forEachFault([&](const Fault&) {
    EXPECT_EQ(estimate(key, moved, 80, 80, 3), (std::array{7, -3, 0, 1}));
  });
  EXPECT_EQ(estimate(key, scene::shaken(key, 0, 18), 16, 16, 3), (std::array{0, 16, 9, 0}));
  EXPECT_EQ(estimate(key, moved, 300, 80, 3), (std::array{0, 0, 0, 0}));
  EXPECT_EQ(estimate(key, moved, -1, 80, 3), (std::array{0, 0, 0, 0}));

  const Frame grey = flatFrame(96, 42, 100);
  EXPECT_EQ(estimate(grey, flatFrame(96, 42, 110), 16, 16, 1), (std::array{0, 0, 0, 1}));
  EXPECT_EQ(estimate(grey, flatFrame(96, 42, 111), 16, 16, 1), (std::array{0, 0, 0, 0}));
  EXPECT_EQ(estimate(flatFrame(2048, 1400, 0), flatFrame(2048, 1400, 255), 16, 16, 1),
            (std::array{9, 9, 9, 0}));
}

TEST(GlobalMotion, PrefersLeftAmongEqualCandidatesAndPrintsItsTrace) {
  Frame key(128, 64), frame(128, 64);
  for (size_t i = 0; i < key.area(); ++i) (i % 8 < 4 ? key : frame).luma()[i] = 200;
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "0 pre addr=0x%p --------------------\n1 pre addr=0x%p --------------------\n",
                static_cast<void*>(frame.luma()), static_cast<void*>(frame.luma() + 16 * 128 + 24));
  std::array<int, 4> found{};
  EXPECT_EQ(printedBy([&] { found = estimate(key, frame, 24, 16, 1); }), expected);
  EXPECT_EQ(found, (std::array{-4, 0, 0, 1}));
}

TEST(GlobalAlignment, TrustsSmallShiftsOnly) {
  const Frame key = scene::photograph(640, 480);
  for (const int shift : {5, 6}) {
    int dx = 0, dy = 0, unused = 0;
    EXPECT_EQ(
        alignTwoImgV2(key.luma(), scene::shaken(key, shift, 1).luma(), 640, 480, dx, dy, unused),
        shift <= 5);
    EXPECT_EQ(std::pair(dx, dy), std::pair(-shift, -1));
  }
  CMultiFusion engine;
  const int rules[][4] = {{1, 31, -31, 1}, {1, 32, 0, 0}, {0, 15, -15, 1},
                          {0, 0, -16, 0},  {2, 0, 0, 0},  {1, INT_MIN, 0, 0}};
  for (const auto& [match, dx, dy, kept] : rules) EXPECT_EQ(engine.isAlign(match, dx, dy), kept);
}

/// OpenCV's integral image without its border of zeros.
std::vector<int> integralOf(Frame frame) {
  cv::Mat sums;
  cv::integral(cv::Mat(frame.height, frame.width, CV_8UC1, frame.luma()), sums);
  const cv::Mat inner = sums({1, 1, frame.width, frame.height});
  return {inner.begin<int>(), inner.end<int>()};
}

Frame randomFrame(int width, int height) {
  Frame frame(width, height);
  frame.bytes = randomBytes(frame.bytes.size(), 3);
  return frame;
}

TEST(GlobalAlignment, FindsAShiftFromIntegralImages) {
  const Frame key = randomFrame(64, 48);
  const auto keySums = integralOf(key), sums = integralOf(scene::shaken(key, 2, -4));
  const int cases[][4] = {{4, -2, 4, 0}, {0, -64, -48, 268435455}, {25, -64, -48, 268435455}};
  for (const auto& [radius, x, y, difference] : cases) {
    int dx = 0, dy = 0, best = 0;
    alignTwoImg(keySums.data(), sums.data(), 64, 48, radius, dx, dy, best);
    EXPECT_EQ(std::tie(dx, dy, best), std::tie(x, y, difference));
  }
}

TEST(BlockAlignment, SearchesInsideTheImageOnly) {
  // The margins are exactly the radius, so the candidates at +5 would lie outside.
  const Frame key = randomFrame(42, 42), flat = flatFrame(42, 42, 100);
  const auto align = [](const Frame& frame, const Frame& keyFrame, int height, int radius) {
    SBlockAlignParam block{9, 9, 9, 9};
    const int unmatched = imageBlockAlign(integralOf(frame).data(), integralOf(keyFrame).data(), 42,
                                          height, 32, 32, 1, 1, 5, 5, &block, radius);
    return std::tuple(unmatched, block.dx, block.dy, block.fWeight, block.sValid);
  };
  EXPECT_EQ(align(scene::shaken(key, -4, 3), key, 42, 5), std::tuple(0, 4, -3, 1, 255));
  EXPECT_EQ(align(flatFrame(42, 42, 104), flat, 0, 5), std::tuple(0, -5, -5, 1, 255));
  EXPECT_EQ(align(flatFrame(42, 42, 105), flat, 42, 9), std::tuple(1, -5, -5, 0, 0));
  EXPECT_EQ(align(flat, flat, 42, -1), std::tuple(1, 0, 0, 0, 0));
}

TEST(BlockAlignment, DropsFramesByTheKeyFramesAllowance) {
  // At this size the allowance is 16 blocks. Frame 1 has 19 unmatched and frame 2 has 16.
  std::vector<Frame> shots(3, flatFrame(1920, 1080, 100));
  paint(shots[1], {17, 13, 19 * 32, 32}, 110);
  paint(shots[2], {17, 13, 16 * 32, 32}, 110);
  const struct {
    int64_t aux0;
    int kept;
  } cases[] = {{5000, 3}, {4999, 2}, {int64_t{1} << 32, 1}};
  for (const auto& c : cases) {
    Burst burst(shots);
    burst.inputs[0].aux0 = c.aux0;
    CMultiFusion engine;
    burst.alignIn(engine);
    const LogCapture log;
    EXPECT_EQ(engine.imageAlignBlock(), c.kept > 1 ? 0 : 4);
    ASSERT_EQ(engine.iAlignNum, c.kept);
    if (c.kept != 2) continue;
    EXPECT_EQ(engine.alignImg[1].plane[0], burst.frames[2].luma());
    EXPECT_EQ(
        log.lines(),
        (Lines{"6 [imageAlignBlock:1415]elapse time:#\n", "6 [imageAlignBlock:1439]elapse time:#\n",
               "6 i=1 unalign_nu = 19 iAlign=0\n", "6 i=2 unalign_nu = 16 iAlign=1\n"}));
  }
}

}  // namespace
}  // namespace zev::test
