// Erosion of 8-bit planes by a 3x3 square, with the bytes of OpenCV's, on the caller's thread.
#pragma once

#include "utils/src/plane.h"

namespace zev {

/// Replaces each sample by the smallest of the 3x3 around it, borders replicated.
/// @return false for an empty plane or when memory runs out, with the plane unchanged.
[[nodiscard]] bool erode(Plane plane);

}  // namespace zev
