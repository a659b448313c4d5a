/// @file
/// Conversion between two-plane 4:2:0 frames and packed R, G, B.
///
/// YUV is read as full-range but written as limited-range (Y in 16..235), so a round trip loses
/// contrast. A block of 2x2 pixels takes its chroma from its top-left pixel alone. Chroma pairs are
/// V, U in IMG_FMT_NV21 and U, V in any other format. A last odd row or column has no chroma of its
/// own: it is read with the nearest pair, and written as luma only.
///
/// A dictionary has 2^24 entries of 3 bytes (48 MiB). The entry at a * 65536 + b * 256 + c holds
/// the conversion of the pixel (a, b, c), which is (Y, U, V) or (R, G, B).
#pragma once

#include <cstdint>

#include "zev/export.h"
#include "zev/image.h"
#include "zev/parallel.h"

namespace zev_utils {
class ColorConvert;
}

/// The argument of multithreadEngineColorUtils().
struct _inputParam {
  enum Task : int32_t {
    kYuvToRgb = 0,
    kRgbToYuv = 1,
    kFillYuvToRgbDictionary = 2,
    kFillRgbToYuvDictionary = 3,
    kRemap = 4,
  };

  int32_t task;
  zev_utils::ColorConvert* converter;
  const unsigned char* table;  ///< For kRemap only.
};

namespace zev_utils {

/// Converts frames on a pool of workers, and owns a dictionary for each direction. Its conversions
/// compute what the dictionaries hold, which is faster than looking it up.
///
/// The source's pitch[0] counts the pixels per row of every plane of both frames. Rows are
/// converted whole, padding included, and no width is read. All results are 0 unless noted; a
/// dictionary that cannot be allocated stays null and is tried again next time.
class ColorConvert {
 public:
  ZEV_API ColorConvert();
  ZEV_API ~ColorConvert();
  ColorConvert(const ColorConvert&) = delete;
  ColorConvert& operator=(const ColorConvert&) = delete;

  /// Build a dictionary unless it is there already.
  ZEV_API int getYUVToRGBDictionary();
  ZEV_API int getRGBToYuvDictionary();

  /// Build the dictionary of their direction if it is absent, then convert.
  ZEV_API int NV21ToRGB(const _tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb);
  ZEV_API int RGBToNV21(const _tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv);

  /// Remaps a frame in place through a dictionary from (Y, U, V) to a new (Y, U, V). A block's new
  /// chroma is that of its bottom-right pixel. A last odd row or column is left alone.
  /// @return 0, or 1 when `table` is null.
  ZEV_API int YUVoYUVByDictionary(_tag_utils_IMAGEINFO& frame, const unsigned char* table);

  /// One worker's share of each task. Those of a conversion or a remap return 1 with nothing done
  /// when none is current: before the first one, or for a remap without a table.
  ZEV_API int NV21ToRGBFast(int workerCount, int workerIndex);
  ZEV_API int RGBToNV21Fast(int workerCount, int workerIndex);
  ZEV_API int getYUVToRGBDictionaryFast(int workerCount, int workerIndex);
  ZEV_API int getRGBToYUVDictionaryFast(int workerCount, int workerIndex);
  ZEV_API int YUVoYUVByDictionaryFast(int workerCount, int workerIndex, _inputParam* job);

  unsigned char* yuvToRgbDictionary = nullptr;   ///< Owned.
  unsigned char* rgbToYuvDictionary = nullptr;   ///< Owned.
  const _tag_utils_IMAGEINFO* source = nullptr;  ///< Of the current conversion.
  _tag_utils_IMAGEINFO* target = nullptr;        ///< Of the current conversion.
  CZEVParallel parallel;
  int32_t threadNum = 8;  ///< Not to be lowered once the pool exists.
};

/// The converter's job function. `job` is an _inputParam; an unknown task is logged, and a record
/// without a converter does nothing. @return Null.
ZEV_API void* multithreadEngineColorUtils(CZEVParallelParam* worker, void* job);

/// Convert packed planes on the caller's thread, without a dictionary. Despite their names, these
/// are the cheapest way to convert a single frame. @return 0.
ZEV_API int YUV2RGB_slow(const unsigned char* luma, const unsigned char* chroma, int width,
                         int height, unsigned char* rgb, int format);
ZEV_API int RGB2NV21_slow(const unsigned char* rgb, int width, int height, unsigned char* luma,
                          unsigned char* chroma, int format);

/// As above, but look every pixel up in the caller's dictionary. @return 0.
ZEV_API int YUV2RGBWithDictionary(const unsigned char* luma, const unsigned char* chroma, int width,
                                  int height, unsigned char* rgb, int format,
                                  const unsigned char* dictionary);
ZEV_API int RGB2NV21WithDictionary(const unsigned char* rgb, int width, int height,
                                   unsigned char* luma, unsigned char* chroma, int format,
                                   const unsigned char* dictionary);

/// Convert with a ColorConvert that lives, with its pool and dictionary, for one call. @return 0.
ZEV_API int YUVToRGB(const unsigned char* luma, const unsigned char* chroma, int width, int height,
                     unsigned char* rgb, int format);
ZEV_API int YUVToRGB(const _tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb);
ZEV_API int RGBToNV21(const unsigned char* rgb, int width, int height, unsigned char* luma,
                      unsigned char* chroma, int format);
ZEV_API int RGBToNV21(const _tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv);

}  // namespace zev_utils
