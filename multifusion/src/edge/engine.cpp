// The life of the engine and the order of its steps.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "multifusion/src/edge/engine.h"
#include "multifusion/src/edge/pixel_kernels.h"
#include "multifusion/src/regions.h"
#include "multifusion/src/step_timer.h"
#include "platform/log.h"
#include "utils/src/jobs.h"
#include "zev/edge_enhance.h"

using namespace zev;
using namespace zev::edge;

namespace {

// An edge value takes the first class whose threshold it is below: 7 is faint, 8 is fine, 69 is
// medium and 254 is strong. 255 is below none and counts as saturated.
constexpr ClassThresholds kClassThresholds = {8, 30, 70, 255};
constexpr int kDetailKernel = 51;
constexpr int kSpeckSizeAtLevelZero = 40;

constexpr LogSite kProcessEntrySite{"process", 255};
constexpr LogSite kRefusalSite{"process", 263};
constexpr LogSite kParametersSite{"process", 268};
constexpr LogSite kSharpenedSite{"process", 294};
constexpr LogSite kProcessTimeSite{"process", 304};
constexpr LogSite kEdgeEntrySite{"getEdge", 880};
constexpr LogSite kEdgeTimeSite{"getEdge", 895};
constexpr LogSite kEdgeExitSite{"getEdge", 898};
constexpr LogSite kClassifySite{"EdgeClassify", 713};
constexpr LogSite kEnhanceSite{"EnhanceByFrequency", 1177};
constexpr LogSite kNoiseSmoothingSite{"denoise", 1117};
constexpr LogSite kNoiseEdgesSite{"denoise", 1126};
constexpr LogSite kNoiseMaskSite{"denoise", 1142};
constexpr LogSite kNoiseBlendSite{"denoise", 1156};

// Each pointer is cleared as it is freed, so a second call frees nothing twice, and
// isInitialised() is false from here until Init() has allocated the noise mask again.
void freePlanes(CEdgeEnhance& engine) {
  for (_tag_utils_IMAGEINFO* image : {&engine.edgeImg, &engine.diffImg, &engine.classImg,
                                      &engine.smoothImg, &engine.noiseMaskImg}) {
    std::free(std::exchange(image->plane[0], nullptr));
  }
}

void runStep(CEdgeEnhance& engine, SEdgeEnhanceJob::Task task,
             _tag_utils_IMAGEINFO* image = nullptr) {
  // The job lives on this stack frame, so no worker may use it once runStep() has returned.
  SEdgeEnhanceJob job{task, &engine, image};
  runJobs(engine.parallel, multithreadEngineEdgeEnhance, &job, engine.iJobNum);
}

}  // namespace

CEdgeEnhance::CEdgeEnhance() = default;

CEdgeEnhance::~CEdgeEnhance() { freePlanes(*this); }

int CEdgeEnhance::Init(int width, int height) {
  pSrcImg = nullptr;
  iJobNum = kJobCount;
  stParam = {};
  freePlanes(*this);
  for (_tag_utils_IMAGEINFO* image : {&edgeImg, &classImg, &diffImg, &smoothImg, &noiseMaskImg}) {
    // The signed detail takes an int16_t per pixel, for which a plane of one byte per pixel would
    // be too small.
    const int format = image == &diffImg ? IMG_FMT_RGB24 : IMG_FMT_GRAY8;
    // A failure here can leave earlier planes allocated. They stay with the engine until the next
    // Init() or the destructor frees them.
    if (zev_utils::mallocImginfo(*image, width, width, height, format) != 0) return kNoImage;
  }
  iWidth = width;
  iHeight = height;
  std::copy(kClassThresholds.begin(), kClassThresholds.end(), aClassThresh);
  return kDone;
}

