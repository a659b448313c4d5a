// What the files of the fusion engine share.
#pragma once

#include <algorithm>

#include "multifusion/src/results.h"
#include "zev/multi_fusion.h"

namespace zev::fusion {

/// Ghosts are looked for at every 8th pixel of every 8th row.
inline constexpr int kGhostScale = 8;

/// How far apart two box sums are, also when they have wrapped.
inline int64_t distanceOf(uint32_t a, uint32_t b) { return std::min(a - b, b - a); }

}  // namespace zev::fusion
