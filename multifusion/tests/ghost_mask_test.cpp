#include "zev/ghost_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "multifusion/tests/burst.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "zev/multi_fusion.h"

namespace zev::test {
namespace {

TEST(GhostMask, SizesItsGrid) {
  const int cases[][5] = {{4000, 3000, 8, 512, 384},
                          {4096, 3076, 8, 512, 384},
                          {1920, 1080, 8, 256, 256},
                          {1000, 1000, 0, 256, 256}};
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
  for (const uint8_t level : {109, 110}) {
    const Bytes frame(key.size(), level);
    EXPECT_EQ(detectGhost(key.data(), frame.data(), mask.data(), 513, 513, 2, 10), 0);
    EXPECT_TRUE(sameBytes(mask, Bytes(mask.size(), level < 110 ? 255 : 0)));
  }
  EXPECT_EQ(detectGhost(key.data(), key.data(), mask.data(), 513, 513, 0, 10), 1);
}

TEST(GhostMask, DropsSpecksAndWidensGhosts) {
  // At this size the blur is a single cell and nothing is resized.
  scene::Frame raw = flatFrame(32, 32, 255), expected = raw;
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
    for (int k = 1; k < 4; ++k) std::copy_n(&raw[(k - 1) * 640 * 480], 640 * 480, engine.pGhost[k]);
    const int result = engine.doGhostPostprocess(0);
    EXPECT_EQ(result != 0, fault.struck());
    EXPECT_TRUE(sameBytes(masksOf(engine), result == 0 ? clean : raw));
  });
}

}  // namespace
}  // namespace zev::test
