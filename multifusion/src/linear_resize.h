// OpenCV's linear resize of 8-bit planes, byte for byte, made on the caller's thread and, where
// that helps, a band of target rows at a time.
#pragma once

#include "multifusion/src/row_resize_kernels.h"
#include "utils/src/buffer.h"
#include "utils/src/jobs.h"
#include "utils/src/plane.h"

namespace zev {

/// A resize between two sizes. It holds all the memory that it needs, so once it is valid it
/// cannot fail. One object serves one thread.
class LinearResize {
 public:
  LinearResize(int sourceWidth, int sourceHeight, int width, int height);

  /// Whether its memory could be had.
  bool valid() const { return columns_ && rows_ && spread_; }

  /// Writes rows `band` of `target` from `source`, which have the sizes given at construction.
  void makeRows(ConstPlane source, Plane target, RowBand band);

 private:
  int width_;
  Buffer<ResizeTap> columns_;
  Buffer<ResizeTap> rows_;
  Buffer<int16_t> spread_;
};

/// The whole target. @return false on an empty plane or when memory runs out.
[[nodiscard]] bool resizeLinear(ConstPlane source, Plane target);

}  // namespace zev
