#include "multifusion/src/opencv_adapter.h"

#include <opencv2/imgproc.hpp>

namespace zev::opencv {
namespace {

cv::Mat wrap(ConstPlane plane) {
  return {plane.height, plane.width, CV_8UC1, const_cast<uint8_t*>(plane.data),
          static_cast<size_t>(plane.pitch)};
}

template <typename Operation>
bool attempt(ConstPlane source, Plane target, const Operation& operation) {
  if (source.empty() || target.empty()) return false;
  try {
    operation(wrap(source), wrap(target));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool gaussianKernel(int size, double sigma, double* weights) {
  try {
    cv::getGaussianKernel(size, sigma, CV_64F).copyTo(cv::Mat(size, 1, CV_64F, weights));
    return true;
  } catch (...) {
    return false;
  }
}

bool erode(Plane plane) {
  return attempt(plane, plane, [](const cv::Mat& from, const cv::Mat& to) {
    cv::erode(from, to, cv::Mat(), {-1, -1}, 1, cv::BORDER_REPLICATE);
  });
}

}  // namespace zev::opencv
