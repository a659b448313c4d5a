// Smoothing at a reduced size, and the noise mask that can be had on the way.
#include <algorithm>

#include "multifusion/src/edge/engine.h"
#include "multifusion/src/edge/pixel_kernels.h"
#include "multifusion/src/gaussian_smoothing.h"
#include "multifusion/src/linear_resize.h"
#include "multifusion/src/regions.h"
#include "platform/log.h"
#include "utils/src/buffer.h"
#include "utils/src/jobs.h"
#include "zev/edge_enhance.h"

using namespace zev;
using namespace zev::edge;

namespace {

constexpr LogSite kSmoothingSite{"getSmoothFast", 17};
constexpr LogSite kSmoothingFailureSite{"getSmoothFast", 29};
constexpr LogSite kMaskFailureSite{"fastGetEdgeAndNoiseMask", 999};

constexpr int kFewestTaps = 3;

int imageFailure(LogSite site) {
  logTrace(site);
  return kNoImage;
}

}  // namespace

int zev::edge::smoothAtEighth(CZEVParallel& pool, int jobCount, const uint8_t* src, uint8_t* dst,
                              int width, int height, int kernel, double sigma) {
  logError("%s %d %p %p wxh=[%d %d] iKernalSize =%d fSigma =%lf", kSmoothingSite.name,
           kSmoothingSite.line, static_cast<const void*>(src), static_cast<void*>(dst), width,
           height, kernel, sigma);
  // Both divisions round down, so a side shorter than 8 would leave no pixels. accepts() keeps
  // such frames out of the engine's own calls.
  Plane small{nullptr, width / kSmoothingScale, height / kSmoothingScale};
  const Buffer<uint8_t> memory = allocate<uint8_t>(small.area());
  small.data = memory.get();

  // A kernel wider than the plane would only add work, without bound.
  const int fitting = std::min(kernel, std::max(width, height));
  // The kernel shrinks with the plane and stays odd, so that it has a middle: 51 gives 2 * 3 + 1 =
  // 7 taps. A kernel of 3 would come down to a single tap, which smooths nothing, so it is raised
  // to 3.
  const int taps = std::max(2 * (fitting / (2 * kSmoothingScale)) + 1, kFewestTaps);
  // Each stage runs only if the one before it succeeded. `dst` is passed to the last stage alone,
  // so it is untouched when the memory, the reduction or the smoothing fails.
  const bool smoothed = memory && resizeLinear({src, width, height}, small, pool, jobCount) &&
                        smoothGaussian(small, small, taps, taps, sigma) &&
                        resizeLinear(small, {dst, width, height}, pool, jobCount);
  return smoothed ? kDone : imageFailure(kSmoothingFailureSite);
}

int getSmoothFast(const unsigned char* src, unsigned char* dst, int width, int height, int kernel,
                  double sigma) {
  CZEVParallel pool;  // Its workers end with the call.
  return smoothAtEighth(pool, kJobCount, src, dst, width, height, kernel, sigma);
}

// Works at the reduced size the caller picks and uses none of the engine's planes, so Init() need
// not have run. Both outputs need room for pitch times height bytes. `limit` is used as given,
// whereas denoise() adds 40 to its level first.
int CEdgeEnhance::fastGetEdgeAndNoiseMask(const _tag_utils_IMAGEINFO* img, int smallWidth,
                                          int smallHeight, unsigned char* maskOut,
                                          unsigned char* smoothOut, int limit) {
  // A reduced size beyond the frame's would only add work, without bound.
  if (!img || !img->plane[0] || !maskOut || !smoothOut || smallWidth > img->pitch[0] ||
      smallHeight > img->height) {
    return imageFailure(kMaskFailureSite);
  }
  const size_t area = areaOf(smallWidth, smallHeight);
  // One block holds both reduced planes, the smoothed one first and the working one right after
  // it.
  const Buffer<uint8_t> memory = allocate<uint8_t>(2 * area);
  if (!memory) return imageFailure(kMaskFailureSite);

  const Plane luma = planeOf(*img);
  const Plane smooth{memory.get(), smallWidth, smallHeight};
  const Plane work{memory.get() + area, smallWidth, smallHeight};  // Luma, then edges, then mask.
  // The smoothing goes to a plane of its own, because the unsmoothed luma is still needed for the
  // difference.
  if (!resizeLinear(luma, work) ||
      !smoothGaussian(work, smooth, kNoiseKernel, kNoiseKernel, kNoiseSigma)) {
    return imageFailure(kMaskFailureSite);
  }
  // The edges replace the luma they are measured from, which measureEdges() allows, and the mask
  // then replaces the edges.
  measureEdges(work.data, smooth.data, work.data, area);
  const int result =
      GetNoiseByEdge(smallWidth, smallHeight, work.data, work.data, limit, kEightNeighbours);
  if (result != kDone) return result;

  // Both are enlarged alike, and neither is written unless both can be.
  LinearResize enlarge(smallWidth, smallHeight, luma.width, luma.height);
  if (!enlarge.valid()) return imageFailure(kMaskFailureSite);
  // All rows are made in one go on the calling thread, with no pool involved.
  enlarge.makeRows(smooth, {smoothOut, luma.width, luma.height}, {0, luma.height});
  enlarge.makeRows(work, {maskOut, luma.width, luma.height}, {0, luma.height});
  return kDone;
}
