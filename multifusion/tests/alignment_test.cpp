/*
 * Checks how frames are aligned to a key frame, from the global motion search through the search
 * on integral images to the block grid and the dropping of poorly matched frames. Shifted copies
 * of a known frame give the expected offsets, and modelBlock() recomputes block results in 64-bit
 * arithmetic. Result records start out filled with 9, so that a field a function leaves alone is
 * visible. The integral images come from integralOf(), whose missing border of zeros decides which
 * pixels a block covers.
 */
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
  // Groups 0 to 3 read the first window row and groups 4 to 7 the row ten further down, taking one
  // pixel in four. For group 5 and i = 2 the sample is 8 * 5 + 7 - 2 = 45 and the pixel is 1500 +
  // 32 + 8 = 1540.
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
  // Checked on each call: the return value and the match flag agree, so the callers need to
  // compare only one of them.
  EXPECT_EQ(result, static_cast<int>(match));
  return {motion.dx, motion.dy, motion.reserved, result};
}

TEST(GlobalMotion, ReportsHowTheSearchEnded) {
  const Frame key = scene::photograph(640, 480), moved = scene::shaken(key, 7, -3);
  forEachFault([&](const Fault&) {
    EXPECT_EQ(estimate(key, moved, 80, 80, 3), (std::array{7, -3, 0, 1}));
  });
  // A shift of 18 lies past the reach of 16: the offset stops at the limit, no match is reported,
  // and reserved keeps its 9.
  EXPECT_EQ(estimate(key, scene::shaken(key, 0, 18), 16, 16, 3), (std::array{0, 16, 9, 0}));
  EXPECT_EQ(estimate(key, moved, 300, 80, 3), (std::array{0, 0, 0, 0}));
  EXPECT_EQ(estimate(key, moved, -1, 80, 3), (std::array{0, 0, 0, 0}));

  const Frame grey = flatFrame(96, 42, 100);
  // A uniform difference of 10 grey levels still counts as a match, and 11 does not.
  EXPECT_EQ(estimate(grey, flatFrame(96, 42, 110), 16, 16, 1), (std::array{0, 0, 0, 1}));
  EXPECT_EQ(estimate(grey, flatFrame(96, 42, 111), 16, 16, 1), (std::array{0, 0, 0, 0}));
  // On this large frame, with the greatest possible difference, nothing is written: the three 9s
  // remain while the flag is 0.
  EXPECT_EQ(estimate(flatFrame(2048, 1400, 0), flatFrame(2048, 1400, 255), 16, 16, 1),
            (std::array{9, 9, 9, 0}));
}

TEST(GlobalMotion, PrefersLeftAmongEqualCandidatesAndPrintsItsTrace) {
  Frame key(128, 64), frame(128, 64);
  // Paints vertical stripes four pixels wide, with the two frames in opposite phase. Shifts of -4
  // and 4 therefore match equally well, as do 12 and 20 either way, and a vertical shift changes
  // nothing.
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
  // The offset is written for both shifts, with the opposite sign to the one that estimate()
  // finds; only the verdict changes between 5 and 6.
  for (const int shift : {5, 6}) {
    int dx = 0, dy = 0, unused = 0;
    EXPECT_EQ(
        alignTwoImgV2(key.luma(), scene::shaken(key, shift, 1).luma(), 640, 480, dx, dy, unused),
        shift <= 5);
    EXPECT_EQ(std::pair(dx, dy), std::pair(-shift, -1));
  }
  CMultiFusion engine;
  // With the flag at 1 an offset of 31 is kept, with 0 one of 15, and with 2 not even a zero
  // offset. INT_MIN is tried because its absolute value does not fit an int.
  const int rules[][4] = {{1, 31, -31, 1}, {1, 32, 0, 0}, {0, 15, -15, 1},
                          {0, 0, -16, 0},  {2, 0, 0, 0},  {1, INT_MIN, 0, 0}};
  for (const auto& [match, dx, dy, kept] : rules) EXPECT_EQ(engine.isAlign(match, dx, dy), kept);
}

/// OpenCV's integral image without its border of zeros.
std::vector<int> integralOf(Frame frame) {
  cv::Mat sums;
  cv::integral(cv::Mat(frame.height, frame.width, CV_8UC1, frame.luma()), sums);
  // cv::integral() puts a row and a column of zeros first. Without them, entry (x, y) is the sum
  // of the pixels up to and including column x and row y, so a block between entries x and x + 32
  // covers the columns x + 1 to x + 32.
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
  // At radius 4 the offset sits on the edge of the search and is still found. Radius 0, and radius
  // 25, whose two margins would need 50 of the 48 rows, both give minus the image size and a fixed
  // large difference.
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
  // A block has 32 * 32 = 1024 pixels, so 4 grey levels give a difference of 4096, within the
  // limit of 5000. All candidates tie, and the first one, up and to the left, wins.
  EXPECT_EQ(align(flatFrame(42, 42, 104), flat, 41, 5), std::tuple(0, -5, -5, 1, 255));
  // Five levels give 5120, over the limit: the offset is still reported, but weight and validity
  // are 0. Of radius 9, only the offsets from -5 on fit.
  EXPECT_EQ(align(flatFrame(42, 42, 105), flat, 42, 9), std::tuple(1, -5, -5, 0, 0));
  EXPECT_EQ(align(flat, flat, 42, -1), std::tuple(1, 0, 0, 0, 0));
}

