/// @file
/// The alignment steps of the fusion engine, for use on their own. All planes are packed.
#pragma once

#include <cstdint>

#include "zev/export.h"

/// How one block of a frame matched the key frame.
struct SBlockAlignParam {
  int32_t dx;  ///< The offset of the best block of the key frame.
  int32_t dy;
  double fWeight;  ///< 1 when it matched, else 0.
  int16_t sValid;  ///< 255 when it matched, else 0.
};

/// GetGlobalMVInfo() with its outputs in another order.
ZEV_API void AnalyzeHWV2(int width, int height, int& cx, int& cy, int& level);

/// Finds the shift (dx, dy) that moves `frame` onto `key`, both luma planes.
/// @return 1 when they match there and the shift is at most 5 pixels or 1/200 of the longer side.
ZEV_API int alignTwoImgV2(const unsigned char* key, const unsigned char* frame, int width,
                          int height, int& dx, int& dy, int& unused);

/// An older alignment on two integral images, which compares only the brightness of one large
/// window at offsets from -radius to radius - 1. A radius below 1 or above half a side gives
/// (-width, -height) and a difference of 2^28 - 1.
ZEV_API void alignTwoImg(const int* keyIntegral, const int* frameIntegral, int width, int height,
                         int radius, int& dx, int& dy, int& bestDifference);

/// For each block of a grid, finds the block of the key frame within `radius` whose sum is closest.
/// It matches when the sums differ by at most 5000. Nothing outside the `pitch` columns and the
/// images' rows is read: candidates that reach past them are skipped, and a block that does is
/// unmatched, with an offset of 0.
/// @param height The images' rows, which the grid that CMultiFusion::Init() lays out does not need:
/// as many blocks as fit with the radius on each side, centred. Such a grid fits two heights, with
/// as many rows below it as above or one more; any other value is replaced by the lesser of those
/// that the grid fits. (Only the true height lets the lowest blocks search the last row of an odd
/// height whose margin above the grid is the radius.) Other grids take `height` as it is.
/// @param results One record per block, row by row; cleared when the radius is negative.
/// @return The number of unmatched blocks.
ZEV_API int imageBlockAlign(const int* frameIntegral, const int* keyIntegral, int pitch, int height,
                            int blockWidth, int blockHeight, int blocksPerRow, int blockRows,
                            int firstX, int firstY, SBlockAlignParam* results, int radius);
