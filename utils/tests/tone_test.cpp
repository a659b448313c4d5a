/*
 * Builds 256-entry tone tables and compares them with known entries or with tables made another
 * way. Small factories wrap each library call in a closure, and built() applies these in order to
 * an identity table, so a test reads as a chain of adjustments. The final tests apply finished
 * tables to image planes and average brightness over a grid.
 */
#include "zev/tone.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <numeric>

#include "testing/bytes.h"

namespace zev::test {
namespace {

using namespace zev_utils;

Bytes identity() {
  Bytes table(256);
  std::iota(table.begin(), table.end(), 0);
  return table;
}

using Builder = std::function<void(uint8_t*)>;

// The check inside the closure ties the return value to the range: offsets beyond 100 either way
// are refused.
Builder offset(int d) {
  return [=](uint8_t* table) {
    EXPECT_EQ(CalAdjustTableByBrightness(table, d), d >= -100 && d <= 100);
  };
}
Builder curve(int base, int c) {
  return [=](uint8_t* table) { EXPECT_EQ(CalAdjustTableByContrast(table, base, c), 1); };
}
Builder gamma(float g, int maximum = 255) {
  return [=](uint8_t* table) { EXPECT_EQ(CalAdjustTableByGamma(table, g, maximum), 1); };
}
Builder manual(int index, int base, int c, float g) {
  return [=](uint8_t* table) { CalAdjustImageByManuallyMatrix(table, index, base, c, g); };
}
Builder stretch(float s) {
  return [=](uint8_t* table) { CalContrast(table, s); };
}
Builder brighten(float b) {
  return [=](uint8_t* table) { CalBrighness(table, b); };
}

// Later builders work on what earlier ones left, so their order affects the result.
Bytes built(std::initializer_list<Builder> builders) {
  Bytes table = identity();
  for (const Builder& builder : builders) builder(table.data());
  return table;
}

TEST(Tone, BuildsTheKnownEntries) {
  // Gamma gives maximum * (i / maximum) ^ (1 / g), capped at 255: with 0.5 and 100, entry 150 is
  // 100 * 2.25 = 225 and entry 200 would be 400. Stretching pivots on 128, so factor 2 takes 100
  // to 72. In the chain, 100 becomes 110, then 140, then 2 * 140 - 128 = 152. Brightening
  // recomputes entries up to 39 and from 210 on from their index, and adds to the old entry only
  // in between: after offset 5, entry 40 is 65 but entry 210 is still 230.
  const struct {
    const char* name;
    Bytes table;
    std::map<int, int> entries;
  } cases[] = {
      {"darkest offset", built({offset(-100)}), {{99, 0}, {101, 1}, {255, 155}}},
      {"raised base", built({curve(30, 0)}), {{0, 30}, {224, 254}, {226, 255}}},
      {"lowered base", built({curve(-20, 0)}), {{20, 0}, {255, 235}}},
      {"largest base", built({curve(INT_MAX, 0)}), {{0, 255}}},
      {"gathered rounding", built({curve(0, 2)}), {{215, 215}, {216, 217}}},
      {"contrast 50",
       built({curve(0, 50)}),
       {{83, 39}, {84, 39}, {85, 41}, {172, 215}, {173, 217}, {174, 218}, {254, 255}}},
      {"knots that meet", built({curve(0, 100)}), {{127, 39}, {128, 40}, {129, 216}, {255, 254}}},
      {"flat middle", built({curve(0, -100)}), {{40, 127}, {217, 127}, {218, 131}, {255, 251}}},
      {"gamma 2.2",
       built({gamma(2.2f)}),
       {{0, 0}, {1, 21}, {16, 72}, {64, 136}, {128, 186}, {192, 224}, {255, 255}}},
      {"entries above the maximum", built({gamma(0.5f, 100)}), {{50, 25}, {150, 225}, {200, 255}}},
      {"no maximum", built({gamma(2, 0)}), {{0, 0}, {200, 0}}},
      {"stretch", built({stretch(2)}), {{64, 0}, {100, 72}, {129, 130}, {200, 255}}},
      {"squeeze", built({stretch(0.5f)}), {{0, 64}, {129, 128}, {255, 191}}},
      {"brighter",
       built({brighten(20)}),
       {{39, 58}, {40, 60}, {209, 229}, {210, 230}, {211, 230}, {255, 255}}},
      {"darker", built({brighten(-50)}), {{39, 0}, {50, 0}, {209, 159}, {210, 160}, {255, 253}}},
      {"ramps ignore the old entries",
       built({offset(5), brighten(20)}),
       {{39, 58}, {40, 65}, {210, 230}}},
      {"builders chain", built({offset(10), curve(30, 0), stretch(2)}), {{100, 152}}}};
  for (const auto& c : cases) {
    for (const auto& [index, value] : c.entries) {
      EXPECT_EQ(c.table[index], value) << c.name << ", entry " << index;
    }
  }
}

TEST(Tone, NeutralAndRefusedSettingsKeepTheIdentity) {
  for (const Builder& builder : {offset(101), offset(-101), offset(INT_MAX), curve(0, 1), gamma(1),
                                 stretch(1), stretch(0), stretch(-1), brighten(0.5f)}) {
    EXPECT_EQ(built({builder}), identity());
  }
  // Zero brightness must skip the ramps too, or they would overwrite the offset at both ends.
  EXPECT_EQ(built({offset(9), brighten(0)}), built({offset(9)}));
}

TEST(Tone, LimitsItsSettings) {
  EXPECT_EQ(built({gamma(0.05f)}), built({gamma(0.1f)}));
  EXPECT_EQ(built({gamma(10)}), built({gamma(5)}));
  EXPECT_EQ(built({curve(0, INT_MIN)}), built({curve(0, -100)}));
  EXPECT_EQ(built({manual(999, -20, 0, 2)}), built({manual(255, -20, 0, 2)}));
}

TEST(Tone, CombinedBuildersStartFromTheIdentity) {
  EXPECT_EQ(built({offset(50), manual(0, 0, 50, 1)}), built({curve(0, 50)}));
  // The index picks gamma's maximum from the table after the contrast step, where entry 172 holds
  // 215.
  EXPECT_EQ(built({manual(172, 0, 50, 2)}), built({curve(0, 50), gamma(2, 215)}));

  Bytes luma(256), first(256), second(256);
  CalImageTables(luma.data(), first.data(), second.data(), 20, 2, 0.5f, 0);
  EXPECT_EQ(luma, built({brighten(20), stretch(2)}));
  EXPECT_EQ(first, built({stretch(0.5f)}));
  EXPECT_EQ(second, first);
}

TEST(Tone, PassesEachByteThroughItsTable) {
  Bytes plus1 = built({offset(1)}), plus2 = built({offset(2)}), plus3 = built({offset(3)});
  Bytes luma(6, 10), chroma(3, 20);
  // Negative sizes must change nothing; otherwise the second call would add its offsets on top.
  ImgAdjuestByTables(plus1.data(), plus2.data(), plus3.data(), luma.data(), chroma.data(), -3, -2);
  ImgAdjuestByTables(plus1.data(), plus2.data(), plus3.data(), luma.data(), chroma.data(), 3, 2);
  EXPECT_EQ(luma, Bytes(6, 11));
  // Chroma bytes alternate between the second and third table, and the odd width leaves a last
  // byte that takes the second.
  EXPECT_EQ(chroma, (Bytes{22, 23, 22}));
}

TEST(Tone, AveragesOnAGrid) {
  // The sum over this white plane is 12,000,000 * 255 = 3,060,000,000, more than a signed 32-bit
  // int can hold.
  Bytes plane = identity(), white(4000 * 3000, 255);
  // Steps of 3 columns and 2 rows visit bytes 0, 3, 8 and 11. A step of INT_MAX visits only column
  // 0, and advancing by it must not overflow.
  EXPECT_EQ(getAverageLightFast(plane.data(), 4, 4, 3, 2), (0 + 3 + 8 + 11) / 4);
  EXPECT_EQ(getAverageLightFast(plane.data(), 4, 4, INT_MAX, 1), (0 + 4 + 8 + 12) / 4);
  EXPECT_EQ(getAverageLightFast(white.data(), 4000, 3000, 1, 1), 255);
  EXPECT_EQ(getAverageLightFast(white.data(), 4, 4, 0, 1), 0);
  EXPECT_EQ(getAverageLightFast(nullptr, 4, 0, 1, 1), 0);
}

}  // namespace
}  // namespace zev::test
