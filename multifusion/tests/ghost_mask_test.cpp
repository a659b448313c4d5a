#include "zev/ghost_mask.h"

#include <gtest/gtest.h>

#include "multifusion/tests/burst.h"
#include "testing/bytes.h"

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

}  // namespace
}  // namespace zev::test
