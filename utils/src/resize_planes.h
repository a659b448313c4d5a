// Resizes one plane through a map, or through any part of one. The target's first byte belongs to
// the map's first column and row. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/src/resize_map.h"

namespace zev {

void resizeLuma(const ResizeMap& map, const uint8_t* source, uint8_t* target, ptrdiff_t pitch);

/// Writes a row of pairs for every two rows of the map, and a byte for each of its columns.
void resizeChroma(const ResizeMap& map, const uint8_t* source, uint8_t* target, ptrdiff_t pitch);

enum class ChannelOrder { kKept, kReversed };

/// Resizes pixels of three bytes into packed rows.
void resizeRgb(const ResizeMap& map, const uint8_t* source, uint8_t* target, ChannelOrder order);

}  // namespace zev
