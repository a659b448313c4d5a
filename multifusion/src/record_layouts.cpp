// The records and classes of the engines as hosts lay them out (LP64): hosts allocate them, derive
// from them and read their fields, so a size or an offset that moves breaks the build here.

#include <cstddef>

#include "zev/alignment.h"
#include "zev/block_average.h"
#include "zev/edge_enhance.h"
#include "zev/global_motion.h"
#include "zev/multi_fusion.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

// The fields end at 1724, and the alignment of the pointers rounds the size up to 1728. The size
// alone would not notice two fields of equal width trading places, so each offset is pinned as
// well.
static_assert(sizeof(CMultiFusion) == 1728);
// An int at offset 0 also rules out a virtual method, as the pointer to the virtual table would
// take that place and push each field back.
static_assert(offsetof(CMultiFusion, iFrameNum) == 0);
static_assert(offsetof(CMultiFusion, iInputNum) == 4);
static_assert(offsetof(CMultiFusion, iWidth) == 8);
static_assert(offsetof(CMultiFusion, iHeight) == 12);
static_assert(offsetof(CMultiFusion, iImgSize) == 16);
static_assert(offsetof(CMultiFusion, iBlockW) == 20);
static_assert(offsetof(CMultiFusion, iBlockH) == 24);
static_assert(offsetof(CMultiFusion, iBlockNumX) == 28);
static_assert(offsetof(CMultiFusion, iBlockNumY) == 32);
static_assert(offsetof(CMultiFusion, iBlockStartX) == 36);
static_assert(offsetof(CMultiFusion, iBlockStartY) == 40);
static_assert(offsetof(CMultiFusion, iSearchRadius) == 44);
// The tables per frame have room for seven entries: 56 bytes of pointers here, and the same for
// pBlockParam, pGhost and pWeight.
static_assert(offsetof(CMultiFusion, pIntegral) == 48);
static_assert(offsetof(CMultiFusion, pBlockParam) == 104);
// The 616 bytes up to globalMV are seven times 88, the distance between neighbouring images in
// CEdgeEnhance below. A change to the image record would therefore move almost everything in both
// engines.
static_assert(offsetof(CMultiFusion, inputImg) == 160);
// 112 bytes, or seven times the 16 of SGlobalMV.
static_assert(offsetof(CMultiFusion, globalMV) == 776);
static_assert(offsetof(CMultiFusion, iAlignNum) == 888);
// Starts 8 bytes after iAlignNum, since the images need the alignment of a pointer.
static_assert(offsetof(CMultiFusion, alignImg) == 896);
static_assert(offsetof(CMultiFusion, iKeyFrame) == 1512);
static_assert(offsetof(CMultiFusion, frameIndex) == 1516);
static_assert(offsetof(CMultiFusion, unalignNum) == 1544);
static_assert(offsetof(CMultiFusion, parallel) == 1576);
static_assert(offsetof(CMultiFusion, iJobNum) == 1592);
static_assert(offsetof(CMultiFusion, pGhost) == 1600);
static_assert(offsetof(CMultiFusion, pWeight) == 1656);
static_assert(offsetof(CMultiFusion, iGhostScale) == 1712);
static_assert(offsetof(CMultiFusion, iSmallW) == 1716);
static_assert(offsetof(CMultiFusion, iSmallH) == 1720);

// Hosts derive from the engine, and a subclass's first member lands right after iSmallH, in the
// tail padding, which the engine therefore leaves alone.
namespace {
// Under the Itanium C++ ABI a derived class may use the tail padding of its base only if the base
// is not plain old data. If the engine became a plain aggregate, `own` would move to 1728. For the
// same reason, clearing sizeof(CMultiFusion) bytes of an engine would also wipe this member.
struct HostSubclass : CMultiFusion {
  int own;
};
}  // namespace
static_assert(offsetof(HostSubclass, own) == 1724);

static_assert(sizeof(CMultiFusion::SGlobalMV) == 16);
static_assert(offsetof(CMultiFusion::SGlobalMV, dx) == 0);
static_assert(offsetof(CMultiFusion::SGlobalMV, dy) == 4);
static_assert(offsetof(CMultiFusion::SGlobalMV, match) == 8);
static_assert(offsetof(CMultiFusion::SGlobalMV, reserved) == 12);

