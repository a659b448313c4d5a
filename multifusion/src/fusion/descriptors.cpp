// The fusion engine's own ways to copy a frame and a descriptor.

#include <cstring>

#include "multifusion/src/fusion/engine.h"
#include "utils/src/descriptor.h"
#include "utils/src/numeric.h"
#include "zev/multi_fusion.h"

// I420 splits its chroma over two planes, while the blends take it as pairs in plane 1.
bool zev::fusion::fusionCanTake(const _tag_utils_IMAGEINFO& frame) {
  return frame.format != IMG_FMT_I420;
}

// An I420 output without a third plane passes too, as the blends write only planes 0 and 1.
bool zev::fusion::fusionCanWrite(const _tag_utils_IMAGEINFO& output) {
  return fusionCanTake(output) || !output.plane[2];
}

void imgCopy(const _tag_utils_IMAGEINFO* source, _tag_utils_IMAGEINFO* target) {
  if (!source || !target) return;
  zev::copyGeometry(*source, *target);
  const size_t area = zev::areaOf(source->width, source->height);
  const bool threePlanes = source->format == IMG_FMT_I420;
  // Rows count as packed, whatever the pitch. For 640x480, the chroma is one plane of 153600 bytes
  // or two of 76800.
  const size_t sizes[] = {area, threePlanes ? area / 4 : area / 2, threePlanes ? area / 4 : 0};
  for (int i = 0; i < 3 && sizes[i] > 0; ++i) {
    std::memmove(target->plane[i], source->plane[i], sizes[i]);
  }
}

// Copies the plane pointers, not the samples, so both descriptors then share the same memory.
void typeConvert(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target) {
  zev::copyGeometry(source, target);
  for (int i = 0; i < 3; ++i) target.plane[i] = source.plane[i];
}

void typeConvertV2(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target) {
  typeConvert(source, target);
}
