// OpenCV's linear resize of 8-bit planes, byte for byte, made without OpenCV's threads and, where
// that helps, a band of target rows at a time.
#pragma once

#include "multifusion/src/row_resize_kernels.h"
#include "utils/src/buffer.h"
#include "utils/src/jobs.h"
#include "utils/src/plane.h"

namespace zev {

/// A resize between two sizes, for `workers` threads at once, each making bands of its own in its
/// own room. It holds all the memory that they need, so once it is valid it cannot fail.
class LinearResize {
 public:
  LinearResize(int sourceWidth, int sourceHeight, int width, int height, int workers = 1);

  /// Whether its memory could be had.
  bool valid() const { return columns_ && blocks_ && rows_ && spread_; }

  /// Writes rows `band` of the target of `source`, which has the size given at construction, into
  /// `rows`, whose row 0 is the band's first.
  void makeRows(ConstPlane source, Plane rows, RowBand band, int worker = 0);

  /// The target of `source` a row at a time, in the room of `worker`, which it takes while it
  /// lives. Rows made from the top down spread each source row once.
  RowResizer rowsOf(ConstPlane source, int worker);

 private:
  int width_;
  Buffer<ResizeTap> columns_;
  Buffer<SpreadBlock> blocks_;
  bool hasBlocks_ = false;
  Buffer<ResizeTap> rows_;
  Buffer<int16_t> spread_;  ///< Two rows for each worker.
};

/// The whole target, on the caller's thread. @return false on an empty plane or when memory runs
/// out, with the target unchanged.
[[nodiscard]] bool resizeLinear(ConstPlane source, Plane target);

/// The whole target, a band for each of `jobCount` jobs on `pool`.
[[nodiscard]] bool resizeLinear(ConstPlane source, Plane target, CZEVParallel& pool, int jobCount);

}  // namespace zev
