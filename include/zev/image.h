/// @file
/// The image descriptor that the utilities and the engines share.
#pragma once

#include <cstdint>

#include "zev/export.h"

/// Pixel formats. With size = pitch * height, a frame in one buffer is laid out as noted.
enum {
  IMG_FMT_I420 = 0,      ///< Y; U at size and V at size * 5 / 4, both with half the pitch.
  IMG_FMT_NV21 = 1,      ///< Y; half as many rows of V, U pairs at size.
  IMG_FMT_NV12 = 2,      ///< Y; half as many rows of U, V pairs at size.
  IMG_FMT_YUV444P = 3,   ///< Y; U at size; V at 2 * size.
  IMG_FMT_RGB24 = 4,     ///< R, G, B per pixel. The pitch counts pixels.
  IMG_FMT_PACKED32 = 5,  ///< Four bytes per pixel. The pitch counts pixels.
  IMG_FMT_GRAY8 = 6,     ///< One plane. Unknown codes are taken as this one.
};

/// Describes pixels without owning them.
struct _tag_utils_IMAGEINFO {
  uint32_t format;
  int32_t width;
  int32_t height;
  unsigned char* plane[4];
  int32_t pitch[4];
  int64_t aux0;  ///< The host's. CMultiFusion::imageAlignBlock() reads the key frame's low half.
  int32_t aux1;  ///< The host's.
  int32_t aux2;  ///< The host's. ImgCopy() carries it over.
  int64_t aux3;  ///< The host's.
};

/// A point in pixels.
struct SCoordinate {
  int32_t x;
  int32_t y;
};

/// A rectangle in pixels.
struct SUtilsRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

namespace zev_utils {

/// Describes a frame that lies in `buffer`, and clears aux0 and aux1. Pitch comes before height.
/// @return 0, or 4 when `buffer` is null.
ZEV_API int setImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format,
                       unsigned char* buffer);

/// As setImginfo(), on a new, uncleared buffer. The caller releases plane 0 with free().
/// @return 0, or 4 with a null plane 0 when a size is negative, the buffer would exceed 2^31 - 1
/// bytes, or it cannot be allocated.
ZEV_API int mallocImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height,
                          int format);

/// Copies a frame with its format, sizes, pitches and aux2. A target that has a buffer keeps its
/// planes, which must be as large as the source's. One without gets a buffer as from
/// mallocImginfo(), which the caller releases with free().
/// @return 0, or 4 when that buffer cannot be allocated, or when a size is negative or the bytes
/// to copy are more than a buffer can hold.
ZEV_API int ImgCopy(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target);

/// Whether `image` is not null and has a plane 0 and a non-zero width and height.
ZEV_API bool isImg(const _tag_utils_IMAGEINFO* image);

}  // namespace zev_utils
