// The names of the interface as hosts declare it, without const, and with the files' bytes also as
// unsigned char, as some hosts spell them. Android binds every name that a host references when
// the library loads, so each of these must exist even if it is never called. Each one forwards to
// the const-correct function of the headers, which keeps its own name too.
//
// Free functions are overloads that the headers do not show, so that a call with a null pointer
// stays unambiguous. Methods cannot be added that way: their forms are functions that take the
// object first, as a method does, under the method's name.

#include <utility>

#include "zev/color.h"
#include "zev/files.h"
#include "zev/frame_layout.h"
#include "zev/geometry.h"
#include "zev/image.h"

namespace {

template <class T>
const T* readOnly(T* pointer) {
  return pointer;
}

using Image = _tag_utils_IMAGEINFO;
using zev_utils::ColorConvert;

}  // namespace

namespace zev_utils {

ZEV_API int ImgCopy(Image& source, Image& target) { return ImgCopy(std::as_const(source), target); }

ZEV_API bool isImg(Image* image) { return isImg(readOnly(image)); }

ZEV_API int I420ToNV21(int width, int height, unsigned char* sourceY, unsigned char* sourceU,
                       unsigned char* sourceV, unsigned char* targetY, unsigned char* targetVU) {
  return I420ToNV21(width, height, readOnly(sourceY), readOnly(sourceU), readOnly(sourceV), targetY,
                    targetVU);
}

ZEV_API int I420ToNV21(int width, int height, unsigned char* source, unsigned char* target) {
  return I420ToNV21(width, height, readOnly(source), target);
}

ZEV_API int ImgConvertNV21ToYUV444(Image& source, Image& target) {
  return ImgConvertNV21ToYUV444(std::as_const(source), target);
}

ZEV_API int ImgConvertYUV444ToNV21(Image& source, Image& target) {
  return ImgConvertYUV444ToNV21(std::as_const(source), target);
}

ZEV_API void nv21ToI444(unsigned char* sourceY, unsigned char* sourceVU, int pitch, int width,
                        int height, unsigned char* target) {
  nv21ToI444(readOnly(sourceY), readOnly(sourceVU), pitch, width, height, target);
}

ZEV_API int ImgCopyArea(Image& source, Image& target, int x, int y) {
  return ImgCopyArea(std::as_const(source), target, x, y);
}

ZEV_API int ImgCoverArea(Image& source, Image& target, SUtilsRect area, SCoordinate position) {
  return ImgCoverArea(std::as_const(source), target, area, position);
}

ZEV_API int ImgCoverAreaWithMask(Image& source, Image& target, SUtilsRect area,
                                 SCoordinate position, unsigned char* mask) {
  return ImgCoverAreaWithMask(std::as_const(source), target, area, position, readOnly(mask));
}

ZEV_API void ShiftImg(unsigned char* source, unsigned char* target, int width, int height, int dx,
                      int dy) {
  ShiftImg(readOnly(source), target, width, height, dx, dy);
}

ZEV_API void ShiftImgNV21(unsigned char* sourceY, unsigned char* sourceVU, unsigned char* targetY,
                          unsigned char* targetVU, int width, int height, int dx, int dy) {
  ShiftImgNV21(readOnly(sourceY), readOnly(sourceVU), targetY, targetVU, width, height, dx, dy);
}

ZEV_API int YUV2RGB_slow(unsigned char* luma, unsigned char* chroma, int width, int height,
                         unsigned char* rgb, int format) {
  return YUV2RGB_slow(readOnly(luma), readOnly(chroma), width, height, rgb, format);
}

ZEV_API int RGB2NV21_slow(unsigned char* rgb, int width, int height, unsigned char* luma,
                          unsigned char* chroma, int format) {
  return RGB2NV21_slow(readOnly(rgb), width, height, luma, chroma, format);
}

ZEV_API int YUV2RGBWithDictionary(unsigned char* luma, unsigned char* chroma, int width, int height,
                                  unsigned char* rgb, int format, unsigned char* dictionary) {
  return YUV2RGBWithDictionary(readOnly(luma), readOnly(chroma), width, height, rgb, format,
                               readOnly(dictionary));
}

ZEV_API int RGB2NV21WithDictionary(unsigned char* rgb, int width, int height, unsigned char* luma,
                                   unsigned char* chroma, int format, unsigned char* dictionary) {
  return RGB2NV21WithDictionary(readOnly(rgb), width, height, luma, chroma, format,
                                readOnly(dictionary));
}

ZEV_API int YUVToRGB(unsigned char* luma, unsigned char* chroma, int width, int height,
                     unsigned char* rgb, int format) {
  return YUVToRGB(readOnly(luma), readOnly(chroma), width, height, rgb, format);
}

ZEV_API int YUVToRGB(Image& yuv, Image& rgb) { return YUVToRGB(std::as_const(yuv), rgb); }

ZEV_API int RGBToNV21(unsigned char* rgb, int width, int height, unsigned char* luma,
                      unsigned char* chroma, int format) {
  return RGBToNV21(readOnly(rgb), width, height, luma, chroma, format);
}

ZEV_API int RGBToNV21(Image& rgb, Image& yuv) { return RGBToNV21(std::as_const(rgb), yuv); }

ZEV_API int dumpfile(char* path, void* data, int length) {
  return dumpfile(readOnly(path), readOnly(data), length);
}

ZEV_API int dumpfile(char* path, Image* image) { return dumpfile(readOnly(path), readOnly(image)); }

ZEV_API int readfile(char* path, void* buffer, int length) {
  return readfile(readOnly(path), buffer, length);
}

// The bytes as unsigned char, as some hosts read a pointer to bytes.
ZEV_API int dumpfile(char* path, unsigned char* data, int length) {
  return dumpfile(readOnly(path), readOnly(data), length);
}

ZEV_API int readfile(char* path, unsigned char* buffer, int length) {
  return readfile(readOnly(path), buffer, length);
}

ZEV_API int readfileContent(char* path, unsigned char** content) {
  return readfileContent(readOnly(path), content);
}

ZEV_API int readFileList(char* path, std::vector<std::string>& lines) {
  return readFileList(readOnly(path), lines);
}

ZEV_API int convertBintoInclude(char* inputPath, char* outputPath, char* name) {
  return convertBintoInclude(readOnly(inputPath), readOnly(outputPath), readOnly(name));
}

}  // namespace zev_utils

