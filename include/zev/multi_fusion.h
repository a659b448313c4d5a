/// @file
/// Burst noise reduction: aligns up to seven frames to a key frame and averages them wherever
/// nothing moved.
///
/// Frames are two-plane 4:2:0 (NV21 or NV12) of one size, with a width that is a multiple of 8, an
/// even height, and pitches that equal the width or are 0. Their plane 1 holds width x height / 2
/// bytes of interleaved chroma, so every engine step that reads or writes chroma refuses
/// IMG_FMT_I420 frames with 1, touching nothing: the requests, the alignment, and both blends.
#pragma once

#include <cstdint>

#include "zev/alignment.h"
#include "zev/export.h"
#include "zev/image.h"
#include "zev/parallel.h"

/// Fuses a burst into `output`. The frames that align are shifted in place in the host's buffers;
/// the key frame is never changed. No mask or weight plane is written: the engine of this call
/// weighs and blends a band of rows at a time, with the same bytes as CMultiFusion::process().
/// @param output Arrives with planes 0 and 1, which may be the key frame's own. It is written
/// packed, and receives the key frame's format, size and pitches. A size or pitch that it already
/// states, unless 0, must be at least the burst's. An IMG_FMT_I420 output with a third plane is
/// refused; a format of 0 without one is taken as not yet set, as a cleared descriptor leaves it.
/// @param keyIndex The frame to align to. An index outside the burst, such as -1, is the middle.
/// @return 0; 1 for a burst that is not 2 to 7 frames as described above (an I420 frame among
/// them included) or an output as refused above, with nothing touched, or when memory runs out; 2
/// when no frame aligns with the key frame. Only 0 writes the output.
ZEV_API int doMultiFusionProcess(int frameCount, int width, int height,
                                 _tag_utils_IMAGEINFO** inputs, _tag_utils_IMAGEINFO* output,
                                 int keyIndex);

class CMultiFusion;

namespace zev {
namespace fusion {
struct OnePass;
}
}  // namespace zev

/// The argument of multithreadEngineMulti().
struct SMultiFusionJob {
  enum Task : int32_t {
    kAlignFrames = 10,
    kBuildIntegrals = 11,
    kAlignBlocks = 12,
    kAverage = 13,
    kDetectGhosts = 14,
    kCleanGhosts = 15,
    kWeigh = 16,
    kBlend = 17,
  };

  int32_t iTaskId;
  CMultiFusion* pEngine;
  _tag_utils_IMAGEINFO* pImg;  ///< The output, for kAverage and kBlend only.
};

/// The engine's job function. `job` is an SMultiFusionJob; an unknown task, or a null worker, job
/// or engine, does nothing.
/// @return Null.
ZEV_API void* multithreadEngineMulti(CZEVParallelParam* worker, void* job);

/// The engine behind doMultiFusionProcess(): Init(), setInputImage() once per frame, process().
///
/// The steps of process() can also be run one by one, and so can the jobs of each step. They return
/// 0, or 1 when what they work on is missing or memory runs out. Unnamed arguments are unused.
class CMultiFusion {
 public:
  static constexpr int kMaxFrames = 7;

  /// How a frame lies against the key frame.
  struct SGlobalMV {
    int dx;  ///< The shift that moves it onto the key frame.
    int dy;
    int match;
    int reserved;
  };

  /// Starts the engine's 8 workers.
  ZEV_API CMultiFusion();
  ZEV_API ~CMultiFusion();
  CMultiFusion(const CMultiFusion&) = delete;
  CMultiFusion& operator=(const CMultiFusion&) = delete;

  /// Prepares for a burst, and forgets any earlier one: makes the work planes, those of `pGhost`
  /// and `pWeight` included. A burst of the same size and count keeps them, and their contents
  /// until the steps overwrite them.
  /// @return 0, or 1 for a count outside 1 to 7, an empty frame or one of more than 2^31 - 1
  /// pixels, or when the work planes cannot be allocated.
  ZEV_API int Init(int width, int height, int frameCount, int keyIndex);