/// One block as the search should find it, from entries that the test reads itself.
SBlockAlignParam modelBlock(const std::vector<int>& frame, const std::vector<int>& key, int pitch,
                            int height, int64_t x, int64_t y, int64_t width, int64_t rows,
                            int radius) {
  // The far edge needs an entry of its own, so left + width must be below the pitch, not equal to
  // it. Testing both ends covers negative sizes too.
  const auto inside = [&](int64_t left, int64_t top) {
    const auto within = [](int64_t position, int size) { return position >= 0 && position < size; };
    return within(left, pitch) && within(left + width, pitch) && within(top, height) &&
           within(top + rows, height);
  };
  const auto sum = [&](const std::vector<int>& sums, int64_t left, int64_t top) {
    const auto at = [&](int64_t column, int64_t row) {
      return int64_t{sums[row * pitch + column]};
    };
    return at(left + width, top + rows) + at(left, top) - at(left, top + rows) -
           at(left + width, top);
  };
  SBlockAlignParam best{};
  if (radius < 0 || !inside(x, y)) return best;
  const int64_t blockSum = sum(frame, x, y);
  int64_t bestDifference = 1000000;
  // Without the cap, a radius of INT_MAX would make dy <= reach true for any int, and the loop
  // could not end.
  const int reach = std::min(radius, pitch + height);  // No candidate further off fits.
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (!inside(x + dx, y + dy)) continue;
      const int64_t difference = std::abs(blockSum - sum(key, x + dx, y + dy));
      // Strictly less, so that the first of equal candidates in row order is kept. A block whose
      // candidates all differ by 1000000 or more keeps the zero offset.
      if (difference < bestDifference) best = {dx, dy, 0, 0}, bestDifference = difference;
    }
  }
  if (bestDifference <= 5000) best = {best.dx, best.dy, 1.0, 255};
  return best;
}

