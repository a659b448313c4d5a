// The only door to OpenCV. The library filters and resizes with its own code, which gives OpenCV's
// bytes without OpenCV's threads, and asks OpenCV only for what that code is built from.
#pragma once

namespace zev::opencv {

/// The `size` weights of a Gaussian kernel, which add up to one. A sigma of 0 or less is derived
/// from the size.
[[nodiscard]] bool gaussianKernel(int size, double sigma, double* weights);

}  // namespace zev::opencv
