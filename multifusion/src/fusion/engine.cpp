// The life of the fusion engine: its planes, its inputs and the order of its steps.

#include "multifusion/src/fusion/engine.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>

#include "multifusion/src/step_timer.h"
#include "utils/src/buffer.h"
#include "utils/src/descriptor.h"
#include "utils/src/jobs.h"
#include "utils/src/numeric.h"
#include "zev/ghost_mask.h"

using namespace zev;
using namespace zev::fusion;

namespace {

constexpr LogSite kRequestSite{"doMultiFusionProcess", 2183};
constexpr int kBlockSize = 32;
constexpr int kBlockSearchRadius = 5;
constexpr int kWidthMultiple = 8;

/// Points the first `count` entries of `planes` into one new block, which entry 0 owns.
template <typename T>
bool allocateSeries(T* (&planes)[CMultiFusion::kMaxFrames], int count, size_t planeSize) {
  T* block = allocate<T>(count * planeSize).release();
  for (int k = 0; block && k < count; ++k) planes[k] = block + k * planeSize;
  return block != nullptr;
}

template <typename T>
void releaseSeries(T* (&planes)[CMultiFusion::kMaxFrames]) {
  std::free(planes[0]);
  std::ranges::fill(planes, nullptr);
}

bool isUnsetOr(int value, int expected) { return value == 0 || value == expected; }

/// The output's planes are written packed, so a larger stated size or pitch only leaves room.
bool isUnsetOrHolds(int value, int needed) { return value == 0 || value >= needed; }

int runJob(CZEVParallelParam worker, const SMultiFusionJob& job) {
  const auto [task, engine, output] = job;
  const auto [index, count] = worker;
  switch (task) {
    case SMultiFusionJob::kAlignFrames:
      return engine->AlignGlobalThread(count, index);
    case SMultiFusionJob::kBuildIntegrals:
      return engine->getGrayRegionSumThread(count, index);
    case SMultiFusionJob::kAlignBlocks:
      return engine->AlignBlockThread(count, index);
    case SMultiFusionJob::kAverage:
      return engine->FusionSimpleThread(count, index, output);
    case SMultiFusionJob::kDetectGhosts:
      return engine->doGetGhostThread(count, index);
    case SMultiFusionJob::kCleanGhosts:
      return engine->doGhostPostprocessThread(count, index, 0);
    case SMultiFusionJob::kWeigh:
      return engine->doGetGhostWeightThreadNeon(count, index, 0);
    case SMultiFusionJob::kBlend:
      return engine->fusionByWeightThreadNeon(count, index, output, 0);
    default:
      return kDone;
  }
}

}  // namespace

int doMultiFusionProcess(int frameCount, int width, int height, _tag_utils_IMAGEINFO** inputs,
                         _tag_utils_IMAGEINFO* output, int keyIndex) {
  const long long start = GetMS();
  CMultiFusion engine;
  if (const int result = engine.Init(width, height, frameCount, keyIndex)) return result;

  const StepTimer timer(kRequestSite, start);
  for (int i = 0; i < frameCount; ++i) engine.setInputImage(inputs ? inputs[i] : nullptr);
  const int result = OnePass::process(engine, output);
  if (result != kDone) logError("mfnr result failed error code = %d", result);
  return result;
}

void setKeyFrameAndFrameIndex(int frameCount, int& keyIndex, int* order) {
  if (keyIndex < 0 || keyIndex >= frameCount) keyIndex = frameCount / 2;
  for (int slot = 0; slot < frameCount; ++slot) {
    order[slot] = slot == 0 ? keyIndex : slot - (slot <= keyIndex);
  }
}

CMultiFusion::CMultiFusion() { parallel.Init(iJobNum); }

CMultiFusion::~CMultiFusion() { releasePlanes(); }

int CMultiFusion::Init(int width, int height, int frameCount, int keyIndex) {
  // The planes of a burst of the same shape serve again: their pages are in memory already.
  const bool keepsPlanes =
      pGhost[0] && width == iWidth && height == iHeight && frameCount == iFrameNum;
  if (!keepsPlanes) releasePlanes();
  std::ranges::fill(inputImg, _tag_utils_IMAGEINFO{});
  iInputNum = 0;
  iAlignNum = 0;
  iFrameNum = frameCount;
  iWidth = width;
  iHeight = height;
  iGhostScale = kGhostScale;
  getScaleAndAlignSize(width, height, iGhostScale, iSmallW, iSmallH);
  const size_t area = areaOf(width, height);
  iImgSize = area <= INT_MAX ? static_cast<int>(area) : 0;
  if (frameCount < 1 || frameCount > kMaxFrames || iImgSize == 0) return kCannotServe;

  iSearchRadius = kBlockSearchRadius;
  iBlockW = iBlockH = kBlockSize;
  iBlockNumX = (width - 2 * iSearchRadius) / iBlockW;
  iBlockNumY = (height - 2 * iSearchRadius) / iBlockH;
  iBlockStartX = (width - iBlockW * iBlockNumX) / 2;
  iBlockStartY = (height - iBlockH * iBlockNumY) / 2;
  if (!keepsPlanes && !allocatePlanes()) {
    releasePlanes();
    return kCannotServe;
  }

  iKeyFrame = keyIndex;
  setKeyFrameAndFrameIndex(frameCount, iKeyFrame, frameIndex);
  return kDone;
}

