// A finer check of the aligned frames, which compares the sums of their blocks with the key
// frame's.

#include <algorithm>
#include <climits>

#include "multifusion/src/fusion/engine.h"
#include "multifusion/src/integral_image.h"
#include "multifusion/src/step_timer.h"

using namespace zev;
using namespace zev::fusion;

namespace {

constexpr LogSite kIntegralSite{"imageAlignBlock", 1415};
constexpr LogSite kBlockSearchSite{"imageAlignBlock", 1439};
constexpr int kHopelessDifference = 1000000;
constexpr int kLargestMatchingDifference = 5000;
constexpr int kSmallestAllowance = 16;

using Integral = PlaneOf<const uint32_t>;

/// A block lies in the image when all four of its entries do. Coordinates are wide, as hosts may
/// hand in any grid.
bool liesIn(Integral integral, int64_t left, int64_t top, int64_t right, int64_t bottom) {
  const auto within = [](int64_t position, int size) { return position >= 0 && position < size; };
  return within(left, integral.width) && within(right, integral.width) &&
         within(top, integral.height) && within(bottom, integral.height);
}

/// The candidate offsets along one side that keep the block's entries from `low` to `high` in
/// `size`, within the radius.
struct Offsets {
  int first;
  int last;
};

Offsets offsetsWithin(int low, int high, int radius, int size) {
  return {static_cast<int>(std::max<int64_t>(-int64_t{radius}, -int64_t{std::min(low, high)})),
          static_cast<int>(std::min<int64_t>(radius, size - 1 - int64_t{std::max(low, high)}))};
}

/// Compares a block that lies in both images with the candidates that do.
SBlockAlignParam alignBlock(Integral frame, Integral key, Box block, int radius) {
  const uint32_t sum = boxSum(frame, block);
  const Offsets columns = offsetsWithin(block.left, block.right, radius, key.width);
  const Offsets rows = offsetsWithin(block.top, block.bottom, radius, key.height);
  SBlockAlignParam best{};
  int64_t bestDifference = kHopelessDifference;
  for (int dy = rows.first; dy <= rows.last; ++dy) {
    for (int dx = columns.first; dx <= columns.last; ++dx) {
      const Box moved{block.left + dx, block.top + dy, block.right + dx, block.bottom + dy};
      const int64_t difference = distanceOf(sum, boxSum(key, moved));
      if (difference >= bestDifference) continue;
      bestDifference = difference;
      best = {dx, dy, 0, 0};
    }
  }
  if (bestDifference <= kLargestMatchingDifference) best = {best.dx, best.dy, 1.0, 255};
  return best;
}

/// The number of unmatched blocks at which a frame is dropped.
int allowanceFor(int blocksPerRow, int blockRows, int32_t widening) {
  const int thousands = widening / 1000;
  const float factor = std::min(static_cast<float>(1 + 0.05 * thousands), 2.0f);
  const int base = 2 * (blocksPerRow / 12) * (blockRows / 12);
  return std::max(truncateToInt(factor * static_cast<float>(base)), kSmallestAllowance);
}

/// Whether `blocks` blocks of `side` from `corner` are the grid that Init() lays over `length`
/// samples: as many as fit with the radius on both sides, centred.
bool isEnginesGrid(int64_t length, int side, int blocks, int corner, int radius) {
  return side > 0 && length >= 0 && blocks == (length - 2 * int64_t{radius}) / side &&
         corner == (length - int64_t{side} * blocks) / 2;
}

/// The rows of the images. The engine passes their height, but a host may pass anything, so for
/// the grid that Init() lays out the grid tells: it fits the heights that leave as many rows below
/// it as above, or one more. A height is taken as given where it is one of those, or where the
/// grid is no such grid; else the lesser of those heights, which lies within the image.
int rowsOf(int pitch, int height, int blockWidth, int blockHeight, int blocksPerRow, int blockRows,
           int firstX, int firstY, int radius) {
  const int given = std::max(height, 0);
  if (!isEnginesGrid(pitch, blockWidth, blocksPerRow, firstX, radius)) return given;
  const int64_t centred = 2 * int64_t{firstY} + int64_t{blockRows} * blockHeight;
  for (const int64_t rows : {centred, centred + 1}) {
    if (rows == given && isEnginesGrid(rows, blockHeight, blockRows, firstY, radius)) return given;
  }
  for (const int64_t rows : {centred, centred + 1}) {
    if (rows <= INT_MAX && isEnginesGrid(rows, blockHeight, blockRows, firstY, radius)) {
      return static_cast<int>(rows);
    }
  }
  return given;
}

}  // namespace

