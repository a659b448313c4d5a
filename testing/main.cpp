#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "testing/log_capture.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  cv::setNumThreads(0);  // OpenCV's own thread pool raises false alarms under ThreadSanitizer.
  zev::test::muteLog();
  return RUN_ALL_TESTS();
}