  /// Takes a copy of the next frame's descriptor. Frames beyond the count are ignored. @return 0.
  ZEV_API int setInputImage(const _tag_utils_IMAGEINFO* frame);

  /// Runs steps 1 to 5 one after the other, and gives the output the key frame's format, size and
  /// pitches before step 5. It leaves `iAlignNum`, `alignImg`, and the masks and weights of the
  /// kept frames in the engine, as the steps run one by one leave them.
  /// @return As doMultiFusionProcess(); also 1 when frames are still missing, 3 when none was set.
  ZEV_API int process(_tag_utils_IMAGEINFO* output);

  /// Step 1: shifts the frames onto the key frame, and lists those that fit in `alignImg`. It and
  /// its jobs give 1, with nothing shifted, for frames that are not as described above.
  ZEV_API int imageAlignGlobalAverageLight();
  ZEV_API int AlignGlobalThread(int, int slot);
  /// 1 to keep a frame: matched and shifted by up to 31 pixels, or unmatched and by up to 15.
  ZEV_API int isAlign(int match, int dx, int dy);

  /// Step 2: the raw ghost mask of each kept frame, on the grid of `iGhostScale`. Gives 1, with
  /// nothing written, when that grid does not fit in the masks that Init() made.
  ZEV_API int doGetGhost();
  ZEV_API int doGetGhostThread(int workerCount, int workerIndex);

  /// Step 3: cleans the masks and enlarges them to the frame's size, every job taking a band of
  /// each. Of each `iSmallW` x `iSmallH` grid, the cells that stand for pixels at `iGhostScale` are
  /// enlarged. When memory runs out, every mask stays as it was. Gives 1, with nothing written,
  /// when that grid does not fit in the masks that Init() made or the scale is below 1.
  ZEV_API int doGhostPostprocess(int);
  ZEV_API int doGhostPostprocessThread(int workerCount, int workerIndex, int);

  /// Step 4: turns the masks into weights that add up to 256 at each pixel, in the planes of
  /// `pWeight`. It and its jobs give 1 when Init() has made none.
  ZEV_API int doGetGhostWeight(int);
  ZEV_API int doGetGhostWeightThreadNeon(int workerCount, int workerIndex, int);
  /// A variant that counts the key frame as 255 instead of 256. No step uses it.
  ZEV_API int doGetGhostWeightThread(int workerCount, int workerIndex, int);

  /// Step 5: writes the weighted average into the planes of `output`, by the weights that step 4
  /// left. Gives 1 when Init() has made no weight planes, and refuses I420 as FusionSimple() does.
  ZEV_API int fusionByWeight(_tag_utils_IMAGEINFO* output, int);
  ZEV_API int fusionByWeightThreadNeon(int workerCount, int workerIndex,
                                       _tag_utils_IMAGEINFO* output, int);
  /// A variant in which both bytes of a chroma pair take one pixel's weights. No step uses it.
  ZEV_API int fusionByWeightThread(int workerCount, int workerIndex, _tag_utils_IMAGEINFO* output,
                                   int);
  /// Does nothing.
  ZEV_API int fusionByWeightCL(int, int, _tag_utils_IMAGEINFO* output, int);

  /// Optional after step 1: also drops the frames with too many unmatched 32x32 blocks. Each 1000
  /// in the key frame's aux0 widens the allowance by 5%, up to double.
  /// @return 0, or 4 when fewer than two frames remain.
  ZEV_API int imageAlignBlock();
  ZEV_API int getGrayRegionSumThread(int, int frame);
  ZEV_API int AlignBlockThread(int, int frame);

  /// Instead of steps 2 to 5: the plain mean of the kept frames, inside a border of 32 pixels that
  /// is the key frame's. It and FusionSimpleThread() give 1, with nothing written, when a kept
  /// frame is I420 or the output is an IMG_FMT_I420 one with a third plane; a format of 0 without
  /// one is taken as not yet set, as a cleared descriptor leaves it.
  ZEV_API int FusionSimple(_tag_utils_IMAGEINFO* output);
  ZEV_API int FusionSimpleThread(int workerCount, int workerIndex, _tag_utils_IMAGEINFO* output);
  /// A variant that leaves the chroma alone. No step uses it.
  ZEV_API int FusionSimpleThreadNeon(int workerCount, int workerIndex,
                                     _tag_utils_IMAGEINFO* output);

