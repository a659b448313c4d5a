/// @file
/// Finds ghosts: the places where an aligned frame still differs from the key frame because
/// something moved. A mask is 255 where the frames agree and 0 on a ghost. All planes are packed.
#pragma once

#include "zev/export.h"

/// The size of the grid on which ghosts are found: each side divided by `scale`, at least 256, and
/// rounded up to a multiple of 16, but never beyond 2147483632, the largest that an int holds.
/// @return 0.
ZEV_API int getScaleAndAlignSize(int width, int height, int scale, int& smallWidth,
                                 int& smallHeight);

/// Writes the raw mask of two luma planes. Cell (x, y) stands for pixel (x * scale, y * scale), and
/// cells beyond the frame repeat the nearest one inside.
/// @param mask Room for the grid of getScaleAndAlignSize(), which can exceed a small frame's size.
/// @param threshold The smallest difference, after smoothing along the row, that makes a ghost.
/// @return 0, or 1 for a null plane, a size or scale below 1 or when memory runs out; the mask is
/// then not valid.
ZEV_API int detectGhost(const unsigned char* key, const unsigned char* frame, unsigned char* mask,
                        int width, int height, int scale, unsigned char threshold);

/// Drops the specks of a raw mask, widens and softens its ghosts, and stretches the whole grid
/// over `fullMask`, which may be the same buffer: cells that detectGhost() filled beyond a small
/// frame are stretched too. With a null mask or without memory nothing is written.
ZEV_API void ghostPostProcess(int smallWidth, int smallHeight, const unsigned char* smallMask,
                              int width, int height, unsigned char* fullMask);