bool CMultiFusion::allocatePlanes() {
  // Pages that no step touches, such as the masks and weights on the one-pass road, cost nothing.
  return allocateSeries(pBlockParam, iFrameNum, areaOf(iBlockNumX, iBlockNumY)) &&
         allocateSeries(pIntegral, iFrameNum, iImgSize) &&
         allocateSeries(pGhost, iFrameNum, maskSize(iWidth, iHeight)) &&
         allocateSeries(pWeight, iFrameNum, iImgSize);
}

void CMultiFusion::releasePlanes() {
  releaseSeries(pBlockParam);
  releaseSeries(pIntegral);
  releaseSeries(pWeight);
  releaseSeries(pGhost);
}

int CMultiFusion::setInputImage(const _tag_utils_IMAGEINFO* frame) {
  if (!pGhost[0] || iInputNum >= iFrameNum) return kDone;
  const ptrdiff_t slot = std::ranges::find(frameIndex, iInputNum) - frameIndex;
  if (frame) inputImg[slot] = *frame;  // process() refuses a slot that stays empty.
  ++iInputNum;
  return kDone;
}

bool CMultiFusion::hasValidBurst() const {
  if (iInputNum < 1 || iWidth % kWidthMultiple != 0 || iHeight % 2 != 0) return false;
  return std::all_of(inputImg, inputImg + iFrameNum, [this](const _tag_utils_IMAGEINFO& frame) {
    return fusionCanTake(frame) && frame.plane[0] && frame.plane[1] && frame.width == iWidth &&
           frame.height == iHeight && isUnsetOr(frame.pitch[0], iWidth) &&
           isUnsetOr(frame.pitch[1], iWidth);
  });
}

int CMultiFusion::keptCount() const {
  // A host may write the field; the kept list and the masks hold no more frames than the burst.
  return iAlignNum >= 0 && iAlignNum <= std::min(iFrameNum, kMaxFrames) ? iAlignNum : 0;
}

bool CMultiFusion::canWrite(const _tag_utils_IMAGEINFO* output) const {
  return output && output->plane[0] && output->plane[1] && isUnsetOrHolds(output->width, iWidth) &&
         isUnsetOrHolds(output->height, iHeight) && isUnsetOrHolds(output->pitch[0], iWidth) &&
         isUnsetOrHolds(output->pitch[1], iWidth);
}

bool CMultiFusion::canTakeKeyFrame(const _tag_utils_IMAGEINFO* output) const {
  return canWrite(output) && fusionCanWrite(*output);
}

int CMultiFusion::process(_tag_utils_IMAGEINFO* output) {
  return processWith(output, &CMultiFusion::fuseStepByStep);
}

int OnePass::process(CMultiFusion& engine, _tag_utils_IMAGEINFO* output) {
  return engine.processWith(output, &CMultiFusion::fuseByGhosts);
}

int CMultiFusion::processWith(_tag_utils_IMAGEINFO* output,
                              int (CMultiFusion::*fuse)(_tag_utils_IMAGEINFO*)) {
  if (iInputNum < 1) return kNoInput;
  if (iInputNum < 2 || !canTakeKeyFrame(output)) return kCannotServe;
  if (const int result = imageAlignGlobalAverageLight()) return result;
  if (iAlignNum < 2) return kNothingAligned;
  if (const int result = (this->*fuse)(output)) return result;
  logError("mfnr result  success use img = %d", iAlignNum);
  return kDone;
}

int CMultiFusion::fuseStepByStep(_tag_utils_IMAGEINFO* output) {
  if (const int result = doGetGhost()) return result;
  if (const int result = doGhostPostprocess(0)) return result;
  if (const int result = doGetGhostWeight(0)) return result;
  // The blend writes every byte of planes 0 and 1, which are all that the frames have.
  copyGeometry(inputImg[0], *output);
  return fusionByWeight(output, 0);
}

namespace {

/// A step's job record, and beside it how many jobs it runs and whether any of them failed.
struct StepJob {
  SMultiFusionJob job;
  int jobCount;
  std::atomic<bool> failed{false};
};

void* runStepJob(CZEVParallelParam* worker, void* step) {
  auto& stepJob = *static_cast<StepJob*>(step);
  // The jobs share the work by their own number: the pool's is larger when fewer jobs run, and
  // its workers beyond them get no share.
  if (runJob({worker->index, stepJob.jobCount}, stepJob.job) != kDone) stepJob.failed = true;
  return nullptr;
}

}  // namespace

int CMultiFusion::runStep(SMultiFusionJob::Task task, int jobCount, _tag_utils_IMAGEINFO* output) {
  StepJob step{{task, this, output}, std::max(jobCount, 1)};
  runJobs(parallel, runStepJob, &step, step.jobCount);
  return step.failed ? kCannotServe : kDone;
}

void* multithreadEngineMulti(CZEVParallelParam* worker, void* job) {
  const auto* const multiJob = static_cast<const SMultiFusionJob*>(job);
  if (worker && multiJob && multiJob->pEngine) runJob(*worker, *multiJob);
  return nullptr;
}
