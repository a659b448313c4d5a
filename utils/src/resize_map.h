// The resizer's map, as its resizes see it.
#pragma once

#include <optional>
#include <span>

#include "zev/resize.h"

namespace zev {

/// Records whose positions, and the neighbours of those, all lie in a packed source of this size.
struct ResizeMap {
  int sourceWidth;
  int sourceHeight;
  std::span<const Points> columns;
  std::span<const Points> rows;
};

/// The resizer's map, if it has one that fits its stored sizes.
std::optional<ResizeMap> mapOf(const ZEVResize& resizer);

}  // namespace zev
