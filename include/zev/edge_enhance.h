/// @file
/// The edge engine, which sharpens and denoises a luma plane in place, and its companions.
///
/// A pixel's detail is its difference from a smoothed copy of the plane, and its edge value is the
/// size of that difference. All planes are packed.
#pragma once

#include <cstdint>

#include "zev/export.h"
#include "zev/image.h"
#include "zev/parallel.h"
#include "zev/regions.h"

/// How to process a frame. Any values are accepted; results are clamped to 0..255.
///
/// A gain of 50 adds a pixel's detail once, 0 leaves the pixel alone, and a negative gain softens.
/// A keep percentage of 100 leaves a noise pixel alone, and 0 replaces it by its smoothed value.
struct SEdgeEnhanceParam {
  int32_t iEELevel;       ///< 1 or more turns sharpening on.
  int32_t iGainClass20;   ///< For edge values below 8.
  int32_t iGainClass23;   ///< For 70 to 254. An edge value of 255 is class 4, which has no gain.
  int32_t iGainClass22;   ///< For 30 to 69.
  int32_t iGainClass21;   ///< For 8 to 29.
  int32_t iDenoiseLevel;  ///< 1 or more turns denoising on, for specks of up to 40 + this pixels.
  int32_t iKeepHigh;      ///< For edge values of 70 and more.
  int32_t iKeepMid;       ///< For 30 to 69.
  int32_t iKeepLow;       ///< For edge values below 30.
};

/// Init() once, then process() each frame. The engine holds 7 bytes per pixel, and starts 8 workers
/// with its first frame.
class CEdgeEnhance {
 public:
  ZEV_API CEdgeEnhance();
  ZEV_API ~CEdgeEnhance();
  CEdgeEnhance(const CEdgeEnhance&) = delete;
  CEdgeEnhance& operator=(const CEdgeEnhance&) = delete;

  /// Allocates the work planes, in place of those of an earlier call. `width` is the frames' pitch.
  /// @return 0, or 4 when a plane cannot be allocated. The engine then refuses every frame.
  ZEV_API int Init(int width, int height);

  /// Sharpens plane 0 of `img`, then denoises it. Sets the descriptor's width to its pitch.
  /// @return 0. Or 1 with nothing changed: for a null pointer or plane, without a successful
  /// Init(), for a pitch or height other than Init()'s, and for a plane under 8x8. Or, when memory
  /// runs out, 4 from smoothing or 1 from the search for noise; the frame is then as the stage that
  /// failed found it, so either untouched or only sharpened.
  ZEV_API int process(_tag_utils_IMAGEINFO* img, const SEdgeEnhanceParam* param);

  /// @name The steps of process()
  /// They use the frame and the parameters of the last process() call. Each returns 0, or 1 when it
  /// lacks a frame that process() would accept.
  /// @{

  /// Smooths `img` into `edge`, which is `edgeImg`, then turns that into edge values and fills
  /// `diffImg`. @return Also the failure of getSmoothFast().
  ZEV_API int getEdge(const _tag_utils_IMAGEINFO* img, _tag_utils_IMAGEINFO* edge,
                      _tag_utils_IMAGEINFO* unused, int kernel);

  /// Fills `classImg` from the edge values. Needs a successful Init(), but no frame.
  ZEV_API int EdgeClassify();

  /// Adds each pixel's detail to the frame, times the gain of its class. No argument is read.
  ZEV_API int EnhanceByFrequency(_tag_utils_IMAGEINFO*, unsigned char*, unsigned char*, char*);

  /// Blends the small specks of `img` towards a smoothed copy; does nothing at a level below 1.
  /// @return Also the failure of getSmoothFast() or GetNoiseByEdge(), with `img` unchanged.
  ZEV_API int denoise(_tag_utils_IMAGEINFO* img);

