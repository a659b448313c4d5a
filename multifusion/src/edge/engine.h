// What the parts of the edge engine share.
#pragma once

#include <algorithm>

#include "multifusion/src/results.h"
#include "utils/src/plane.h"
#include "zev/edge_enhance.h"

namespace zev::edge {

/// The jobs of each step.
inline constexpr int kJobCount = 8;

/// The smoothing works on a plane this many times narrower and lower.
inline constexpr int kSmoothingScale = 8;

/// The smoothing that noise is measured against.
inline constexpr int kNoiseKernel = 3;
inline constexpr double kNoiseSigma = 1.0;

/// Init() allocates the noise mask last.
inline bool isInitialised(const CEdgeEnhance& engine) { return engine.noiseMaskImg.plane[0]; }

/// Whether the engine can work on plane 0 of `image`.
inline bool accepts(const CEdgeEnhance& engine, const _tag_utils_IMAGEINFO* image) {
  return isInitialised(engine) && image && image->plane[0] && image->pitch[0] == engine.iWidth &&
         image->height == engine.iHeight &&
         std::min(engine.iWidth, engine.iHeight) >= kSmoothingScale;
}

/// getSmoothFast(), with its resizing shared out among `jobCount` jobs on `pool`.
int smoothAtEighth(CZEVParallel& pool, int jobCount, const uint8_t* src, uint8_t* dst, int width,
                   int height, int kernel, double sigma);

inline Plane planeOf(const _tag_utils_IMAGEINFO& image) {
  return {image.plane[0], image.pitch[0], image.height};
}

}  // namespace zev::edge
