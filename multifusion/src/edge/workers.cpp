// What the engine's workers do with their rows.
#include <array>

#include "multifusion/src/edge/pixel_kernels.h"
#include "utils/src/jobs.h"
#include "zev/edge_enhance.h"

using namespace zev;

namespace {

/// Rows are packed, so a worker's band is one stretch of every plane.
struct Stretch {
  Stretch(const CEdgeEnhance& engine, int workerCount, int workerIndex) {
    const RowBand band = rowBand(workerCount, workerIndex, engine.iHeight);
    first = areaOf(engine.iWidth, band.begin);
    size = areaOf(engine.iWidth, band.size());
  }

  template <typename Sample = uint8_t>
  Sample* of(const _tag_utils_IMAGEINFO& image) const {
    return reinterpret_cast<Sample*>(image.plane[0]) + first;
  }

  size_t first;
  size_t size;
};

float gainFactor(int gain) {
  constexpr float kUnitGain = 50;
  return static_cast<float>(gain) / kUnitGain;
}

}  // namespace

int CEdgeEnhance::getEdgeThread(int count, int index) {
  const Stretch stretch(*this, count, index);
  splitDetail(stretch.of(*pSrcImg), stretch.of(edgeImg), stretch.of<int16_t>(diffImg),
              stretch.size);
  return 0;
}

int CEdgeEnhance::EdgeClassifyThread(int count, int index) {
  const Stretch stretch(*this, count, index);
  classifyEdges(stretch.of(edgeImg), std::to_array(aClassThresh), stretch.of(classImg),
                stretch.size);
  return 0;
}

int CEdgeEnhance::EnhanceByFrequencyThread(int count, int index) {
  const Stretch stretch(*this, count, index);
  const ClassGains gains = {gainFactor(stParam.iGainClass20), gainFactor(stParam.iGainClass21),
                            gainFactor(stParam.iGainClass22), gainFactor(stParam.iGainClass23)};
  addDetail(stretch.of(*pSrcImg), stretch.of<int16_t>(diffImg), stretch.of(classImg), gains,
            stretch.size);
  return 0;
}

int CEdgeEnhance::denoiseByNoiseMaskThread(int count, int index, _tag_utils_IMAGEINFO* img) {
  const Stretch stretch(*this, count, index);
  blendNoise(stretch.of(*img),
             {stretch.of(smoothImg), stretch.of(edgeImg), stretch.of(noiseMaskImg)},
             {stParam.iKeepLow, stParam.iKeepMid, stParam.iKeepHigh}, stretch.size);
  return 0;
}

void* multithreadEngineEdgeEnhance(CZEVParallelParam* worker, void* job) {
  const auto& [task, engine, image] = *static_cast<const SEdgeEnhanceJob*>(job);
  switch (task) {
    case SEdgeEnhanceJob::kDetail:
      engine->getEdgeThread(worker->count, worker->index);
      break;
    case SEdgeEnhanceJob::kClassify:
      engine->EdgeClassifyThread(worker->count, worker->index);
      break;
    case SEdgeEnhanceJob::kEnhance:
      engine->EnhanceByFrequencyThread(worker->count, worker->index);
      break;
    case SEdgeEnhanceJob::kBlendNoise:
      engine->denoiseByNoiseMaskThread(worker->count, worker->index, image);
      break;
    default:
      break;
  }
  return nullptr;
}