  /// @}
  /// @name One worker's share of each step
  /// Each returns 0, or 1 with nothing done when its step would refuse to run.
  /// @{
  ZEV_API int getEdgeThread(int workerCount, int workerIndex);
  ZEV_API int EdgeClassifyThread(int workerCount, int workerIndex);
  ZEV_API int EnhanceByFrequencyThread(int workerCount, int workerIndex);
  ZEV_API int denoiseByNoiseMaskThread(int workerCount, int workerIndex, _tag_utils_IMAGEINFO* img);
  /// @}

  /// After getEdge(), fills `classImg` by regions of edge values above 19 instead of by pixels. A
  /// region is class 22 when its mean is 30 to 69 and otherwise 21, plus 20 when it has at most 100
  /// pixels. All other pixels are class 1.
  /// @return 0, or 1 without a successful Init(). Also 1 when memory runs out; `classImg` then
  /// holds 255 in the regions and 0 elsewhere.
  ZEV_API int EdgePostProcess();

  /// Smooths plane 0 of `img` and finds its specks of up to `limit` pixels, both at a reduced size,
  /// and scales the results back up. Each output takes pitch * height bytes. Needs no Init().
  /// @return 0; 4 for a missing or empty plane, a reduced size larger than the frame, or when an
  /// image cannot be allocated; 1 when GetNoiseByEdge() fails.
  ZEV_API int fastGetEdgeAndNoiseMask(const _tag_utils_IMAGEINFO* img, int smallWidth,
                                      int smallHeight, unsigned char* maskOut,
                                      unsigned char* smoothOut, int limit);

  int32_t iWidth = 0;
  int32_t iHeight = 0;
  int32_t iJobNum = 0;
  SEdgeEnhanceParam stParam = {};
  unsigned char aClassThresh[4] = {};       ///< Classes 20 to 23 lie below these edge values.
  _tag_utils_IMAGEINFO* pSrcImg = nullptr;  ///< The host's descriptor of the last frame.
  _tag_utils_IMAGEINFO edgeImg = {};        ///< Edge values.
  _tag_utils_IMAGEINFO diffImg = {};        ///< Detail, as one int16_t per pixel.
  _tag_utils_IMAGEINFO smoothImg = {};      ///< The smoothed copy of denoise().
  _tag_utils_IMAGEINFO classImg = {};       ///< Class codes.
  _tag_utils_IMAGEINFO noiseMaskImg = {};   ///< Non-zero for noise pixels.
  CZEVParallel parallel;
};

/// The argument of multithreadEngineEdgeEnhance().
struct SEdgeEnhanceJob {
  enum Task : int32_t { kSplitDetail = 10, kClassify = 11, kEnhance = 12, kBlendNoise = 13 };

  int32_t iTaskId;
  CEdgeEnhance* pEngine;
  _tag_utils_IMAGEINFO* pImg;  ///< For kBlendNoise only.
};

/// The engine's job function. `job` is an SEdgeEnhanceJob; an unknown task, or a null worker, job
/// or engine, does nothing.
/// @return Null.
ZEV_API void* multithreadEngineEdgeEnhance(CZEVParallelParam* worker, void* job);

/// Approximates a wide Gaussian by one of 2 * (kernel / 16) + 1 taps, at least 3, at an eighth of
/// the width and height. A kernel above the longer side of the plane counts as that side. A sigma
/// of 0 is derived from the number of taps. It resizes on 8 workers of its own, which end with the
/// call.
/// @return 0, or 4 when the plane is under 8x8 or memory runs out.
ZEV_API int getSmoothFast(const unsigned char* src, unsigned char* dst, int width, int height,
                          int kernel, double sigma);

/// Writes a class map as raw RGB to /data/vendor/camera_dump/Frequency-<width>x<height>.raw: green
/// for classes 21 and 42, blue for 22 and 43, red for 23, white for 41 and otherwise black. The
/// folder must exist; a failure, or a null map, is not reported and writes nothing.
ZEV_API void dumpFrequency(const unsigned char* map, int width, int height);
