/*
 * Takes ghost masks through their stages: a frame is compared with the key frame on a coarse grid,
 * the grid is cleaned, and the result is stretched to the size of the picture. A 0 marks a ghost
 * and a 255 a still spot. Grid and finished mask share one buffer, so detection has to come before
 * the clean-up and the buffer needs room for the larger of the two. The stages are tried as free
 * functions, as steps of the engine, in bands, in whole runs and under injected faults.
 */
#include "zev/ghost_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>

#include "multifusion/src/fusion/engine.h"
#include "multifusion/tests/burst.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "zev/multi_fusion.h"

namespace zev::test {
namespace {

TEST(GhostMask, SizesItsGrid) {
  // A side is divided by the scale, the remainder dropped, then rounded up to a multiple of 16 and
  // held to at least 256: 4000 / 8 = 500 gives 512, 3076 / 8 = 384 stays, and 1080 / 8 = 135 gives
  // 256. A scale of 0 gives the least grid. INT_MAX cannot be rounded up without overflow, so it
  // gives the largest multiple of 16 in an int.
  const int cases[][5] = {{4000, 3000, 8, 512, 384},
                          {4096, 3076, 8, 512, 384},
                          {1920, 1080, 8, 256, 256},
                          {1000, 1000, 0, 256, 256},
                          {INT_MAX, 2147483600, 1, 2147483632, 2147483600}};
  for (const auto& [width, height, scale, gridWidth, gridHeight] : cases) {
    int columns = 0, rows = 0;
    getScaleAndAlignSize(width, height, scale, columns, rows);
    EXPECT_EQ(std::tie(columns, rows), std::tie(gridWidth, gridHeight));
  }
}

TEST(GhostMask, ADifferenceOfTheThresholdIsAGhost) {
  // 513 pixels give 257 samples, one more than the grid holds.
  const Bytes key(513 * 513, 100);
  Bytes mask(256 * 256);
  // Against the key's 100, level 109 differs by 9 and leaves 255, while 110 differs by exactly the
  // threshold of 10 and gives 0. The mask has no byte beyond its 256 x 256 cells, so the 257th
  // sample of a row or column must be dropped.
  for (const uint8_t level : {109, 110}) {
    const Bytes frame(key.size(), level);
    EXPECT_EQ(detectGhost(key.data(), frame.data(), mask.data(), 513, 513, 2, 10), 0);
    EXPECT_TRUE(sameBytes(mask, Bytes(mask.size(), level < 110 ? 255 : 0)));
  }
  EXPECT_EQ(detectGhost(key.data(), key.data(), mask.data(), 513, 513, 0, 10), 1);
}

TEST(GhostMask, RefusesNullPlanesAndWritesNothing) {
  // A 7 is neither the 0 nor the 255 that detection writes, so a stray write shows.
  const Bytes key(64 * 64, 100), untouched(256 * 256, 7);
  Bytes mask = untouched;
  const std::pair<const uint8_t*, const uint8_t*> planes[] = {{nullptr, key.data()},
                                                              {key.data(), nullptr}};
  for (const auto& [first, second] : planes) {
    EXPECT_EQ(detectGhost(first, second, mask.data(), 64, 64, 8, 10), 1);
  }
  EXPECT_EQ(detectGhost(key.data(), key.data(), nullptr, 64, 64, 8, 10), 1);
  ghostPostProcess(256, 256, nullptr, 64, 64, mask.data());
  ghostPostProcess(256, 256, untouched.data(), 64, 64, nullptr);
  EXPECT_EQ(mask, untouched);
}

/// Each row of `mask` from `top` to `bottom` (excluded) and its column `x`, at pixel (x, row).
Bytes columnOf(const Bytes& mask, int width, int x, int top, int bottom) {
  Bytes column;
  for (int y = top; y < bottom; ++y) column.push_back(mask[static_cast<size_t>(y) * width + x]);
  return column;
}

TEST(GhostMask, StretchesTheWholeGridOfAnyScale) {
  // At a scale of 4 the grid of 1024 pixels is 256 cells, as large as that of the engine's 8.
  scene::Frame key = flatFrame(1024, 1024, 100), moved = key;
  // The patch covers cells 175 to 224 of the 256. At a scale of 8 the samples would fill just 128
  // cells a side, so a stretch that assumed that scale would leave this ghost out.
  paint(moved, {700, 700, 200, 200}, 180);
  Bytes mask(1024 * 1024);
  ASSERT_EQ(detectGhost(key.luma(), moved.luma(), mask.data(), 1024, 1024, 4, 10), 0);
  ghostPostProcess(256, 256, mask.data(), 1024, 1024, mask.data());
  EXPECT_EQ(columnOf(mask, 1024, 800, 760, 840), Bytes(80, 0));
  EXPECT_EQ(columnOf(mask, 1024, 200, 0, 1024), Bytes(1024, 255));

  // The engine finds the same ghost when a host has it look at that scale.
  CMultiFusion engine;
  ASSERT_EQ(engine.Init(1024, 1024, 2, 0), 0);
  engine.iAlignNum = 2;
  engine.alignImg[0] = key.describe();
  engine.alignImg[1] = moved.describe();
  engine.iGhostScale = 4;
  ASSERT_EQ(engine.doGetGhostThread(1, 0), 0);
  ASSERT_EQ(engine.doGhostPostprocessThread(1, 0, 0), 0);
  EXPECT_TRUE(sameBytes(Bytes(engine.pGhost[1], engine.pGhost[1] + mask.size()), mask));
}

TEST(GhostMask, RefusesAGridThatNoLongerFitsTheMasks) {
  // Two masks of 4000 x 20 pixels, each of which holds a grid of 512 x 256 cells.
  struct Case {
    const char* name;
    std::function<void(CMultiFusion&)> change;
    int detection, cleanUp;
  };
  // Detection derives its grid from iGhostScale: a scale of 1 asks for 4000 x 256 cells where a
  // mask holds 512 x 256, so it refuses, while the clean-up still finds its old iSmallW and
  // iSmallH in order. The last three changes work the other way round, as 1024 x 256 or 512 x 512
  // cells are twice the room. A scale of 0 stops both.
  const Case cases[] = {{"scale 1", [](CMultiFusion& e) { e.iGhostScale = 1; }, 1, 0},
                        {"scale 0", [](CMultiFusion& e) { e.iGhostScale = 0; }, 1, 1},
                        {"wider grid", [](CMultiFusion& e) { e.iSmallW = 1024; }, 0, 1},
                        {"taller grid", [](CMultiFusion& e) { e.iSmallH = 512; }, 0, 1},
                        {"no grid", [](CMultiFusion& e) { e.iSmallH = 0; }, 0, 1}};
  scene::Frame key = flatFrame(4000, 20, 100), other = flatFrame(4000, 20, 150);
  const size_t masksSize = 2 * 512 * 256;
  const Bytes untouched(masksSize, 7);
  for (const auto& [name, change, detection, cleanUp] : cases) {
    SCOPED_TRACE(name);
    CMultiFusion engine;
    ASSERT_EQ(engine.Init(4000, 20, 2, 0), 0);
    engine.iAlignNum = 2;
    engine.alignImg[0] = key.describe();
    engine.alignImg[1] = other.describe();
    change(engine);
    const auto masks = [&] { return Bytes(engine.pGhost[0], engine.pGhost[0] + masksSize); };
    for (const bool wholeStep : {false, true}) {
      std::fill_n(engine.pGhost[0], masksSize, 7);
      EXPECT_EQ(wholeStep ? engine.doGetGhost() : engine.doGetGhostThread(1, 0), detection);
      if (detection != 0) {
        EXPECT_TRUE(sameBytes(masks(), untouched));
      }
      // An accepted detection has just written into the masks, so they are filled anew before the
      // clean-up is judged.
      std::fill_n(engine.pGhost[0], masksSize, 7);
      EXPECT_EQ(wholeStep ? engine.doGhostPostprocess(0) : engine.doGhostPostprocessThread(1, 0, 0),
                cleanUp);
      if (cleanUp != 0) {
        EXPECT_TRUE(sameBytes(masks(), untouched));
      }
    }
  }

  // The one pass keeps its grids apart from the masks, in rooms of the grid's size; process()
  // runs the steps above.
  for (const bool onePass : {false, true}) {
    for (const bool changed : {false, true}) {
      for (const auto& [name, change, detection, cleanUp] : cases) {
        SCOPED_TRACE(testing::Message()
                     << (onePass ? "one pass, " : "process, ") << name << ", " << changed);
        CMultiFusion engine;
        ASSERT_EQ(engine.Init(4000, 20, 2, 0), 0);
        _tag_utils_IMAGEINFO frames[] = {key.describe(), key.describe()};
        for (_tag_utils_IMAGEINFO& frame : frames) ASSERT_EQ(engine.setInputImage(&frame), 0);
        if (changed) change(engine);
        scene::Frame fused = flatFrame(4000, 20, 7);
        _tag_utils_IMAGEINFO output = fused.describe();
        const std::vector<uint8_t> before = fused.bytes;
        // A whole run needs both steps, so a change that stops either one stops the run and the
        // output keeps its 7s. The unchanged runs are the control: they must succeed and write
        // over them.
        EXPECT_EQ(onePass ? fusion::OnePass::process(engine, &output) : engine.process(&output),
                  changed ? 1 : 0);
        EXPECT_EQ(fused.bytes == before, changed);
      }
    }
  }
}

TEST(GhostMask, DropsSpecksAndWidensGhosts) {
  // At this size the blur is a single cell and nothing is resized.
  scene::Frame raw = flatFrame(32, 32, 255), expected = raw;
  // A ghost of 5 cells a side is dropped as a speck. One of 6 stays and gains 2 cells at each
  // edge, so it starts at 16 - 2 = 14 and measures 6 + 4 = 10.
  paint(raw, {2, 2, 5, 5}, 0);
  paint(raw, {16, 16, 6, 6}, 0);
  paint(expected, {14, 14, 10, 10}, 0);
  ghostPostProcess(32, 32, raw.luma(), 32, 32, raw.luma());
  EXPECT_TRUE(sameBytes(raw.bytes, expected.bytes));
}

/// Ghosts from specks to large blobs on a still background, in the grid of each kept frame.
void paintRawGrids(CMultiFusion& engine, std::mt19937& random) {
  const int gridWidth = engine.iSmallW, gridHeight = engine.iSmallH;
  for (int k = 1; k < engine.iAlignNum; ++k) {
    std::fill_n(engine.pGhost[k], static_cast<size_t>(gridWidth) * gridHeight, 255);
    for (int blob = static_cast<int>(random() % 40); blob > 0; --blob) {
      const int side = 1 + static_cast<int>(random() % 40);
      const int x = static_cast<int>(random() % gridWidth),
                y = static_cast<int>(random() % gridHeight);
      // A blob may start near the right or bottom edge, so both its rows and its width are cut to
      // the grid.
      for (int row = y; row < std::min(y + side, gridHeight); ++row) {
        std::fill_n(engine.pGhost[k] + row * gridWidth + x, std::min(side, gridWidth - x), 0);
      }
    }
  }
}

Bytes masksOf(const CMultiFusion& engine) {
  Bytes masks;
  const size_t area = static_cast<size_t>(engine.iWidth) * engine.iHeight;
  for (int k = 1; k < engine.iAlignNum; ++k) {
    masks.insert(masks.end(), engine.pGhost[k], engine.pGhost[k] + area);
  }
  return masks;
}

TEST(GhostMask, CleansInBandsAsInWholeMasks) {
  std::mt19937 random(11);
  for (int round = 0; round < 16; ++round) {
    const int width = 1 + static_cast<int>(random() % 2400);
    const int height = 1 + static_cast<int>(random() % 1600),
              frames = 2 + static_cast<int>(random() % 6);
    SCOPED_TRACE(testing::Message() << width << "x" << height << ", " << frames << " frames");
    CMultiFusion banded, whole;
    for (CMultiFusion* engine : {&banded, &whole}) {
      ASSERT_EQ(engine->Init(width, height, frames, 0), 0);
      engine->iAlignNum = frames;
    }
    banded.iJobNum = 1 + static_cast<int>(random() % 9);
    paintRawGrids(banded, random);
    for (int k = 1; k < frames; ++k) {
      // The copy is measured by the grid, not by the picture, since a tiny frame still has a grid
      // of at least 256 x 256 cells. The masks are compared over the picture's area once both
      // engines are done.
      std::copy_n(banded.pGhost[k], static_cast<size_t>(banded.iSmallW) * banded.iSmallH,
                  whole.pGhost[k]);
    }

    ASSERT_EQ(banded.doGhostPostprocess(0), 0);
    ASSERT_EQ(whole.doGhostPostprocessThread(1, 0, 0), 0);
    EXPECT_TRUE(sameBytes(masksOf(banded), masksOf(whole)));
  }
}

TEST(GhostMask, CleansEveryMaskOrNone) {
  CMultiFusion engine;
  ASSERT_EQ(engine.Init(640, 480, 4, 0), 0);
  engine.iAlignNum = 4;
  std::mt19937 random(5);
  paintRawGrids(engine, random);
  const Bytes raw = masksOf(engine);
  ASSERT_EQ(engine.doGhostPostprocess(0), 0);
  const Bytes clean = masksOf(engine);
  forEachFault([&](const Fault& fault) {
    // A successful run replaces the grids with finished masks, so the raw bytes go back before the
    // next one. `raw` starts with frame 1, hence k - 1.
    for (int k = 1; k < 4; ++k) std::copy_n(&raw[(k - 1) * 640 * 480], 640 * 480, engine.pGhost[k]);
    const int result = engine.doGhostPostprocess(0);
    EXPECT_EQ(result != 0, fault.struck());
    // After a fault all three masks must still be raw; a mix of cleaned and raw ones would fail
    // here.
    EXPECT_TRUE(sameBytes(masksOf(engine), result == 0 ? clean : raw));
  });
}

}  // namespace
}  // namespace zev::test
