/// @file
/// Finds the whole-frame translation between two packed luma planes.
///
/// The search compares a window of the key frame, which leaves margins of cx and cy pixels, on a
/// sparse grid: every 4th pixel of the whole 64-pixel spans of every 10th row.
#pragma once

#include "zev/export.h"

ZEV_BEGIN_C

/// Where the key frame's window lies in the other frame: right and down are positive.
typedef struct SGlobalMotion {
  int dx;
  int dy;
  int reserved;
} SGlobalMotion;

/// The search level, 1 to 5, and the margins that suit a frame size.
ZEV_API void GetGlobalMVInfo(int width, int height, int* level, int* cx, int* cy);

/// Searches in a cross pattern with ever smaller steps. Prints two trace lines on standard output.
///
/// A search that runs into a margin is unmatched. So is a frame too small to have samples, with a
/// motion of (0, 0). `motion` is left alone when the best difference sums to 2^24 - 1 or more.
/// @param stride Unused: the planes are packed.
/// @return 1 when the samples differ by about 10 or less on average, else 0; also put in `match`.
ZEV_API int GlobalMotionEstimation_d(SGlobalMotion* motion, int width, int height, int stride,
                                     int cx, int cy, int level, unsigned int* match,
                                     const unsigned char* key, const unsigned char* target);

/// The sum of absolute differences between gathered samples and the grid of a window.
/// @param samples 16 bytes per span, as two groups of eight that each run backwards.
/// @param rowSkip Bytes from the end of a row's last span to the start of the next sampled row.
ZEV_API unsigned int GetGlobalSADAlignF0_d(const unsigned char* samples,
                                           const unsigned char* window, int windowWidth,
                                           int windowHeight, int rowSkip);

ZEV_END_C
