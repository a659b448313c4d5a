/*
 * Compares the bilinear resizers with a scalar model. sourceOf() maps a target position to two
 * neighbours and a weight in 1024ths, and resampled() blends them first along the row and then
 * between rows. The newer forms round to 8 bits after each pass and the old one just at the end,
 * which the model switches with one flag. The coordinate tables are also checked by themselves, as
 * are sizes that must lead to no write.
 */
#include "zev/plane_resize.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "multifusion/tests/toolbox_fixtures.h"
#include "testing/faults.h"
#include "testing/simd.h"
#include "utils/src/buffer.h"

namespace zev::test {
namespace {

using Ints = std::vector<int32_t>;

constexpr uint8_t kUnwritten = 0xA5;

const struct {
  Shape from, to;
} kResizes[] = {
    {{2, 2}, {1, 1}},       {{2, 2}, {37, 5}},       {{35, 7}, {35, 7}},
    {{100, 30}, {48, 11}},  {{17, 5}, {90, 23}},     {{3000, 2}, {3, 9}},
    {{1500, 3}, {4500, 4}}, {{20000, 4}, {1100, 2}},  // These two take several strips.
};

struct Between {
  int first, second, weight;
};

Between sourceOf(int i, int sourceSize, int targetSize) {
  // Pixel centres are lined up, so going from 4 to 8 samples puts target 1 at 1.5 * 0.5 - 0.5 =
  // 0.25, which is sample 0 with a weight of 256. The mix of float and double is part of the
  // model: another precision could move a position by a 1024th and change a result.
  const double scale = static_cast<float>(sourceSize) / static_cast<float>(targetSize);
  const float centre = static_cast<float>((i + 0.5) * scale - 0.5);
  const int position = std::clamp(static_cast<int>(centre * 1024), 0, (sourceSize - 1) * 1024);
  // On the last sample both neighbours are the same and the weight is 0, so nothing is read past
  // the end.
  return {position / 1024, std::min(position / 1024 + 1, sourceSize - 1), position % 1024};
}

/// One target sample. `roundRows` rounds to 8 bits after the horizontal pass as well.
template <typename SampleAt>
int resampled(SampleAt sampleAt, Shape from, Shape to, int x, int y, bool roundRows) {
  const Between columns = sourceOf(x, from.width, to.width);
  const Between rows = sourceOf(y, from.height, to.height);
  const auto along = [&](int row) {
    const int sum = sampleAt(columns.first, row) * (1024 - columns.weight) +
                    sampleAt(columns.second, row) * columns.weight;
    // Samples 10 and 11 at a weight of 512 add up to 10752, or 10.5, which rounds to 11.
    // Multiplying by 1024 again keeps the scale, so one final shift by 20 bits serves both ways of
    // rounding.
    return roundRows ? (sum + 512) / 1024 * 1024 : sum;
  };
  const int sum = along(rows.first) * (1024 - rows.weight) + along(rows.second) * rows.weight;
  return (sum + (1 << 19)) >> 20;
}

Bytes resized(const Bytes& source, Shape from, Shape to) {
  const auto sampleAt = [&](int x, int y) { return source[from.offset(x, y)]; };
  return painted(Bytes(to.size()), to,
                 [&](int x, int y) { return resampled(sampleAt, from, to, x, y, true); });
}

TEST(PlaneResize, RoundsAfterEachPass) {
  for (const auto& sizes : kResizes) {
    const Shape from = sizes.from, to = sizes.to;
    const Bytes source = randomBytes(from.size(), 1), expected = resized(source, from, to);
    forEachSimdTarget([&] {
      for (auto* resize :
           {ResizeImageBilinear, ResizeImageBilinear2, ResizeImageBilinear_20181220}) {
        Bytes target(to.size());
        // The pitch passed is 5 more than the width, yet the target has no room for gaps: these
        // forms write their rows packed.
        resize(source.data(), from.width, 0, from.height, 0, target.data(), to.width, to.width + 5,
               to.height);
        EXPECT_TRUE(sameBytes(target, expected)) << from << " to " << to;
      }
    });
  }
}

TEST(PlaneResize, RunsOnTheCallersTablesAndPitch) {
  for (const auto& [packed, to] : kResizes) {
    const Shape from = padded(packed);
    const Bytes source = randomBytes(from.size(), 2);
    Ints columns(to.width), columnFractions(to.width), rows(to.height), rowFractions(to.height);
    CreateResizeImageBilinearXYTable_neon(from.width, from.height, to.width, to.height, 0, 0,
                                          columns.data(), columnFractions.data(), rows.data(),
                                          rowFractions.data());
    // Tables in reverse turn the picture by half a turn.
    for (Ints* table : {&columns, &columnFractions, &rows, &rowFractions}) {
      std::reverse(table->begin(), table->end());
    }
    Bytes target(to.size()), rowA(to.width), rowB(to.width);
    // With the tables reversed, source rows are called for from the bottom up. A resizer that
    // worked out its own positions, or relied on rising ones, would fail. The two row buffers
    // belong to the caller and hold one target row each.
    ResizeImageBilinear_neon(target.data(), to.width, to.height, source.data(), from.stride, 0,
                             rowA.data(), rowB.data(), columns.data(), rows.data(),
                             columnFractions.data(), rowFractions.data());
    std::reverse(target.begin(), target.end());
    EXPECT_TRUE(sameBytes(target, resized(source, from, to))) << from << " to " << to;
  }
}

TEST(PlaneResize, TablesReachTheLastSampleAsTheEndOfAPair) {
  Ints columns(8), columnFractions(8), rows(4), rowFractions(4);
  CreateResizeImageBilinearXYTable_neon(4, 8, 8, 4, 0, 0, columns.data(), columnFractions.data(),
                                        rows.data(), rowFractions.data());
  // The last column lies at 3.25 and is held to sample 3. It is stored as sample 2 with a fraction
  // of 1024, so the pair 2 and 3 stays inside the row; a fraction can therefore be 1024 and not
  // just 1023.
  EXPECT_EQ(columns, (Ints{0, 0, 0, 1, 1, 2, 2, 2}));
  EXPECT_EQ(columnFractions, (Ints{0, 256, 768, 256, 768, 256, 768, 1024}));
  EXPECT_EQ(rows, (Ints{0, 2, 4, 6}));
  EXPECT_EQ(rowFractions, Ints(4, 512));
}

void expectOldForm(Shape from, Shape to, int channels) {
  const Shape fromBytes = padded({from.width * channels, from.height});
  const Shape toBytes = padded({to.width * channels, to.height});
  const Bytes source = randomBytes(fromBytes.size(), 3);
  Bytes target(toBytes.size(), kUnwritten);
  // Positions along a row count bytes: with 3 channels, byte 7 is channel 1 of pixel 2, and both
  // its neighbours come from that channel.
  const Bytes expected = painted(target, toBytes, [&](int byte, int row) {
    const auto sampleAt = [&](int x, int y) {
      return source[fromBytes.offset(x * channels + byte % channels, y)];
    };
    return resampled(sampleAt, from, to, byte / channels, row, false);
  });
  ResizeImageBilinear_old(source.data(), from.width, fromBytes.stride, from.height, channels,
                          target.data(), to.width, toBytes.stride, to.height);
  EXPECT_TRUE(sameBytes(target, expected)) << from << " to " << to << " x " << channels;
}

TEST(PlaneResize, OldFormRoundsOnceAndKeepsChannelsApart) {
  for (const int channels : {1, 3}) {
    for (const auto& [from, to] : kResizes) expectOldForm(from, to, channels);
    // The old form accepts a source of a single sample, where ResizeImageBilinear() refuses a
    // width or height of 1.
    expectOldForm({1, 1}, {4, 3}, channels);
  }
}

TEST(PlaneResize, OldTableClampsColumnsButNotRows) {
  // Entries are pairs of offset and fraction, with one column entry per byte. Position 1.25 at the
  // far end is held to pixel 1 for columns, giving offsets 2 and 3 with fraction 0. For rows it
  // stays 1 with 256, so whoever blends with the next row has to keep that row inside the picture.
  const Ints expected{0, 0, 1, 0,   0, 256, 1, 256, 0, 768, 1, 768, 2, 0, 3, 0,  // Columns.
                      0, 0, 0, 256, 0, 768, 1, 256};
  forEachFault([&](const Fault& fault) {
    int interior = -1;
    const Buffer<int32_t> table(CreateResizeImageBilinearXYTable(2, 2, 4, 4, 2, &interior));
    ASSERT_EQ(table == nullptr, fault.struck());
    if (!table) return;
    EXPECT_EQ(Ints(table.get(), table.get() + expected.size()), expected);
    // The first 6 column entries, 3 pixels of 2 channels, have a pixel to their right; the last
    // two stand on the final pixel.
    EXPECT_EQ(interior, 6);
  });
}

TEST(PlaneResize, WritesNothingOutsideItsRange) {
  const Bytes source(16);
  Bytes target(16, kUnwritten);
  ResizeImageBilinear(source.data(), 1, 0, 4, 0, target.data(), 4, 4, 4);
  ResizeImageBilinear(source.data(), 4, 0, 1, 0, target.data(), 4, 4, 4);
  ResizeImageBilinear(source.data(), 4, 0, 4, 0, target.data(), 4, 3, 4);
  ResizeImageBilinear(source.data(), 4, 0, 4, 0, target.data(), -4, 4, -4);
  ResizeImageBilinear_old(source.data(), 0, 4, 4, 1, target.data(), 4, 4, 4);
  // Two pixels of 2 channels need 4 bytes, more than the pitch of 3. In the next call 4 * 2^30 is
  // 2^32, which would wrap to 0 in 32 bits and seem to fit.
  ResizeImageBilinear_old(source.data(), 2, 4, 4, 2, target.data(), 2, 3, 4);
  ResizeImageBilinear_old(source.data(), 4, 4, 4, 1 << 30, target.data(), 4, INT_MAX, 4);
  EXPECT_EQ(target, Bytes(16, kUnwritten));

  CreateResizeImageBilinearXYTable_neon(1, 4, 4, 4, 0, 0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CreateResizeImageBilinearXYTable(4, 4, 4, 4, 0, nullptr), nullptr);
}

}  // namespace
}  // namespace zev::test
