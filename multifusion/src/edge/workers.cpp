// What the engine's workers do with their rows.
#include <array>

#include "multifusion/src/edge/engine.h"
#include "multifusion/src/edge/pixel_kernels.h"
#include "utils/src/jobs.h"
#include "zev/edge_enhance.h"

using namespace zev;
using namespace zev::edge;

namespace {

/// Rows are packed, so a worker's band is one stretch of every plane.
struct Stretch {
  // For rows 60 to 119 of a plane 640 wide, the stretch starts at sample 38400 and is 38400
  // samples long. It holds only while the pitch equals the engine's width, which accepts() checks
  // for images from outside.
  Stretch(const CEdgeEnhance& engine, int workerCount, int workerIndex) {
    const RowBand band = rowBand(workerCount, workerIndex, engine.iHeight);
    first = areaOf(engine.iWidth, band.begin);
    size = areaOf(engine.iWidth, band.size());
  }

  template <typename Sample = uint8_t>
  Sample* of(const _tag_utils_IMAGEINFO& image) const {
    // The cast comes before the addition, so the offset counts samples and not bytes: sample 38400
    // of the int16_t detail is at byte 76800.
    return reinterpret_cast<Sample*>(image.plane[0]) + first;
  }

  size_t first;
  size_t size;
};

// A setting of 50 adds the detail once, 0 adds none, and 75 adds it one and a half times, so luma
// 100 with detail 10 becomes 115.
float gainFactor(int gain) {
  constexpr float kUnitGain = 50;
  return static_cast<float>(gain) / kUnitGain;
}

}  // namespace

int CEdgeEnhance::getEdgeThread(int workerCount, int workerIndex) {
  if (!accepts(*this, pSrcImg)) return kCannotServe;
  const Stretch stretch(*this, workerCount, workerIndex);
  // On entry the edge plane must hold the smoothed luma, and on return it holds edge sizes. A
  // second run without new smoothing would take those sizes for luma.
  splitDetail(stretch.of(*pSrcImg), stretch.of(edgeImg), stretch.of<int16_t>(diffImg),
              stretch.size);
  return kDone;
}

int CEdgeEnhance::EdgeClassifyThread(int workerCount, int workerIndex) {
  // Only the engine's own planes are used here, so no source image is needed.
  if (!isInitialised(*this)) return kCannotServe;
  const Stretch stretch(*this, workerCount, workerIndex);
  classifyEdges(stretch.of(edgeImg), std::to_array(aClassThresh), stretch.of(classImg),
                stretch.size);
  return kDone;
}

int CEdgeEnhance::EnhanceByFrequencyThread(int workerCount, int workerIndex) {
  if (!accepts(*this, pSrcImg)) return kCannotServe;
  const Stretch stretch(*this, workerCount, workerIndex);
  const ClassGains gains = {gainFactor(stParam.iGainClass20), gainFactor(stParam.iGainClass21),
                            gainFactor(stParam.iGainClass22), gainFactor(stParam.iGainClass23)};
  // Luma is changed in place, so the workers' bands must not overlap, or some pixels would get
  // their detail twice.
  addDetail(stretch.of(*pSrcImg), stretch.of<int16_t>(diffImg), stretch.of(classImg), gains,
            stretch.size);
  return kDone;
}

int CEdgeEnhance::denoiseByNoiseMaskThread(int workerCount, int workerIndex,
                                           _tag_utils_IMAGEINFO* img) {
  if (!accepts(*this, img)) return kCannotServe;
  const Stretch stretch(*this, workerCount, workerIndex);
  // The image comes with the job and not from pSrcImg. A percentage of 100 keeps a masked pixel as
  // it is, and 0 gives it the smoothed value.
  blendNoise(stretch.of(*img),
             {stretch.of(smoothImg), stretch.of(edgeImg), stretch.of(noiseMaskImg)},
             {stParam.iKeepLow, stParam.iKeepMid, stParam.iKeepHigh}, stretch.size);
  return kDone;
}

// Each worker runs this once on the shared job, which it only reads. The results of the steps are
// dropped, so whoever starts a job has to check the engine and the images beforehand.
void* multithreadEngineEdgeEnhance(CZEVParallelParam* worker, void* job) {
  const auto* const edgeJob = static_cast<const SEdgeEnhanceJob*>(job);
  if (!worker || !edgeJob || !edgeJob->pEngine) return nullptr;
  const auto& [task, engine, image] = *edgeJob;
  switch (task) {
    case SEdgeEnhanceJob::kSplitDetail:
      engine->getEdgeThread(worker->count, worker->index);
      break;
    case SEdgeEnhanceJob::kClassify:
      engine->EdgeClassifyThread(worker->count, worker->index);
      break;
    case SEdgeEnhanceJob::kEnhance:
      engine->EnhanceByFrequencyThread(worker->count, worker->index);
      break;
    case SEdgeEnhanceJob::kBlendNoise:
      // Only this task uses the job's image. If it is null, accepts() turns it down and nothing is
      // written.
      engine->denoiseByNoiseMaskThread(worker->count, worker->index, image);
      break;
    default:
      break;
  }
  return nullptr;
}