int imageBlockAlign(const int* frameIntegral, const int* keyIntegral, int pitch, int height,
                    int blockWidth, int blockHeight, int blocksPerRow, int blockRows, int firstX,
                    int firstY, SBlockAlignParam* results, int radius) {
  if (blocksPerRow < 1 || blockRows < 1) return 0;
  const int rows = rowsOf(pitch, height, blockWidth, blockHeight, blocksPerRow, blockRows, firstX,
                          firstY, radius);
  const Integral frame = asIntegral(frameIntegral, std::max(pitch, 0), rows);
  const Integral key = asIntegral(keyIntegral, frame.width, frame.height);

  int unmatched = 0;
  for (int row = 0; row < blockRows; ++row) {
    for (int column = 0; column < blocksPerRow; ++column, ++results) {
      const int64_t x = firstX + int64_t{column} * blockWidth;
      const int64_t y = firstY + int64_t{row} * blockHeight;
      const int64_t right = x + blockWidth, bottom = y + blockHeight;
      *results = {};
      if (radius >= 0 && liesIn(frame, x, y, right, bottom)) {
        const Box block{static_cast<int>(x), static_cast<int>(y), static_cast<int>(right),
                        static_cast<int>(bottom)};
        *results = alignBlock(frame, key, block, radius);
      }
      unmatched += results->sValid == 0;
    }
  }
  return unmatched;
}

int CMultiFusion::getGrayRegionSumThread(int, int frame) {
  if (frame < 0 || frame >= keptCount()) return kDone;
  buildIntegral(ConstPlane{alignImg[frame].plane[0], iWidth, iHeight},
                asIntegral(pIntegral[frame], iWidth, iHeight));
  return kDone;
}

int CMultiFusion::AlignBlockThread(int, int frame) {
  if (frame < 1 || frame >= keptCount()) return kDone;
  unalignNum[frame] =
      imageBlockAlign(pIntegral[frame], pIntegral[0], iWidth, iHeight, iBlockW, iBlockH, iBlockNumX,
                      iBlockNumY, iBlockStartX, iBlockStartY, pBlockParam[frame], iSearchRadius);
  return kDone;
}

int CMultiFusion::imageAlignBlock() {
  if (keptCount() < 1) return kNoBlocksAligned;
  std::ranges::fill(unalignNum, 0);
  {
    const StepTimer timer(kIntegralSite);
    runStep(SMultiFusionJob::kBuildIntegrals, iFrameNum);
  }
  {
    const StepTimer timer(kBlockSearchSite);
    runStep(SMultiFusionJob::kAlignBlocks, iFrameNum);
  }

  const int allowance =
      allowanceFor(iBlockNumX, iBlockNumY, static_cast<int32_t>(alignImg[0].aux0));
  int keptCount = 1;
  for (int frame = 1; frame < iAlignNum; ++frame) {
    const bool kept = unalignNum[frame] < allowance;
    if (kept) alignImg[keptCount++] = alignImg[frame];
    logError("i=%d unalign_nu = %d iAlign=%d\n", frame, unalignNum[frame], kept);
  }
  iAlignNum = keptCount;
  return keptCount > 1 ? kDone : kNoBlocksAligned;
}
