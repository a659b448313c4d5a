/// @file
/// Moves samples between YUV layouts with packed rows, without filtering.
///
/// Sizes should be even; an odd last row or column may be left out. Buffers must not overlap.
#pragma once

#include "zev/export.h"

ZEV_BEGIN_C

/// Planar 4:2:0 to planar 4:4:4, each in one buffer. A chroma sample fills its 2 x 2 block.
ZEV_API void i420toyuv444(unsigned char* target, int width, int height,
                          const unsigned char* source);

/// Planar 4:4:4 to planar 4:2:0, each in one buffer. A 2 x 2 block keeps its top left chroma.
ZEV_API void yuv444toi420(unsigned char* target, int width, int height,
                          const unsigned char* source);

/// Interleaves two planes of `width * height` samples each.
ZEV_API void CombineUV(unsigned char* pairs, const unsigned char* first,
                       const unsigned char* second, int width, int height);

/// Packed 4:2:2 to three 4:2:0 planes, with the chroma of the even rows. The packed pointers name
/// each component's first byte: buffer + 0, 1, 3 for YUY2, and buffer + 1, 0, 2 for UYVY.
ZEV_API void ConvertYUY2toI420(unsigned char* y, unsigned char* u, unsigned char* v,
                               const unsigned char* packedY, const unsigned char* packedU,
                               const unsigned char* packedV, int width, int height);

/// The reverse of ConvertYUY2toI420(). Both rows of a 2 x 2 block get its chroma.
ZEV_API void ConvertI420toYUY2(unsigned char* packedY, unsigned char* packedU,
                               unsigned char* packedV, const unsigned char* y,
                               const unsigned char* u, const unsigned char* v, int width,
                               int height);

ZEV_END_C

#ifdef __cplusplus
/// Splits the interleaved chroma of a 4:2:0 frame. Unlike CombineUV(), it takes the frame's size.
ZEV_API void splitUV(const unsigned char* pairs, unsigned char* first, unsigned char* second,
                     int frameWidth, int frameHeight);
#endif
