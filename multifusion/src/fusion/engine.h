// What the files of the fusion engine share.
#pragma once

#include <algorithm>

#include "multifusion/src/linear_resize.h"
#include "multifusion/src/results.h"
#include "multifusion/src/step_timer.h"
#include "utils/src/plane.h"
#include "zev/multi_fusion.h"

namespace zev::fusion {

/// Ghosts are looked for at every 8th pixel of every 8th row.
inline constexpr int kGhostScale = 8;
inline constexpr uint8_t kGhostThreshold = 10;

// Hosts parse these site numbers, so they stay fixed.
inline constexpr LogSite kGhostDetectionSite{"doGetGhost", 1638};
inline constexpr LogSite kGhostCleanUpSite{"doGhostPostprocess", 1696};
inline constexpr LogSite kWeightSite{"doGetGhostWeight", 1808};
inline constexpr LogSite kBlendSite{"fusionByWeight", 2003};

/// The side of the grid on which ghosts are found, for a frame's side.
int gridSide(int side, int scale);

/// The bytes of each ghost mask, which first holds the grid of the engine's scale.
size_t maskSize(int width, int height);

/// The cells of a grid that stand for pixels of the frame.
Plane contentOf(Plane grid, int width, int height, int scale);

/// Turns a raw ghost grid into a soft one in place: specks dropped, ghosts widened and blurred.
[[nodiscard]] bool cleanGrid(Plane grid);

/// The ghost grids of the kept frames, found and cleaned apart from their masks, and their
/// enlargement to the frame's size, which jobs can make a band of rows at a time: the same bytes as
/// each whole mask.
class CleanGhosts {
 public:
  /// Room for the grids of `engine`'s kept frames and for `workers` jobs enlarging all of them at
  /// once.
  CleanGhosts(const CMultiFusion& engine, int workers);

  /// Whether its memory could be had.
  bool valid() const { return grids_ && enlarge_.valid(); }

  /// Takes the raw grid that detection left in each kept frame's mask.
  void load(const CMultiFusion& engine);

  /// Finds the raw grid of each kept frame as detection does, a frame per job on the engine's
  /// pool, without writing any mask. @return false when memory runs out.
  [[nodiscard]] bool find(CMultiFusion& engine);

  /// Cleans the raw grids, a frame per job on the engine's pool. @return false when memory runs
  /// out.
  [[nodiscard]] bool clean(CMultiFusion& engine);

  /// The share of find() or clean() of one kept frame.
  [[nodiscard]] bool find(const CMultiFusion& engine, int frame);
  [[nodiscard]] bool clean(int frame);

  /// Rows `band` of the mask of kept frame `frame`, from 1, into `rows`, whose row 0 is the band's
  /// first. Each of the jobs at once has its own `worker` index.
  void enlarge(int frame, RowBand band, Plane rows, int worker);

  /// The mask of kept frame `frame` a row at a time, from the top down, for job `worker`. The
  /// masks of all frames can be made side by side.
  RowResizer maskOf(int frame, int worker);

 private:
  Plane grid(int frame) const;
  Plane content(int frame) const;  ///< The cells of grid(frame) that are enlarged.

  int frames_, gridWidth_, gridHeight_, width_, height_, scale_;
  Buffer<uint8_t> grids_;  ///< Frame 1 first.
  LinearResize enlarge_;
};

/// The road of doMultiFusionProcess(), whose engine no host sees.
struct OnePass {
  /// CMultiFusion::process() with steps 2 to 5 taken a band of rows at a time, which writes no
  /// mask or weight plane: the same results and output bytes, in less memory and time.
  static int process(CMultiFusion& engine, _tag_utils_IMAGEINFO* output);
};

/// Whether fusion can read the frame: it takes chroma as pairs in plane 1, which an I420 frame has
/// in two planes of a quarter each.
bool fusionCanTake(const _tag_utils_IMAGEINFO& frame);

/// Whether fusion can write its chroma pairs into the output's plane 1. A cleared descriptor states
/// the I420 format too, but only an I420 output has a third plane.
bool fusionCanWrite(const _tag_utils_IMAGEINFO& output);

/// How far apart two box sums are, also when they have wrapped.
inline int64_t distanceOf(uint32_t a, uint32_t b) { return std::min(a - b, b - a); }

}  // namespace zev::fusion