static_assert(sizeof(SMultiFusionJob) == 24);
static_assert(offsetof(SMultiFusionJob, iTaskId) == 0);
// The pointer needs 8-byte alignment, so it cannot follow the task number directly.
static_assert(offsetof(SMultiFusionJob, pEngine) == 8);
static_assert(offsetof(SMultiFusionJob, pImg) == 16);

// imageBlockAlign() fills an array of these, so the padding at the end counts too: result n starts
// at byte 24 * n.
static_assert(sizeof(SBlockAlignParam) == 24);
static_assert(offsetof(SBlockAlignParam, dx) == 0);
static_assert(offsetof(SBlockAlignParam, dy) == 4);
static_assert(offsetof(SBlockAlignParam, fWeight) == 8);
static_assert(offsetof(SBlockAlignParam, sValid) == 16);

// Four bytes shorter than SGlobalMV, which has `match` ahead of `reserved`. The two agree only in
// dx and dy, so neither can be read as the other.
static_assert(sizeof(SGlobalMotion) == 12);
static_assert(offsetof(SGlobalMotion, dx) == 0);
static_assert(offsetof(SGlobalMotion, dy) == 4);
static_assert(offsetof(SGlobalMotion, reserved) == 8);

static_assert(sizeof(SEdgeEnhanceParam) == 36);
static_assert(offsetof(SEdgeEnhanceParam, iEELevel) == 0);
static_assert(offsetof(SEdgeEnhanceParam, iGainClass20) == 4);
// The gains stand in the order 20, 23, 22, 21. Sorting them would keep the size of 36 and be
// caught only by these offsets.
static_assert(offsetof(SEdgeEnhanceParam, iGainClass23) == 8);
static_assert(offsetof(SEdgeEnhanceParam, iGainClass22) == 12);
static_assert(offsetof(SEdgeEnhanceParam, iGainClass21) == 16);
static_assert(offsetof(SEdgeEnhanceParam, iDenoiseLevel) == 20);
static_assert(offsetof(SEdgeEnhanceParam, iKeepHigh) == 24);
static_assert(offsetof(SEdgeEnhanceParam, iKeepMid) == 28);
static_assert(offsetof(SEdgeEnhanceParam, iKeepLow) == 32);

static_assert(sizeof(CEdgeEnhance) == 520);
static_assert(offsetof(CEdgeEnhance, iWidth) == 0);
static_assert(offsetof(CEdgeEnhance, iHeight) == 4);
static_assert(offsetof(CEdgeEnhance, iJobNum) == 8);
static_assert(offsetof(CEdgeEnhance, stParam) == 12);
// 12 plus the 36 bytes of SEdgeEnhanceParam: a field added to that record would shift the rest of
// the engine.
static_assert(offsetof(CEdgeEnhance, aClassThresh) == 48);
static_assert(offsetof(CEdgeEnhance, pSrcImg) == 56);
static_assert(offsetof(CEdgeEnhance, edgeImg) == 64);
static_assert(offsetof(CEdgeEnhance, diffImg) == 152);
static_assert(offsetof(CEdgeEnhance, smoothImg) == 240);
static_assert(offsetof(CEdgeEnhance, classImg) == 328);
static_assert(offsetof(CEdgeEnhance, noiseMaskImg) == 416);
static_assert(offsetof(CEdgeEnhance, parallel) == 504);

// The same layout as SMultiFusionJob, with a pointer to the other engine.
static_assert(sizeof(SEdgeEnhanceJob) == 24);
static_assert(offsetof(SEdgeEnhanceJob, iTaskId) == 0);
static_assert(offsetof(SEdgeEnhanceJob, pEngine) == 8);
static_assert(offsetof(SEdgeEnhanceJob, pImg) == 16);

static_assert(sizeof(SBaseProcessJob) == 40);
static_assert(offsetof(SBaseProcessJob, type) == 0);
static_assert(offsetof(SBaseProcessJob, integral) == 8);
static_assert(offsetof(SBaseProcessJob, target) == 16);
static_assert(offsetof(SBaseProcessJob, width) == 24);
static_assert(offsetof(SBaseProcessJob, stride) == 28);
static_assert(offsetof(SBaseProcessJob, height) == 32);
static_assert(offsetof(SBaseProcessJob, kernel) == 36);

#pragma GCC diagnostic pop
