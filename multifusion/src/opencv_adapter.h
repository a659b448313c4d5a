// The only door to OpenCV. Borders are replicated, and a window of a plane has borders of its own.
// Neither call starts OpenCV's threads, so each stays on the job that makes it.
// Each function returns false where OpenCV fails, for want of memory or on an empty plane.
#pragma once

#include "utils/src/plane.h"

namespace zev::opencv {

/// The `size` weights of a Gaussian kernel, which add up to one. A sigma of 0 or less is derived
/// from the size.
[[nodiscard]] bool gaussianKernel(int size, double sigma, double* weights);

/// Replaces each sample by the smallest of the 3x3 around it.
[[nodiscard]] bool erode(Plane plane);

}  // namespace zev::opencv
