/// @file
/// Functions that pick out the small connected regions of a packed 8-bit plane.
///
/// A region is small when it has at most `limit` pixels. `mode` says which pixels are connected:
/// 0 those that share a side, 1 or more also those that share a corner, and below 0 none.
///
/// Each function returns 0, or 1 with nothing written when it lacks its input or output plane or
/// cannot allocate its work memory, which stays below 6 bytes per pixel on planes wider than 8. A
/// plane of more than 2^31 - 1 pixels also gives 1, and an empty one 0. The output may be the
/// input.
#pragma once

#include "zev/export.h"

/// Writes 255 for the small regions of zeros, and 0 for the other zeros. The rest of the output
/// keeps its values.
/// @param target The output, or null to work in place.
ZEV_API int RemoveSmallRegion(int width, int height, unsigned char* plane, unsigned char* target,
                              int limit, int mode);

/// Copies the small regions of edge values above 4 to `mask`, and writes 0 elsewhere.
ZEV_API int GetNoiseByEdge(int width, int height, const unsigned char* edge, unsigned char* mask,
                           int limit, int mode);

/// Copies a class map, adding 20 (modulo 256) to the small regions of one non-zero class.
ZEV_API int ClassifyFrequency(int width, int height, const unsigned char* classIn,
                              unsigned char* classOut, int limit, int mode);

/// As ClassifyFrequency(), but writes 0 outside the small regions.
ZEV_API int GetNoiseByFrequency(int width, int height, const unsigned char* classIn,
                                unsigned char* out, int limit, int mode);
