// What the files of the fusion engine share.
#pragma once

#include <algorithm>

#include "multifusion/src/results.h"
#include "multifusion/src/step_timer.h"
#include "utils/src/plane.h"
#include "zev/multi_fusion.h"

namespace zev::fusion {

/// Ghosts are looked for at every 8th pixel of every 8th row.
inline constexpr int kGhostScale = 8;
inline constexpr uint8_t kGhostThreshold = 10;

// Hosts parse these site numbers, so they stay fixed.
inline constexpr LogSite kGhostDetectionSite{"doGetGhost", 1638};
inline constexpr LogSite kGhostCleanUpSite{"doGhostPostprocess", 1696};
inline constexpr LogSite kWeightSite{"doGetGhostWeight", 1808};
inline constexpr LogSite kBlendSite{"fusionByWeight", 2003};

/// The side of the grid on which ghosts are found, for a frame's side.
int gridSide(int side, int scale);

/// The cells of a grid that stand for pixels of the frame.
Plane contentOf(Plane grid, int width, int height, int scale);

/// Turns a raw ghost grid into a soft one in place: specks dropped, ghosts widened and blurred.
[[nodiscard]] bool cleanGrid(Plane grid);

/// How far apart two box sums are, also when they have wrapped.
inline int64_t distanceOf(uint32_t a, uint32_t b) { return std::min(a - b, b - a); }

}  // namespace zev::fusion
