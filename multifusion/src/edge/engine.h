// What the parts of the edge engine share.
#pragma once

#include "utils/src/plane.h"
#include "zev/edge_enhance.h"

namespace zev::edge {

inline constexpr int kBadArgument = 1;
inline constexpr int kNoWorkMemory = 1;
inline constexpr int kNoImage = 4;

/// The smoothing works on a plane this many times narrower and lower.
inline constexpr int kSmoothingScale = 8;

/// The smoothing that noise is measured against.
inline constexpr int kNoiseKernel = 3;
inline constexpr double kNoiseSigma = 1.0;

/// The mode of GetNoiseByEdge() in which corners connect.
inline constexpr int kEightNeighbours = 1;

/// Init() allocates the noise mask last.
inline bool isInitialised(const CEdgeEnhance& engine) { return engine.noiseMaskImg.plane[0]; }

inline Plane planeOf(const _tag_utils_IMAGEINFO& image) {
  return {image.plane[0], image.pitch[0], image.height};
}

}  // namespace zev::edge
