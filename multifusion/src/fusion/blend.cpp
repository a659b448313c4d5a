// Combines the kept frames into the output: by ghost weights, or as a plain mean.

#include <algorithm>

#include "multifusion/src/fusion/blend_kernels.h"
#include "multifusion/src/fusion/engine.h"
#include "multifusion/src/step_timer.h"
#include "utils/src/descriptor.h"
#include "utils/src/jobs.h"
#include "utils/src/numeric.h"

using namespace zev;
using namespace zev::fusion;

namespace {

constexpr LogSite kAverageSite{"FusionSimple", 1371};

constexpr int kAverageBorder = 32;

template <typename T, typename Stored>
Stack<T> stackOf(Stored* const (&planes)[CMultiFusion::kMaxFrames], int depth) {
  Stack<T> stack{{}, depth};
  std::copy_n(planes, depth, stack.layers.begin());
  return stack;
}

template <typename Weigh>
int weighBand(const CMultiFusion& engine, int workerCount, int workerIndex, const Weigh& weigh) {
  if (!engine.pWeight[0]) return kCannotServe;
  const RowBand band = rowBand(workerCount, workerIndex, engine.iHeight);
  const size_t start = areaOf(engine.iWidth, band.begin);
  const int depth = std::max(engine.iAlignNum, 1);
  weigh(stackOf<const uint8_t>(engine.pGhost, depth) + start,
        stackOf<uint16_t>(engine.pWeight, depth) + start, areaOf(engine.iWidth, band.size()));
  return kDone;
}

/// A chroma row takes the weights of its even luma row, and follows it while they are in the cache.
template <typename BlendChroma>
void blendBand(const CMultiFusion& engine, RowBand band, const _tag_utils_IMAGEINFO& output,
               const BlendChroma& blendChroma) {
  const size_t width = engine.iWidth;
  const auto luma = keptPlanes(engine, kLuma), chroma = keptPlanes(engine, kChroma);
  const auto weights = stackOf<const uint16_t>(engine.pWeight, engine.iAlignNum);
  for (int y = band.begin; y < band.end; ++y) {
    const size_t row = y * width;
    blendByWeights(luma + row, weights + row, output.plane[kLuma] + row, width);
    if (y % 2 != 0) continue;
    blendChroma(chroma + row / 2, weights + row, output.plane[kChroma] + row / 2, width);
  }
}

/// Bands are rounded up to even, so an earlier one can reach a few rows into the bottom border.
RowBand averageBand(int workerCount, int workerIndex, int height) {
  if (workerIndex < 0 || workerIndex >= workerCount || height <= 2 * kAverageBorder) return {};
  const int chunk = ((height - 2 * kAverageBorder) / workerCount + 1) & ~1;
  const int begin = kAverageBorder + workerIndex * chunk;
  const bool isLast = workerIndex == workerCount - 1;
  return {begin, isLast ? height - kAverageBorder : std::min(begin + chunk, height)};
}

void averageRows(const CMultiFusion& engine, int plane, RowBand rows,
                 const _tag_utils_IMAGEINFO& output) {
  const int columns = engine.iWidth - 2 * kAverageBorder;
  const auto frames = keptPlanes(engine, plane);
  for (int y = rows.begin; y < rows.end && columns > 0; ++y) {
    const size_t start = areaOf(engine.iWidth, y) + kAverageBorder;
    averageFrames(frames + start, output.plane[plane] + start, columns);
  }
}

}  // namespace

int CMultiFusion::doGetGhostWeight(int) {
  const StepTimer timer(kWeightSite);
  return runStep(SMultiFusionJob::kWeigh, iJobNum);
}

int CMultiFusion::doGetGhostWeightThreadNeon(int workerCount, int workerIndex, int) {
  return weighBand(*this, workerCount, workerIndex, weighByMasks);
}

int CMultiFusion::doGetGhostWeightThread(int workerCount, int workerIndex, int) {
  return weighBand(*this, workerCount, workerIndex, [](auto masks, auto weights, size_t count) {
    plain::weighByMasks(masks, weights, count, 255);
  });
}

int CMultiFusion::fusionByWeight(_tag_utils_IMAGEINFO* output, int) {
  const StepTimer timer(kBlendSite);
  return runStep(SMultiFusionJob::kBlend, iJobNum, output);
}

int CMultiFusion::fusionByWeightThreadNeon(int workerCount, int workerIndex,
                                           _tag_utils_IMAGEINFO* output, int) {
  if (iAlignNum < 1 || !canWrite(output)) return kCannotServe;
  blendBand(*this, rowBand(workerCount, workerIndex, iHeight), *output, blendByWeights);
  return kDone;
}

int CMultiFusion::fusionByWeightThread(int workerCount, int workerIndex,
                                       _tag_utils_IMAGEINFO* output, int) {
  if (iAlignNum < 1 || !canWrite(output)) return kCannotServe;
  blendBand(*this, rowBand(workerCount, workerIndex, iHeight), *output,
            [](auto chroma, auto weights, uint8_t* target, size_t count) {
              plain::blendByWeights(chroma, weights, target, count, 2);
            });
  return kDone;
}

int CMultiFusion::fusionByWeightCL(int, int, _tag_utils_IMAGEINFO* /*output*/, int) {
  return kDone;
}

int CMultiFusion::FusionSimple(_tag_utils_IMAGEINFO* output) {
  if (iAlignNum < 1 || !canTakeKeyFrame(output)) return kCannotServe;
  const StepTimer timer(kAverageSite);
  imgCopy(&inputImg[0], output);
  return runStep(SMultiFusionJob::kAverage, iJobNum, output);
}

int CMultiFusion::FusionSimpleThread(int workerCount, int workerIndex,
                                     _tag_utils_IMAGEINFO* output) {
  if (const int result = FusionSimpleThreadNeon(workerCount, workerIndex, output)) return result;
  const RowBand band = averageBand(workerCount, workerIndex, iHeight);
  averageRows(*this, kChroma, {band.begin / 2, band.end / 2}, *output);
  return kDone;
}

int CMultiFusion::FusionSimpleThreadNeon(int workerCount, int workerIndex,
                                         _tag_utils_IMAGEINFO* output) {
  if (iAlignNum < 1 || !canWrite(output)) return kCannotServe;
  averageRows(*this, kLuma, averageBand(workerCount, workerIndex, iHeight), *output);
  return kDone;
}