int CEdgeEnhance::process(_tag_utils_IMAGEINFO* img, const SEdgeEnhanceParam* param) {
  logTrace(kProcessEntrySite);
  if (!param || !accepts(*this, img)) {
    logTrace(kRefusalSite);
    return kCannotServe;
  }
  const StepTimer timer(kProcessTimeSite, StepTimer::Style::kEdge);
  // The workers find the luma through this pointer, so it has to be set before the first step
  // runs.
  pSrcImg = img;
  // The caller's image keeps this change. accepts() has already made sure that the pitch equals
  // the engine's width.
  img->width = img->pitch[0];
  logError("%s %d w,h[%d %d],EElevel=%3d denoiselevel=%3d", kParametersSite.name,
           kParametersSite.line, img->width, img->height, param->iEELevel, param->iDenoiseLevel);
  // The workers read their gains and percentages from this copy, and denoise() reads its level
  // from it.
  stParam = *param;

  // The order matters: getEdge() fills the edge and detail planes, EdgeClassify() turns the edges
  // into classes, and EnhanceByFrequency() uses detail and classes to change the image in place.
  // denoise() then works on the sharpened image and overwrites the edge plane.
  if (stParam.iEELevel >= 1) {
    if (const int result = getEdge(img, &edgeImg, nullptr, kDetailKernel)) return result;
    EdgeClassify();
    EnhanceByFrequency(nullptr, nullptr, nullptr, nullptr);
  }
  logTrace(kSharpenedSite);
  return denoise(img);
}

int CEdgeEnhance::getEdge(const _tag_utils_IMAGEINFO* img, _tag_utils_IMAGEINFO* edge,
                          _tag_utils_IMAGEINFO*, int kernel) {
  logTrace(kEdgeEntrySite);
  // The split step reads its luma from pSrcImg, so that image is checked as well as the one passed
  // in.
  if (!accepts(*this, pSrcImg) || !accepts(*this, img) || !accepts(*this, edge)) {
    return kCannotServe;
  }
  {
    const StepTimer timer(kEdgeTimeSite, StepTimer::Style::kEdge);
    // The edge plane holds the smoothed luma for a while, until the split step replaces it with
    // the size of the difference.
    const int result = smoothAtEighth(parallel, iJobNum, img->plane[0], edge->plane[0], iWidth,
                                      iHeight, kernel, 0.0);
    if (result != kDone) return result;
    runStep(*this, SEdgeEnhanceJob::kSplitDetail);
  }
  logTrace(kEdgeExitSite);
  return kDone;
}

int CEdgeEnhance::EdgeClassify() {
  if (!isInitialised(*this)) return kCannotServe;
  const StepTimer timer(kClassifySite, StepTimer::Style::kEdge);
  runStep(*this, SEdgeEnhanceJob::kClassify);
  return kDone;
}

int CEdgeEnhance::EnhanceByFrequency(_tag_utils_IMAGEINFO*, unsigned char*, unsigned char*, char*) {
  if (!accepts(*this, pSrcImg)) return kCannotServe;
  const StepTimer timer(kEnhanceSite, StepTimer::Style::kEdge);
  runStep(*this, SEdgeEnhanceJob::kEnhance);
  return kDone;
}

int CEdgeEnhance::denoise(_tag_utils_IMAGEINFO* img) {
  // A level below 1 is a success that changes nothing, and the image is not even checked.
  if (stParam.iDenoiseLevel < 1) return kDone;
  if (!accepts(*this, img)) return kCannotServe;

  StepTimer timer;
  int result = smoothAtEighth(parallel, iJobNum, img->plane[0], smoothImg.plane[0], iWidth, iHeight,
                              kNoiseKernel, kNoiseSigma);
  if (result != kDone) return result;
  timer.lap(kNoiseSmoothingSite, "getSmoothFast");

  // The edges are measured anew against the light smoothing, so the ones getEdge() left in this
  // plane are lost.
  measureEdges(img->plane[0], smoothImg.plane[0], edgeImg.plane[0], areaOf(iWidth, iHeight));
  timer.lap(kNoiseEdgesSite, "getedge");

  // Level 10 gives a limit of 50. Capping the level first keeps the sum from overflowing: the
  // largest int gives just the largest int.
  const int limit =
      std::min(stParam.iDenoiseLevel, INT_MAX - kSpeckSizeAtLevelZero) + kSpeckSizeAtLevelZero;
  result = GetNoiseByEdge(iWidth, iHeight, edgeImg.plane[0], noiseMaskImg.plane[0], limit,
                          kEightNeighbours);
  if (result != kDone) return result;
  timer.lap(kNoiseMaskSite, "getnoise");

  // This is the first step that writes to the image, so a failure in the steps above leaves it as
  // denoise() received it.
  runStep(*this, SEdgeEnhanceJob::kBlendNoise, img);
  timer.lap(kNoiseBlendSite, "fusion");
  return kDone;
}
