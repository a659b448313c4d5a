/*
 * Holds the in-place erosion to the bytes of OpenCV's 3 by 3 erosion with repeated borders, on
 * fixed narrow sizes and random larger ones.
 */
#include "multifusion/src/erosion.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "testing/bytes.h"

namespace zev::test {
namespace {

TEST(Erosion, MakesOpenCvsBytes) {
  std::mt19937 random(9);
  const cv::Size sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {512, 384}, {33, 3}, {3, 33}};
  // The first seven rounds use the listed sizes, where borders dominate. Even rounds reduce the
  // plane to 0 and 255, with about one sample in 16 dark.
  for (int i = 0; i < 40; ++i) {
    const cv::Size size = i < 7 ? sizes[i]
                                : cv::Size(1 + static_cast<int>(random() % 300),
                                           1 + static_cast<int>(random() % 200));
    // Ghost masks: a few dark cells, and every level elsewhere.
    Bytes plane = randomBytes(size.area(), i);
    if (i % 2 == 0) {
      for (uint8_t& sample : plane) sample = sample < 16 ? 0 : 255;
    }
    Bytes expected = plane;
    cv::Mat wrapped(size, CV_8UC1, expected.data());
    // An empty kernel means 3 by 3 to OpenCV.
    cv::erode(wrapped, wrapped, cv::Mat(), {-1, -1}, 1, cv::BORDER_REPLICATE);
    ASSERT_TRUE(erode({plane.data(), size.width, size.height}));
    EXPECT_TRUE(sameBytes(plane, expected)) << size;
  }
}

}  // namespace
}  // namespace zev::test
