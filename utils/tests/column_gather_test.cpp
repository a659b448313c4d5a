/*
 * Runs rows of random bytes through ColumnGather on each SIMD target until all positions are
 * served, and compares the result with pairs fetched one at a time.
 */
#include "utils/src/column_gather.h"

#include <gtest/gtest.h>

#include "testing/bytes.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

TEST(ColumnGather, FetchesEveryPairStripByStrip) {
  // In each case the largest position plus distance is the last byte of the row, such as 40 * 999
  // + 24 + 15 = 39999 of 40'000, so a pair fetched one byte too far leaves the row.
  const struct {
    const char* name;
    int rowBytes, distance, columns;
    int (*position)(int column);
  } cases[] = {
      {"a row shorter than a vector", 2, 1, 5, [](int) { return 0; }},
      {"more columns than a strip", 1001, 1, 5000, [](int i) { return i / 5; }},
      {"more windows than a strip", 40'000, 15, 1000, [](int i) { return 40 * i + 24; }},
      {"positions out of order", 300, 3, 297, [](int i) { return i / 3 * 3 + 2 - i % 3; }}};
  forEachSimdTarget([&] {
    for (const auto& c : cases) {
      const Bytes row = randomBytes(c.rowBytes, 1);
      std::vector<int32_t> positions;
      std::vector<uint16_t> expected, gathered;
      for (int i = 0; i < c.columns; ++i) {
        positions.push_back(c.position(i));
        expected.push_back(row[positions[i]] + 256 * row[positions[i] + c.distance]);
      }
      // A strip takes a leading part of the remaining positions and must take at least one, or
      // this loop never ends.
      while (gathered.size() < positions.size()) {
        const ColumnGather strip(std::span<const int32_t>(positions).subspan(gathered.size()),
                                 c.distance, c.rowBytes);
        ColumnGather::Pairs pairs;
        strip.gather(row.data(), pairs);
        gathered.insert(gathered.end(), pairs.begin(), pairs.begin() + strip.size());
      }
      EXPECT_EQ(gathered, expected) << c.name;
    }
  });
}

}  // namespace
}  // namespace zev::test
