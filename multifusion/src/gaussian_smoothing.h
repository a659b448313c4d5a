// A Gaussian blur of 8-bit planes with the bytes of OpenCV's, on the caller's thread alone.
#pragma once

#include "utils/src/plane.h"

namespace zev {

/// Blurs with an odd kernel of `kernelWidth` by `kernelHeight` taps, replicating the borders. A
/// sigma of 0 or less is derived from each side's size. The target may be the source.
/// @return false for an even or non-positive side, or when memory runs out, with the target
/// unchanged.
[[nodiscard]] bool smoothGaussian(ConstPlane source, Plane target, int kernelWidth,
                                  int kernelHeight, double sigma);

}  // namespace zev