  // The engine's state, for reading. It owns every plane here except the frames' pixels.
  int iFrameNum = 0;
  int iInputNum = 0;  ///< Frames set so far.
  int iWidth = 0;
  int iHeight = 0;
  int iImgSize = 0;
  int iBlockW = 0;  ///< This and the next six describe the grid of imageAlignBlock().
  int iBlockH = 0;
  int iBlockNumX = 0;
  int iBlockNumY = 0;
  int iBlockStartX = 0;
  int iBlockStartY = 0;
  int iSearchRadius = 0;
  int32_t* pIntegral[kMaxFrames] = {};
  SBlockAlignParam* pBlockParam[kMaxFrames] = {};
  _tag_utils_IMAGEINFO inputImg[kMaxFrames] = {};  ///< By slot: the key frame, then the others.
  SGlobalMV globalMV[kMaxFrames] = {};             ///< By slot.
  int iAlignNum = 0;                               ///< Frames kept, the key frame included.
  _tag_utils_IMAGEINFO alignImg[kMaxFrames] = {};  ///< The kept frames, in slot order.
  int iKeyFrame = 0;
  int frameIndex[kMaxFrames] = {};  ///< Each slot's position in the burst.
  int unalignNum[kMaxFrames] = {};  ///< Unmatched blocks of each kept frame.
  CZEVParallel parallel;
  int iJobNum = 8;  ///< Jobs of the steps that share out rows or masks; any count serves.
  unsigned char* pGhost[kMaxFrames] = {};  ///< The mask of each kept frame.
  uint16_t* pWeight[kMaxFrames] = {};      ///< The weights of each kept frame, from step 4.
  int iGhostScale = 0;
  int iSmallW = 0;  ///< The grid on which ghosts are found.
  int iSmallH = 0;

 private:
  friend zev::fusion::OnePass;

  bool allocatePlanes();
  void releasePlanes();
  /// process() on either road: its checks and step 1, then `fuse` for steps 2 to 5.
  int processWith(_tag_utils_IMAGEINFO* output, int (CMultiFusion::*fuse)(_tag_utils_IMAGEINFO*));
  /// Steps 2 to 5 one by one.
  int fuseStepByStep(_tag_utils_IMAGEINFO* output);
  /// Steps 2 to 5 of the engine of doMultiFusionProcess(), each band of rows enlarging its own
  /// rows of the masks, and weighing and blending them in one pass: the bytes of
  /// fuseStepByStep(), with no mask or weight plane written. @return 0, or 1 with the output
  /// untouched.
  int fuseByGhosts(_tag_utils_IMAGEINFO* output);
  /// Also whether every frame holds interleaved chroma: none is in IMG_FMT_I420.
  bool hasValidBurst() const;
  /// `iAlignNum`, or 0 when it counts more frames than the burst has.
  int keptCount() const;
  bool canWrite(const _tag_utils_IMAGEINFO* output) const;
  /// Also whether the output takes interleaved chroma.
  bool canTakeKeyFrame(const _tag_utils_IMAGEINFO* output) const;
  int runStep(SMultiFusionJob::Task task, int jobCount, _tag_utils_IMAGEINFO* output = nullptr);
};

/// Replaces a `keyIndex` outside the burst by the middle frame's, and fills the `frameCount`
/// entries of `order` with it and then the other indices.
ZEV_API void setKeyFrameAndFrameIndex(int frameCount, int& keyIndex, int* order);

/// Copies the format, size, pitches and pixels of a packed 4:2:0 frame into the target's planes:
/// three for IMG_FMT_I420, else two. Does nothing when either is null.
ZEV_API void imgCopy(const _tag_utils_IMAGEINFO* source, _tag_utils_IMAGEINFO* target);

/// Makes `target` describe the pixels of `source`. Its plane 3, pitch 3 and aux words stay.
ZEV_API void typeConvert(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
ZEV_API void typeConvertV2(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);
