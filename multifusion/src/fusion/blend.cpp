// Combines the kept frames into the output: by ghost weights, or as a plain mean.

#include <algorithm>
#include <optional>

#include "multifusion/src/fusion/blend_kernels.h"
#include "multifusion/src/fusion/engine.h"
#include "multifusion/src/step_timer.h"
#include "utils/src/buffer.h"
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
void weighBand(const CMultiFusion& engine, int workerCount, int workerIndex, const Weigh& weigh) {
  const RowBand band = rowBand(workerCount, workerIndex, engine.iHeight);
  const size_t start = areaOf(engine.iWidth, band.begin);
  const int depth = std::max(engine.iAlignNum, 1);
  weigh(stackOf<const uint8_t>(engine.pGhost, depth) + start,
        stackOf<uint16_t>(engine.pWeight, depth) + start, areaOf(engine.iWidth, band.size()));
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

/// Pixels whose weights stay in the first-level cache between their making and their use.
constexpr size_t kRun = 512;

/// Rows of each mask that a job makes before it weighs them, while they are in the cache.
constexpr int kMaskRows = 2;

/// The weights of each run of a row go at once to its luma and, on an even row, to its chroma: the
/// same bytes as weighBand() and then blendBand(), without planes of weights. Row 0 of `masks` is
/// the band's first.
void weighAndBlendRows(const CMultiFusion& engine, RowBand band, Stack<const uint8_t> masks,
                       const _tag_utils_IMAGEINFO& output) {
  const size_t width = engine.iWidth;
  const auto luma = keptPlanes(engine, kLuma), chroma = keptPlanes(engine, kChroma);
  uint16_t runs[CMultiFusion::kMaxFrames][kRun];
  uint16_t* runOf[CMultiFusion::kMaxFrames];
  for (int k = 0; k < CMultiFusion::kMaxFrames; ++k) runOf[k] = runs[k];
  const auto weights = stackOf<uint16_t>(runOf, engine.iAlignNum);
  const auto madeWeights = stackOf<const uint16_t>(runOf, engine.iAlignNum);

  for (int y = band.begin; y < band.end; ++y) {
    for (size_t x = 0; x < width; x += kRun) {
      const size_t count = std::min(kRun, width - x), at = y * width + x;
      weighByMasks(masks + ((y - band.begin) * width + x), weights, count);
      blendByWeights(luma + at, madeWeights, output.plane[kLuma] + at, count);
      if (y % 2 != 0) continue;
      const size_t chromaAt = y / 2 * width + x;
      blendByWeights(chroma + chromaAt, madeWeights, output.plane[kChroma] + chromaAt, count);
    }
  }
}

/// The latest rows of every mask but the key frame's, kMaskRows of each for each job.
class MaskRows {
 public:
  MaskRows(const CMultiFusion& engine, int jobCount)
      : width_(engine.iWidth),
        frames_(engine.iAlignNum),
        rows_(allocate<uint8_t>(areaOf(width_, kMaskRows) * (frames_ - 1) * jobCount)) {}

  bool valid() const { return rows_ != nullptr; }

  /// The rows of job `worker`, with the key frame's layer standing in for no mask.
  Stack<uint8_t> of(int worker) const {
    const size_t layer = areaOf(width_, kMaskRows);
    Stack<uint8_t> masks{{}, frames_};
    uint8_t* own = rows_.get() + layer * (frames_ - 1) * worker;
    masks.layers[0] = own;
    for (int k = 1; k < frames_; ++k) masks.layers[k] = own + layer * (k - 1);
    return masks;
  }

 private:
  int width_, frames_;
  Buffer<uint8_t> rows_;
};

struct FusionJob {
  const CMultiFusion& engine;
  CleanGhosts& ghosts;
  const MaskRows& maskRows;
  const _tag_utils_IMAGEINFO& output;
  int jobCount;
};

void* weighAndBlendJob(CZEVParallelParam* worker, void* argument) {
  const auto& job = *static_cast<const FusionJob*>(argument);
  const CMultiFusion& engine = job.engine;
  if (worker->index >= job.jobCount) return nullptr;
  const Stack<uint8_t> masks = job.maskRows.of(worker->index);
  std::optional<RowResizer> enlarge[CMultiFusion::kMaxFrames];
  for (int k = 1; k < masks.depth; ++k) enlarge[k].emplace(job.ghosts.maskOf(k, worker->index));
  const RowBand band = rowBand(job.jobCount, worker->index, engine.iHeight);
  for (int begin = band.begin; begin < band.end; begin += kMaskRows) {
    const RowBand rows{begin, std::min(begin + kMaskRows, band.end)};
    for (int y = rows.begin; y < rows.end; ++y) {
      const size_t row = areaOf(engine.iWidth, y - rows.begin);
      for (int k = 1; k < masks.depth; ++k) enlarge[k]->makeRow(y, masks[k] + row);
    }
    weighAndBlendRows(engine, rows, masks, job.output);
  }
  return nullptr;
}

/// Bands are rounded up to even, so an earlier one can reach a few rows into the bottom border.
RowBand averageBand(int workerCount, int workerIndex, int height) {
  if (workerIndex < 0 || workerIndex >= workerCount || height <= 2 * kAverageBorder) return {};
  const int chunk = ((height - 2 * kAverageBorder) / workerCount + 1) & ~1;
  const int begin = kAverageBorder + workerIndex * chunk;
  const bool isLast = workerIndex == workerCount - 1;
  return {begin, isLast ? height - kAverageBorder : std::min(begin + chunk, height)};
}

/// Whether the kept frames and the output have their chroma in pairs, as the blends take it.
bool pairsChroma(const CMultiFusion& engine, const _tag_utils_IMAGEINFO* output) {
  const int kept = std::clamp(engine.iAlignNum, 0, CMultiFusion::kMaxFrames);
  return output && fusionCanWrite(*output) &&
         std::all_of(engine.alignImg, engine.alignImg + kept, fusionCanTake);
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
  if (!pWeight[0]) return kCannotServe;
  return runStep(SMultiFusionJob::kWeigh, iJobNum);
}

int CMultiFusion::doGetGhostWeightThreadNeon(int workerCount, int workerIndex, int) {
  if (!pWeight[0] || keptCount() != iAlignNum) return kCannotServe;
  weighBand(*this, workerCount, workerIndex, weighByMasks);
  return kDone;
}

int CMultiFusion::doGetGhostWeightThread(int workerCount, int workerIndex, int) {
  if (!pWeight[0] || keptCount() != iAlignNum) return kCannotServe;
  weighBand(*this, workerCount, workerIndex, [](auto masks, auto weights, size_t count) {
    plain::weighByMasks(masks, weights, count, 255);
  });
  return kDone;
}

int CMultiFusion::fusionByWeight(_tag_utils_IMAGEINFO* output, int) {
  const StepTimer timer(kBlendSite);
  return runStep(SMultiFusionJob::kBlend, iJobNum, output);
}

int CMultiFusion::fusionByWeightThreadNeon(int workerCount, int workerIndex,
                                           _tag_utils_IMAGEINFO* output, int) {
  if (keptCount() < 1 || !pWeight[0] || !canWrite(output) || !pairsChroma(*this, output)) {
    return kCannotServe;
  }
  blendBand(*this, rowBand(workerCount, workerIndex, iHeight), *output, blendByWeights);
  return kDone;
}

int CMultiFusion::fusionByWeightThread(int workerCount, int workerIndex,
                                       _tag_utils_IMAGEINFO* output, int) {
  if (keptCount() < 1 || !pWeight[0] || !canWrite(output) || !pairsChroma(*this, output)) {
    return kCannotServe;
  }
  blendBand(*this, rowBand(workerCount, workerIndex, iHeight), *output,
            [](auto chroma, auto weights, uint8_t* target, size_t count) {
              plain::blendByWeights(chroma, weights, target, count, 2);
            });
  return kDone;
}

// Only the grids and two rows of each mask for each job are made; no full-size plane is written.
int CMultiFusion::fuseByGhosts(_tag_utils_IMAGEINFO* output) {
  // Detection makes grids of the scale's size in rooms of the grid's, so the two must agree.
  if (iGhostScale < 1 || gridSide(iWidth, iGhostScale) != iSmallW ||
      gridSide(iHeight, iGhostScale) != iSmallH) {
    return kCannotServe;
  }
  const int jobCount = std::clamp(iJobNum, 1, CZEVPThreadPool::kMaxWorkers);
  CleanGhosts ghosts(*this, jobCount);
  const MaskRows maskRows(*this, jobCount);
  if (!ghosts.valid() || !maskRows.valid()) return kCannotServe;
  {
    const StepTimer timer(kGhostDetectionSite);
    if (!ghosts.find(*this)) return kCannotServe;
  }
  {
    const StepTimer timer(kGhostCleanUpSite);
    if (!ghosts.clean(*this)) return kCannotServe;
  }
  {
    // The weights are made within the blend now; hosts still look for this line.
    const StepTimer weights(kWeightSite);
  }
  const StepTimer timer(kBlendSite);
  // The blend writes every byte of planes 0 and 1, which are all that the frames have.
  copyGeometry(inputImg[0], *output);
  FusionJob job{*this, ghosts, maskRows, *output, jobCount};
  runJobs(parallel, weighAndBlendJob, &job, jobCount);
  return kDone;
}

int CMultiFusion::fusionByWeightCL(int, int, _tag_utils_IMAGEINFO* /*output*/, int) {
  return kDone;
}

int CMultiFusion::FusionSimple(_tag_utils_IMAGEINFO* output) {
  if (keptCount() < 1 || !canWrite(output) || !pairsChroma(*this, output)) return kCannotServe;
  const StepTimer timer(kAverageSite);
  imgCopy(&inputImg[0], output);
  return runStep(SMultiFusionJob::kAverage, iJobNum, output);
}

int CMultiFusion::FusionSimpleThread(int workerCount, int workerIndex,
                                     _tag_utils_IMAGEINFO* output) {
  if (!pairsChroma(*this, output)) return kCannotServe;
  if (const int result = FusionSimpleThreadNeon(workerCount, workerIndex, output)) return result;
  const RowBand band = averageBand(workerCount, workerIndex, iHeight);
  averageRows(*this, kChroma, {band.begin / 2, band.end / 2}, *output);
  return kDone;
}

int CMultiFusion::FusionSimpleThreadNeon(int workerCount, int workerIndex,
                                         _tag_utils_IMAGEINFO* output) {
  if (keptCount() < 1 || !canWrite(output)) return kCannotServe;
  averageRows(*this, kLuma, averageBand(workerCount, workerIndex, iHeight), *output);
  return kDone;
}
