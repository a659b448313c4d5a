/*
 * Holds the codec's four inverse transforms against two references. The first test compares them
 * with the integer model byte for byte on each SIMD target, including inputs whose arithmetic
 * wraps. The second compares them with floating-point cosines, which shows that the formulas
 * themselves approximate the DCT. In both, a quantiser table first becomes multipliers through
 * jpeg::deriveMultipliers, with the same shift that selects the transform.
 */
#include "jpegcodec/src/common/idct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "jpegcodec/tests/idct_model.h"
#include "jpegcodec/tests/libjpeg_peer.h"
#include "testing/bytes.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

// Indexed by scale shift: entry n writes a square of 8 >> n samples a side.
constexpr JpgIdctFunc* kTransforms[] = {JpgDQIDCT8, JpgDQIDCT4, JpgDQIDCT2, JpgDQIDCT1};

// Distances in bytes between samples and between rows; a negative pitch goes upwards. With
// duplicate, each sample is also expected half a pitch on: for {3, 50, true} that is 25 bytes,
// just past the 22 that a row spans.
struct Layout {
  int step, pitch;
  bool duplicate;
};

/// Runs a transform into the middle of a buffer, and checks every byte and every coefficient.
void expectFormulas(Block block, const JpgQuantTable& table, int shift, int last, Layout layout) {
  // Leaves room on both sides of the output: the farthest sample, at 7 * 50 + 7 * 3 + 25 = 396,
  // stays inside, and a write astray changes one of the 7s.
  constexpr int kOrigin = 500;
  const auto samples = idct::samples(block.data(), table.values, shift, last);
  Bytes expected(2 * kOrigin, 7), actual = expected;
  Block cleared = block;
  for (int i = 0; i < 64; ++i) {
    const int x = i % 8, y = i / 8, at = kOrigin + y * layout.pitch + x * layout.step;
    // The transform has to zero exactly the coefficients it reads. Those outside the corner are
    // random here, so reading or clearing them shows up.
    if (std::max(x, y) < idct::cornerRead(shift, last)) cleared[i] = 0;
    if (std::max(x, y) >= 8 >> shift) continue;
    expected[at] = samples[i];
    if (layout.duplicate) expected[at + layout.pitch / 2] = samples[i];
  }
  int32_t multipliers[64], work[64];
  jpeg::deriveMultipliers(table, shift, multipliers);
  // This clears the local block, so the model and the copy for comparison must have been taken
  // before.
  kTransforms[shift](&actual[kOrigin], block.data(), layout.step, layout.pitch, multipliers,
                     layout.duplicate, last, work);
  ASSERT_TRUE(sameBytes(actual, expected)) << "shift " << shift << ", last " << last;
  ASSERT_EQ(block, cleared);
}

TEST(Idct, FollowsTheFormulasEvenWhenTheyWrap) {
  forEachSimdTarget([] {
    std::mt19937 random(1);
    // The generator starts afresh for each target, so all see the same inputs. Odd rounds use the
    // full 16 bits, even ones coefficients from -20 to 20 and quantisers from 1 to 9.
    for (int round = 0; round < 60; ++round) {
      const bool hostile = round % 2;
      Block block;
      JpgQuantTable table{};
      for (auto& value : block) value = hostile ? random() : random() % 41 - 20;
      for (auto& value : table.values) value = hostile ? random() : 1 + random() % 9;
      for (const Layout layout : {Layout{1, 11, false}, {3, 50, true}, {1, -21, true}}) {
        // Values on both sides of the limits 0, 2 and 9, at which the corner read grows.
        for (const int last : {0, 1, 2, 3, 9, 10, 63}) {
          for (int shift = 0; shift < 4; ++shift) expectFormulas(block, table, shift, last, layout);
        }
      }
    }
  });
}

TEST(Idct, GivesTheMeanOfTheTrueSamplesThatAnOutputCovers) {
  // The mean of one normalised DCT cosine over count neighbouring samples; the product of a
  // horizontal and a vertical one is the wave of a coefficient.
  const auto basis = [](int frequency, int first, int count) {
    double sum = 0;
    for (int x = first; x < first + count; ++x) {
      sum += std::cos((2 * x + 1) * frequency * std::numbers::pi / 16);
    }
    return sum / count / (frequency == 0 ? std::sqrt(8) : 2);
  };
  JpgQuantTable table{};
  std::fill_n(table.values, 64, 4);
  for (int shift = 0; shift < 4; ++shift) {
    const int side = 8 >> shift, span = 1 << shift;
    int32_t multipliers[64];
    jpeg::deriveMultipliers(table, shift, multipliers);
    for (int frequency = 0; frequency < side * side; ++frequency) {
      const int u = frequency % side, v = frequency / side;
      Block block{};
      block[8 * v + u] = 100;
      uint8_t samples[64];
      kTransforms[shift](samples, block.data(), 1, side, multipliers, 0, 63, nullptr);
      for (int i = 0; i < side * side; ++i) {
        // At shift 1, i = 5 is column 1 of row 1, which covers samples 2 and 3 in both directions.
        const double wave = basis(u, i % side * span, span) * basis(v, i / side * span, span);
        // Outputs are rounded down, so the half centres the error. The wave moves a sample by at
        // most about 96 from 128, so clipping plays no part.
        ASSERT_NEAR(samples[i] + 0.5, 128 + 400 * wave, 1.1) << shift << " " << frequency;
      }
    }
  }
}

}  // namespace
}  // namespace zev::test
