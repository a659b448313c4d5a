/// @file
/// Moves the bytes of YUV frames: between layouts, between frames and within a frame.
///
/// No function here reads a descriptor's format or computes colour. A two-plane frame is Y and then
/// chroma pairs with the same pitch. Sizes are even; an odd last row or column has no chroma.
#pragma once

#include "zev/export.h"
#include "zev/image.h"

namespace zev_utils {

/// Converts packed I420 planes to NV21 planes.
/// @return 0, 1 for a null pointer, or 2 for a size below 1.
ZEV_API int I420ToNV21(int width, int height, const unsigned char* sourceY,
                       const unsigned char* sourceU, const unsigned char* sourceV,
                       unsigned char* targetY, unsigned char* targetVU);

/// The same for frames that each lie in one buffer of width * height * 3 / 2 bytes.
ZEV_API int I420ToNV21(int width, int height, const unsigned char* source, unsigned char* target);

/// Converts a two-plane frame to three bytes per pixel: Y, then its block's chroma pair. The
/// source's width is the pitch on both sides. @return 0.
ZEV_API int ImgConvertNV21ToYUV444(const _tag_utils_IMAGEINFO& source,
                                   _tag_utils_IMAGEINFO& target);

/// The way back. Each 2x2 block takes the chroma of its top-left pixel. @return 0.
ZEV_API int ImgConvertYUV444ToNV21(const _tag_utils_IMAGEINFO& source,
                                   _tag_utils_IMAGEINFO& target);

/// Interleaves three consecutive planes in place. Without memory for a copy, nothing changes.
ZEV_API void I444ToChannel3(unsigned char* buffer, int width, int height);

/// Converts NV21 planes to packed planes Y, U, V in a `target` of width * height * 3 bytes.
ZEV_API void nv21ToI444(const unsigned char* sourceY, const unsigned char* sourceVU, int pitch,
                        int width, int height, unsigned char* target);

/// Fills a two-plane `target` with the window of `source` that starts at (x, y), each made even
/// toward zero. What falls outside the source is left alone. @return 0.
ZEV_API int ImgCopyArea(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, int x,
                        int y);

/// Pastes `area` of a two-plane frame, its corner made even toward zero, at `position`, clipped to
/// both frames. The position is taken as it is and should be even: an odd x swaps V and U.
/// @return 0.
ZEV_API int ImgCoverArea(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target,
                         SUtilsRect area, SCoordinate position);

/// As ImgCoverArea(), but only where `mask`, a plane with the source's size and pitch, is 255. A
/// chroma pair follows the top-left pixel of its block. @return 0.
ZEV_API int ImgCoverAreaWithMask(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target,
                                 SUtilsRect area, SCoordinate position, const unsigned char* mask);

/// Copies a packed plane with its content moved right by dx and down by dy. The rest of the target
/// keeps what it held.
ZEV_API void ShiftImg(const unsigned char* source, unsigned char* target, int width, int height,
                      int dx, int dy);

/// ShiftImg() for a packed two-plane frame. Chroma moves by whole pairs and whole rows.
ZEV_API void ShiftImgNV21(const unsigned char* sourceY, const unsigned char* sourceVU,
                          unsigned char* targetY, unsigned char* targetVU, int width, int height,
                          int dx, int dy);

/// The same in place. The border that the shift uncovers keeps its old content.
ZEV_API void ShiftImgNV21(unsigned char* y, unsigned char* vu, int width, int height, int dx,
                          int dy);

}  // namespace zev_utils
