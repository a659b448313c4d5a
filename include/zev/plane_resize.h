/// @file
/// Bilinear resizing of an 8-bit plane, with pixel centres aligned and fractions in 1024ths.
///
/// A resize allocates nothing. With sizes outside its range, a function writes nothing.
#pragma once

#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

/// Resizes a packed plane of at least 2 x 2 into another, rounding after each direction. The three
/// are the same. `rowLength` must be at least `targetWidth`; it is not a pitch.
ZEV_API void ResizeImageBilinear(const unsigned char* source, int sourceWidth, int unused1,
                                 int sourceHeight, int unused2, unsigned char* target,
                                 int targetWidth, int rowLength, int targetHeight);
ZEV_API void ResizeImageBilinear2(const unsigned char* source, int sourceWidth, int unused1,
                                  int sourceHeight, int unused2, unsigned char* target,
                                  int targetWidth, int rowLength, int targetHeight);
ZEV_API void ResizeImageBilinear_20181220(const unsigned char* source, int sourceWidth, int unused1,
                                          int sourceHeight, int unused2, unsigned char* target,
                                          int targetWidth, int rowLength, int targetHeight);

/// Fills the tables of ResizeImageBilinear_neon(), with one entry per target column or row. It lies
/// between the source's `index` and `index + 1`, at a fraction from 0 to 1024.
ZEV_API void CreateResizeImageBilinearXYTable_neon(int sourceWidth, int sourceHeight,
                                                   int targetWidth, int targetHeight, int unused1,
                                                   int unused2, int32_t* columnIndices,
                                                   int32_t* columnFractions, int32_t* rowIndices,
                                                   int32_t* rowFractions);

/// ResizeImageBilinear() with the caller's tables, which come in another order here.
/// @param rowA,rowB Work buffers of `targetWidth` bytes each.
ZEV_API void ResizeImageBilinear_neon(unsigned char* target, int targetWidth, int targetHeight,
                                      const unsigned char* source, int sourcePitch, int unused,
                                      unsigned char* rowA, unsigned char* rowB,
                                      const int32_t* columnIndices, const int32_t* rowIndices,
                                      const int32_t* columnFractions, const int32_t* rowFractions);

/// Resizes pixels of `channels` interleaved bytes, rounding once. Pitches count bytes, and the
/// target's must hold a row. One source pixel is enough.
ZEV_API void ResizeImageBilinear_old(const unsigned char* source, int sourceWidth, int sourcePitch,
                                     int sourceHeight, int channels, unsigned char* target,
                                     int targetWidth, int targetPitch, int targetHeight);

/// The mapping of ResizeImageBilinear_old() as (index, fraction) pairs: one per byte of a target
/// row, whose index is a byte offset, then one per target row.
/// @param interiorCount Receives how many leading bytes of a row lie before the last source column.
/// @return The table, which the caller releases with free(); null for sizes below 1 or no memory.
ZEV_API int32_t* CreateResizeImageBilinearXYTable(int sourceWidth, int sourceHeight,
                                                  int targetWidth, int targetHeight, int channels,
                                                  int* interiorCount);

ZEV_END_C
