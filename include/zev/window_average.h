/// @file
/// The local brightness around one pixel (x, y), which must lie inside the plane.
///
/// `integral` has `width * height` packed entries, of which (x, y) sums columns 0 to x of rows 0 to
/// y; countGrayRegonSum() builds one. `values` is a packed plane. Four results are in the order top
/// left, top right, bottom left, bottom right. A corner outside the plane moves to its edge.
#pragma once

#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

/// The truncated mean of the `size - 1` columns and rows from `size / 2 - 1` before the pixel,
/// clipped to the plane without row 0 and column 0. The window runs between two entries of the
/// integral image, `size >> 1` before the pixel and `(size - 1) >> 1` after it; a size below 1
/// crosses them over, and the window then lies between them: size 0 is the pixel itself, size -1
/// the 2 x 2 square from the pixel on, size -2 the 3 x 3 square around it.
/// @return 0 when that leaves nothing, or less than a quarter of `size * size`, or when an entry
/// lies outside the plane, as a crossed window's can.
ZEV_API int GetAverageInWindow(const int32_t* integral, int width, int height, int x, int y,
                               int size);

/// GetAverageInWindow() of a size of `size >> 1` at the corners `(size + 1) >> 2` away, which stay
/// where they are even outside the plane. Sizes 0 and 1 give the pixel's own value four
/// times, away from row 0 and column 0.
ZEV_API void GetFourBlockAverage(const int32_t* integral, int means[4], int width, int height,
                                 int x, int y, int size);

/// The values at the corners `(size + 1) / 4` away.
ZEV_API void GetFourBlockAverage2(const int32_t* values, int corners[4], int width, int height,
                                  int x, int y, int size);

/// The samples at the corners 4 away.
ZEV_API void GetFourBlockAverage3(const unsigned char* plane, int corners[4], int width, int stride,
                                  int height, int x, int y);

/// The pixel's own value, unless the corners 4 away are alike: at most 20 and 30% apart, or one of
/// them 0. Then a size from 8 to 15 gives their mean, and a larger size gives the mean of the
/// corners 8 away if those are not alike.
ZEV_API int GetProperSizeAverage(const int32_t* values, int width, int height, int x, int y,
                                 int size);

/// Halves `size` down to at most 6, and grows it back for as long as GetAverageInWindow() stays
/// within 20 of its first result. @return The last such result.
ZEV_API int GetProperSizeAverage2(const int32_t* integral, int width, int height, int x, int y,
                                  int size);

/// The mean of the corners 4 away when they are at most 20 apart, else the pixel's own value.
ZEV_API int GetProperSizeAverage3(const unsigned char* plane, int width, int stride, int height,
                                  int x, int y);

ZEV_END_C