TEST(BlockAlignment, ReadsNothingOutsideTheImageWhateverTheGrid) {
  // The integral images hold 64 rows, so that a search that strays below a shorter height finds
  // rows that match.
  const Frame key = randomFrame(64, 64), frame = scene::shaken(key, -2, 1);
  const auto keySums = integralOf(key), sums = integralOf(frame);
  // In the first case the last block ends at 5 + 3 * 16 = 53, or 58 at the full radius, below 64.
  // A fourth row would end at 69, so its blocks are unmatched.
  const struct {
    const char* name;
    int height, blockWidth, blockHeight, blocksPerRow, blockRows, x, y, radius;
  } cases[] = {
      {"a grid inside", 64, 16, 16, 3, 3, 5, 5, 5},
      {"the true height, and a grid past it", 64, 16, 16, 3, 4, 5, 5, 5},
      {"a grid past a shorter height", 40, 16, 16, 2, 3, 5, 8, 5},
      {"a grid centred across the pitch, past a shorter height", 40, 16, 16, 3, 1, 8, 44, 5},
      {"no rows at all", 0, 16, 16, 2, 2, 5, 5, 5},
      {"a negative height", -9, 16, 16, 2, 2, 5, 5, 5},
      {"a grid past the pitch", 64, 16, 16, 4, 1, 5, 5, 5},
      {"a first corner before the image", 64, 16, 16, 2, 2, -3, -20, 5},
      {"blocks larger than the image", 64, 100, 70, 2, 2, 0, 0, 5},
      {"blocks of negative size", 64, -8, -6, 3, 2, 30, 30, 5},
      {"corners that overflow", 64, INT_MAX, INT_MAX, 3, 3, INT_MAX, INT_MIN, 5},
      {"the widest radius", 40, 16, 16, 3, 2, 5, 5, INT_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = c.blocksPerRow * c.blockRows;
    std::vector<SBlockAlignParam> results(count, SBlockAlignParam{9, 9, 9, 9});
    const int unmatched =
        imageBlockAlign(sums.data(), keySums.data(), 64, c.height, c.blockWidth, c.blockHeight,
                        c.blocksPerRow, c.blockRows, c.x, c.y, results.data(), c.radius);
    int expectedUnmatched = 0;
    for (int i = 0; i < count; ++i) {
      // Widened before multiplying, because the INT_MAX sizes and corners would overflow an int.
      const int64_t x = c.x + int64_t{i % c.blocksPerRow} * c.blockWidth;
      const int64_t y = c.y + int64_t{i / c.blocksPerRow} * c.blockHeight;
      const SBlockAlignParam expected =
          modelBlock(sums, keySums, 64, c.height, x, y, c.blockWidth, c.blockHeight, c.radius);
      expectedUnmatched += expected.sValid == 0;
      EXPECT_EQ(std::tuple(results[i].dx, results[i].dy, results[i].fWeight, results[i].sValid),
                std::tuple(expected.dx, expected.dy, expected.fWeight, expected.sValid))
          << "block " << i;
    }
    EXPECT_EQ(unmatched, expectedUnmatched);
  }
}

/// The first block whose records differ, or -1.
int firstDifference(const std::vector<SBlockAlignParam>& found,
                    const std::vector<SBlockAlignParam>& expected) {
  const auto fields = [](const SBlockAlignParam& block) {
    return std::tuple(block.dx, block.dy, block.fWeight, block.sValid);
  };
  for (size_t i = 0; i < found.size(); ++i) {
    if (fields(found[i]) != fields(expected[i])) return static_cast<int>(i);
  }
  return -1;
}

TEST(BlockAlignment, NeedsNoHeightForTheEnginesGrid) {
  // The engine passes the height, but hosts may pass anything. The integral images hold more rows
  // than the frames, so that a search past their last row would find the moved rows and differ.
  const struct {
    int width, height;
  } sizes[] = {{1920, 1080}, {138, 106}, {97, 81}};  // The middle one's margins are the radius.
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    CMultiFusion engine;
    ASSERT_EQ(engine.Init(size.width, size.height, 2, 0), 0);
    const int columns = engine.iBlockNumX, rows = engine.iBlockNumY;
    if (size.width == 1920) {
      // The grid ends at 16 + 59 * 32 = 1904 and 12 + 33 * 32 = 1068, which leaves more than the
      // radius of 5 before the last entries, 1919 and 1079.
      EXPECT_EQ(std::tuple(columns, rows, engine.iBlockStartX, engine.iBlockStartY),
                std::tuple(59, 33, 16, 12));
    }
    const Frame key = randomFrame(size.width, size.height + 8 + size.height % 2);
    const Frame moved = [&] {  // At offset (-1, 5), but for a dark patch.
      Frame frame = scene::shaken(key, 1, -5);
      paint(frame, {size.width / 3, size.height / 3, 40, 40}, 0);
      return frame;
    }();
    const auto keySums = integralOf(key);
    for (const Frame* frame : {&key, &moved}) {
      const auto sums = integralOf(*frame);
      std::vector<SBlockAlignParam> expected(columns * rows);
      int expectedUnmatched = 0;
      for (int i = 0; i < columns * rows; ++i) {
        expected[i] = modelBlock(sums, keySums, size.width, size.height,
                                 engine.iBlockStartX + i % columns * 32,
                                 engine.iBlockStartY + i / columns * 32, 32, 32, 5);
        expectedUnmatched += expected[i].sValid == 0;
      }
      EXPECT_EQ(expectedUnmatched == 0, frame == &key);
      for (const int height : {0, 1, 500, 1066, size.height, INT_MAX, -1, INT_MIN}) {
        std::vector<SBlockAlignParam> results(columns * rows, SBlockAlignParam{9, 9, 9, 9});
        EXPECT_EQ(
            imageBlockAlign(sums.data(), keySums.data(), size.width, height, 32, 32, columns, rows,
                            engine.iBlockStartX, engine.iBlockStartY, results.data(), 5),
            expectedUnmatched)
            << height;
        EXPECT_EQ(firstDifference(results, expected), -1) << height;
      }
    }
  }
}

TEST(BlockAlignment, DropsFramesByTheKeyFramesAllowance) {
  // At this size the allowance is 16 blocks. Frame 1 has 19 unmatched and frame 2 has 16.
  std::vector<Frame> shots(3, flatFrame(1920, 1080, 100));
  // The blocks start at entry (16, 12), so their pixels start at (17, 13). Ten grey levels over
  // 1024 pixels differ by 10240, past the matching limit of 5000, so that 19 and 16 whole blocks
  // are lost.
  paint(shots[1], {17, 13, 19 * 32, 32}, 110);
  paint(shots[2], {17, 13, 16 * 32, 32}, 110);
  // At 5000 both frames are kept. At 4999 the one with 19 is dropped and the one with 16 just
  // passes. At 2 to the power of 32 only the key frame is left, which makes the result 4.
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
    // The list closes up: slot 1 now refers to the third shot's own pixels.
    EXPECT_EQ(engine.alignImg[1].plane[0], burst.frames[2].luma());
    EXPECT_EQ(
        log.lines(),
        (Lines{"6 [imageAlignBlock:1415]elapse time:#\n", "6 [imageAlignBlock:1439]elapse time:#\n",
               "6 i=1 unalign_nu = 19 iAlign=0\n", "6 i=2 unalign_nu = 16 iAlign=1\n"}));
  }
}

}  // namespace
}  // namespace zev::test
