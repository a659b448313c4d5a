#include "zev/image.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

#include "utils/src/buffer.h"
#include "utils/src/descriptor.h"
#include "utils/src/numeric.h"

namespace zev_utils {
namespace {

constexpr int kNoBuffer = 4;

/// The bytes of planes 0 to 2, which follow each other in a frame's buffer.
struct PlaneSizes {
  size_t bytes[3];

  size_t total() const { return bytes[0] + bytes[1] + bytes[2]; }
};

PlaneSizes planeSizes(uint32_t format, size_t size) {
  switch (format) {
    case IMG_FMT_I420:
      return {size, size / 4, size / 4};
    case IMG_FMT_NV21:
    case IMG_FMT_NV12:
      return {size, size / 2, 0};
    case IMG_FMT_YUV444P:
      return {size, size, size};
    case IMG_FMT_RGB24:
      return {3 * size, 0, 0};
    case IMG_FMT_PACKED32:
      return {4 * size, 0, 0};
    default:
      return {size, 0, 0};
  }
}

/// The bytes of a frame's buffer. Nothing when a size is negative, or when the count is more than
/// an object can hold, as four bytes a pixel can make it.
std::optional<size_t> frameBytes(uint32_t format, int width, int pitch, int height) {
  if (width < 0 || pitch < 0 || height < 0) return std::nullopt;
  const size_t size = zev::areaOf(pitch, height);
  const size_t total = format == IMG_FMT_I420 ? size * 3 / 2 : planeSizes(format, size).total();
  if (total > PTRDIFF_MAX) return std::nullopt;
  return total;
}

/// As frameBytes(), for a buffer that the library allocates, which must fit an int.
std::optional<size_t> bufferSize(uint32_t format, int width, int pitch, int height) {
  const std::optional<size_t> total = frameBytes(format, width, pitch, height);
  if (!total || *total > INT_MAX) return std::nullopt;
  return total;
}

/// Such chroma is copied as one block, which an odd size makes a byte longer than its two planes.
bool hasVBehindU(const _tag_utils_IMAGEINFO& image, size_t size) {
  return image.format == IMG_FMT_I420 &&
         (!image.plane[2] || image.plane[2] == image.plane[1] + size / 4);
}

}  // namespace

int setImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format,
               unsigned char* buffer) {
  image.format = format;
  image.width = width;
  image.height = height;
  image.pitch[0] = pitch;
  image.plane[0] = buffer;
  image.aux0 = 0;
  image.aux1 = 0;
  if (!buffer) return kNoBuffer;
  if (image.format > IMG_FMT_YUV444P) return 0;

  const ptrdiff_t size = ptrdiff_t{pitch} * height;
  image.plane[1] = buffer + size;
  image.plane[2] = image.plane[1] + (format == IMG_FMT_YUV444P ? size : size / 4);
  image.pitch[1] = format == IMG_FMT_I420 ? pitch / 2 : pitch;
  if (format == IMG_FMT_I420 || format == IMG_FMT_YUV444P) image.pitch[2] = image.pitch[1];
  return 0;
}

int mallocImginfo(_tag_utils_IMAGEINFO& image, int width, int pitch, int height, int format) {
  const std::optional<size_t> size = bufferSize(format, width, pitch, height);
  void* buffer = size ? zev::allocateBytes(*size) : nullptr;
  return setImginfo(image, width, pitch, height, format, static_cast<unsigned char*>(buffer));
}

int ImgCopy(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target) {
  if (target.plane[0]) {
    if (!frameBytes(source.format, source.width, source.pitch[0], source.height)) return kNoBuffer;
    zev::copyGeometry(source, target);
  } else if (mallocImginfo(target, source.width, source.pitch[0], source.height,
                           static_cast<int>(source.format)) != 0) {
    return kNoBuffer;
  }
  target.aux2 = source.aux2;

  const size_t size = zev::areaOf(source.pitch[0], source.height);
  const bool chromaIsOneBlock = hasVBehindU(source, size) && hasVBehindU(target, size);
  const PlaneSizes sizes =
      planeSizes(chromaIsOneBlock ? uint32_t{IMG_FMT_NV21} : source.format, size);
  for (int i = 0; i < 3 && sizes.bytes[i] > 0; ++i) {
    // A descriptor of I420 need not name its V plane when that follows U.
    const auto planeOf = [&](const _tag_utils_IMAGEINFO& image) {
      return i == 2 && !image.plane[2] ? image.plane[1] + sizes.bytes[1] : image.plane[i];
    };
    std::memmove(planeOf(target), planeOf(source), sizes.bytes[i]);
  }
  return 0;
}

bool isImg(const _tag_utils_IMAGEINFO* image) {
  return image && image->width != 0 && image->height != 0 && image->plane[0];
}

}  // namespace zev_utils
