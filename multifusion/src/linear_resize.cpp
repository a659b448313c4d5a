#include "multifusion/src/linear_resize.h"

namespace zev {

LinearResize::LinearResize(int sourceWidth, int sourceHeight, int width, int height)
    : width_(width),
      columns_(allocate<ResizeTap>(width)),
      rows_(allocate<ResizeTap>(height)),
      spread_(allocate<int16_t>(2 * static_cast<size_t>(width))) {
  if (!valid()) return;
  resizeTaps(sourceWidth, width, ResizeSide::kColumns, columns_.get());
  resizeTaps(sourceHeight, height, ResizeSide::kRows, rows_.get());
}

void LinearResize::makeRows(ConstPlane source, Plane target, RowBand band) {
  RowResizer resizer(source, columns_.get(), rows_.get(), width_, spread_.get());
  for (int y = band.begin; y < band.end; ++y) resizer.makeRow(y, target.row(y));
}

bool resizeLinear(ConstPlane source, Plane target) {
  if (source.empty() || target.empty()) return false;
  LinearResize resize(source.width, source.height, target.width, target.height);
  if (!resize.valid()) return false;
  resize.makeRows(source, target, {0, target.height});
  return true;
}

}  // namespace zev
