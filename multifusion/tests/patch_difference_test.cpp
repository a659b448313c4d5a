/*
 * Holds the patch measures against plain loops and hand-worked sums: the sum of absolute
 * differences, the sum of squares above a threshold, and the mean step between neighbours. The two
 * patches being compared lie at different places in planes of one stride.
 */
#include "zev/patch_difference.h"

#include <gtest/gtest.h>

#include "multifusion/tests/toolbox_fixtures.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

TEST(PatchDifference, ComparesTwoPatchesPixelByPixel) {
  const Shape shape{80, 9};
  const Bytes a = randomBytes(shape.size(), 1), b = randomBytes(shape.size(), 2);
  // Widths below 1 must give 0. The widest patch ends on the plane's last column and row: 5 + 75 =
  // 80 and 3 + 6 = 9.
  for (const int width : {-1, 0, 1, 32, 75}) {
    uint32_t sum = 0, squares = 0;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < width; ++x) {
        const int difference =
            std::abs(a[shape.offset(5 + x, 3 + y)] - b[shape.offset(2 + x, 1 + y)]);
        sum += difference;
        squares += difference > 40 ? difference * difference : 0;
      }
    }
    forEachSimdTarget([&] {
      EXPECT_EQ(get_diff_sum_v1(a.data(), b.data(), 80, 0, 5, 3, 2, 1, width, 6), sum) << width;
    });
    EXPECT_EQ(get_diff_sum_theta_v1(a.data(), b.data(), 80, 0, 5, 3, 2, 1, width, 6, 40), squares);
  }
}

TEST(PatchDifference, IgnoresDifferencesUpToTheThreshold) {
  const Bytes a{13, 7, 14, 5}, b(4, 10);
  // The differences are 3, 3, 4 and 5; those equal to the threshold of 3 do not count.
  EXPECT_EQ(get_diff_sum_theta_v1(a.data(), b.data(), 4, 0, 0, 0, 0, 0, 4, 1, 3), 16u + 25);
}

TEST(PatchGradient, AddsTheTruncatedMeanStepsOfBothDirections) {
  const Bytes plane{99, 99, 99, 99,  //
                    99, 10, 13, 11,  //
                    99, 30, 20, 22};
  const auto gradient = [&](int width, int height) {
    return get_patch_gradient_v1(plane.data(), 4, 0, 1, 1, width, height);
  };
  // Each direction is divided and cut on its own: 17 / 4 = 4 and 38 / 3 = 12 give 16. A direction
  // with no steps adds 0, and the border of 99 must stay out of the sums.
  EXPECT_EQ(gradient(3, 2), (3 + 2 + 10 + 2) / 4 + (20 + 7 + 11) / 3);
  EXPECT_EQ(gradient(3, 1), (3 + 2) / 2);
  EXPECT_EQ(gradient(1, 2), 20);
  EXPECT_EQ(gradient(1, 1), 0);
  EXPECT_EQ(gradient(-3, 2), 0);
}

}  // namespace
}  // namespace zev::test
