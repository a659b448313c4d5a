/*
 * Has OpenCV compute the weights as doubles, and turns an exception into a false result.
 */
#include "multifusion/src/opencv_adapter.h"

#include <opencv2/imgproc.hpp>

namespace zev::opencv {

bool gaussianKernel(int size, double sigma, double* weights) {
  try {
    // The Mat on the right wraps `weights` in the matching size and type, so the copy lands there.
    cv::getGaussianKernel(size, sigma, CV_64F).copyTo(cv::Mat(size, 1, CV_64F, weights));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace zev::opencv
