// What the files of the fusion engine share.
#pragma once

#include <algorithm>

#include "zev/multi_fusion.h"

enum class CMultiFusion::Task : int32_t {
  kAlignFrames = 10,
  kBuildIntegrals = 11,
  kAlignBlocks = 12,
  kAverage = 13,
  kDetectGhosts = 14,
  kCleanGhosts = 15,
  kWeigh = 16,
  kBlend = 17,
};

namespace zev::fusion {

enum Result {
  kDone = 0,
  kCannotServe = 1,
  kNothingAligned = 2,
  kNoInput = 3,
  kNoBlocksAligned = 4,
};

/// Ghosts are looked for at every 8th pixel of every 8th row.
inline constexpr int kGhostScale = 8;

/// How far apart two box sums are, also when they have wrapped.
inline int64_t distanceOf(uint32_t a, uint32_t b) { return std::min(a - b, b - a); }

}  // namespace zev::fusion
