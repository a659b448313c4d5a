/// @file
/// Integral images of packed planes, and box smoothing in place.
///
/// With j = kernel / 2, the box of a pixel is the 2j x 2j square from j - 1 before it to j after
/// it, clipped to the plane without row 0 and column 0. Means are truncated. An empty box gives 0,
/// so a kernel of -1 to 1 clears the plane. A kernel below -1 gives the box of its opposite, but
/// 0 wherever that box would be clipped. Smoothing needs work planes on the heap, and leaves the
/// plane untouched when there is no memory for them.
#pragma once

#include <cstdint>

#include "zev/export.h"

/// Fills `width * height` entries: (x, y) is the sum of columns 0 to x of rows 0 to y. Entries that
/// overflow wrap around, which leaves their differences right. @return 0.
ZEV_API int countGrayRegonSum(int width, int height, const unsigned char* plane, int32_t* integral);
ZEV_API int countGrayRegonSumUint32(int width, int height, const unsigned char* plane,
                                    uint32_t* integral);
ZEV_API int countGrayRegonSumShort(int width, int height, const uint16_t* plane,
                                   uint64_t* integral);

/// Replaces every sample with the mean of its box.
ZEV_API void smoothimgAverage(unsigned char* plane, int width, int height, int kernel);
ZEV_API void smoothimgAverageShort(uint16_t* plane, int width, int height, int kernel);

/// As smoothimgAverage(), but multiplies by a truncated 16-bit reciprocal of the area. That darkens
/// the plane, the more the larger the box. Does nothing for a kernel above 250, a width below 8 or
/// more than 2^24 pixels.
ZEV_API void smoothimgAverage_neon(unsigned char* plane, int width, int height, int kernel);

/// Fills each block of `step * step` pixels, clipped to the plane, with the mean of the box of its
/// top left pixel. Does nothing for a step below 1.
ZEV_API void smoothimgAverageWithStep(unsigned char* plane, int width, int height, int kernel,
                                      int step);

/// smoothimgAverage() on each component of `frameHeight / 2` rows of interleaved chroma.
ZEV_API void smoothimgUV(unsigned char* pairs, int rowBytes, int frameHeight, int kernel);