ZEV_API double calTriangleArea(SCoordinate& p1, SCoordinate& p2, SCoordinate& p3) {
  return calTriangleArea(std::as_const(p1), std::as_const(p2), std::as_const(p3));
}

ZEV_API double calPolygonArea(SCoordinate* points, int count) {
  return calPolygonArea(readOnly(points), count);
}

// ColorConvert's methods.

ZEV_API int colorConvertNV21ToRGB(ColorConvert& converter, Image& yuv, Image& rgb) __asm__(
    "_ZN9zev_utils12ColorConvert9NV21ToRGBER20_tag_utils_IMAGEINFOS2_");
ZEV_API int colorConvertNV21ToRGB(ColorConvert& converter, Image& yuv, Image& rgb) {
  return converter.NV21ToRGB(yuv, rgb);
}

ZEV_API int colorConvertRGBToNV21(ColorConvert& converter, Image& rgb, Image& yuv) __asm__(
    "_ZN9zev_utils12ColorConvert9RGBToNV21ER20_tag_utils_IMAGEINFOS2_");
ZEV_API int colorConvertRGBToNV21(ColorConvert& converter, Image& rgb, Image& yuv) {
  return converter.RGBToNV21(rgb, yuv);
}

ZEV_API int
colorConvertYUVoYUVByDictionary(ColorConvert& converter, Image& frame, unsigned char* table) __asm__(
    "_ZN9zev_utils12ColorConvert19YUVoYUVByDictionaryER20_tag_utils_IMAGEINFOPh");
ZEV_API int colorConvertYUVoYUVByDictionary(ColorConvert& converter, Image& frame,
                                            unsigned char* table) {
  return converter.YUVoYUVByDictionary(frame, readOnly(table));
}
