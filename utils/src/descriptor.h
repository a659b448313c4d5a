// What the library's components do with an image descriptor.
#pragma once

#include "zev/image.h"

namespace zev {

/// Copies the format, the size and pitches 0 to 2.
inline void copyGeometry(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target) {
  target.format = source.format;
  target.width = source.width;
  target.height = source.height;
  for (int i = 0; i < 3; ++i) target.pitch[i] = source.pitch[i];
}

}  // namespace zev
