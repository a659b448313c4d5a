// The mean and the histogram of a plane of any size.
#pragma once

#include <array>
#include <cstdint>

#include "utils/src/plane.h"

namespace zev {

inline constexpr int kLevelCount = 256;

using Histogram = std::array<int64_t, kLevelCount>;

/// Truncated; 0 for an empty plane.
int planeMean(ConstPlane plane);

/// The same mean of a plane whose samples add up to `sum`.
int meanOf(ConstPlane plane, uint64_t sum);

Histogram histogramOf(ConstPlane plane);

/// Adds the counts of `plane` to a host's histogram.
void addCounts(ConstPlane plane, int* histogram);

}  // namespace zev
