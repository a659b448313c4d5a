/*
 * Checks the SIMD kernels against scalar twins on each available target, then feeds the
 * interleaved bytes to the splitter, which must give back both inputs.
 */
#include "utils/src/pair_kernels.h"

#include <gtest/gtest.h>

#include "testing/bytes.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

TEST(PairKernels, MatchTheirPlainTwins) {
  forEachSimdTarget([] {
    // The counts fall below, on and past a multiple of sixteen, so leftover elements are exercised
    // too.
    for (const size_t count : {1, 15, 16, 33, 100}) {
      const Bytes first = randomBytes(count, 1), second = randomBytes(count, 2);
      Bytes pairs(2 * count), expected(2 * count), firstBack(count), secondBack(count);
      plain::interleavePairs(first.data(), second.data(), expected.data(), count);
      interleavePairs(first.data(), second.data(), pairs.data(), count);
      EXPECT_TRUE(sameBytes(pairs, expected));

      splitPairs(pairs.data(), firstBack.data(), secondBack.data(), count);
      EXPECT_TRUE(sameBytes(firstBack, first));
      EXPECT_TRUE(sameBytes(secondBack, second));
    }
  });
}

}  // namespace
}  // namespace zev::test
