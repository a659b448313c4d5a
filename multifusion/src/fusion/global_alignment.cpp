// Moves each frame of the burst onto the key frame, as a whole.

#include <algorithm>
#include <cstdlib>

#include "multifusion/src/fusion/engine.h"
#include "multifusion/src/integral_image.h"
#include "multifusion/src/step_timer.h"
#include "zev/frame_layout.h"
#include "zev/global_motion.h"

using namespace zev;
using namespace zev::fusion;

namespace {

constexpr LogSite kAlignmentSite{"imageAlignGlobalAverageLight", 1577};
constexpr int kLargestMatchedShift = 31;
constexpr int kLargestUnmatchedShift = 15;
// A difference has to be below this to count as found.
constexpr int kNoDifferenceFound = 268435455;

bool isWithin(int dx, int dy, int limit) {
  return std::min(dx, dy) >= -limit && std::max(dx, dy) <= limit;
}

}  // namespace

int CMultiFusion::imageAlignGlobalAverageLight() {
  if (!hasValidBurst()) return kCannotServe;
  const StepTimer timer(kAlignmentSite);
  // A match without shift always passes isAlign(), so the key frame becomes alignImg[0], against
  // which ghosts are detected.
  globalMV[0] = {0, 0, 1, 0};
  runStep(SMultiFusionJob::kAlignFrames, iFrameNum);

  iAlignNum = 0;
  for (int slot = 0; slot < iFrameNum; ++slot) {
    const SGlobalMV& motion = globalMV[slot];
    // Closes the gaps: if slot 2 of 5 is rejected, alignImg holds slots 0, 1, 3 and 4. The test is
    // the one by which AlignGlobalThread() decided to shift the frame.
    if (isAlign(motion.match, motion.dx, motion.dy)) alignImg[iAlignNum++] = inputImg[slot];
  }
  return kDone;
}

int CMultiFusion::AlignGlobalThread(int, int slot) {
  if (slot < 1 || slot >= iFrameNum) return kDone;
  if (!hasValidBurst()) return kCannotServe;
  unsigned char* const* planes = inputImg[slot].plane;
  int dx = 0, dy = 0, unused = 0;
  const int match = alignTwoImgV2(inputImg[0].plane[0], planes[0], iWidth, iHeight, dx, dy, unused);
  globalMV[slot] = {dx, dy, match, 0};
  const int kept = isAlign(match, dx, dy);
  // Shifts the input planes in place; a rejected frame keeps its pixels.
  if (kept) zev_utils::ShiftImgNV21(planes[0], planes[1], iWidth, iHeight, dx, dy);
  logError("index %d shitf %d %d is match=%d align=%d\n", slot, dx, dy, match, kept);
  return kDone;
}

// A shift of (20, -3) is kept with match 1 and dropped with match 0. Any other match value is
// rejected.
int CMultiFusion::isAlign(int match, int dx, int dy) {
  return (match == 1 && isWithin(dx, dy, kLargestMatchedShift)) ||
         (match == 0 && isWithin(dx, dy, kLargestUnmatchedShift));
}

void AnalyzeHWV2(int width, int height, int& cx, int& cy, int& level) {
  GetGlobalMVInfo(width, height, &level, &cx, &cy);
}

int alignTwoImgV2(const unsigned char* key, const unsigned char* frame, int width, int height,
                  int& dx, int& dy, int& /*unused*/) {
  int cx = 0, cy = 0, level = 0;
  AnalyzeHWV2(width, height, cx, cy, level);
  SGlobalMotion motion{};
  unsigned int match = 0;
  GlobalMotionEstimation_d(&motion, width, height, width, cx, cy, level, &match, key, frame);
  dx = -motion.dx;
  dy = -motion.dy;
  // A width of 4000 trusts shifts up to 20, a width of 640 up to 5. Beyond that the result is 0,
  // which isAlign() still accepts up to 15.
  const int trustedShift = std::max(5, std::max(width, height) / 200);
  return match && isWithin(dx, dy, trustedShift);
}

void alignTwoImg(const int* keyIntegral, const int* frameIntegral, int width, int height,
                 int radius, int& dx, int& dy, int& bestDifference) {
  // These values remain when the radius is out of range, and no search yields them.
  dx = -width;
  dy = -height;
  bestDifference = kNoDifferenceFound;
  if (radius < 1 || radius > std::min(width, height) / 2) return;

  const auto windowSum = [&](const int* integral, int x, int y) {
    return boxSum(asIntegral(integral, width, height),
                  {radius + x, radius + y, width - radius + x, height - radius + y});
  };
  const uint32_t keySum = windowSum(keyIntegral, 0, 0);
  // The upper end is left out because an offset of `radius` would put the window's right edge at
  // `width`, one past the last column.
  for (int y = -radius; y < radius; ++y) {
    for (int x = -radius; x < radius; ++x) {
      const int64_t difference = distanceOf(keySum, windowSum(frameIntegral, x, y));
      // On a tie the first offset found stays.
      if (difference >= bestDifference) continue;
      bestDifference = static_cast<int>(difference);
      dx = -x;
      dy = -y;
    }
  }
}
