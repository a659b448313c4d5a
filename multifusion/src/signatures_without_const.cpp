// The names of the interface as hosts declare it, without const. Android binds every name that a
// host references when the library loads, so each of these must exist even if it is never called.
// Each one forwards to the const-correct function of the headers, which keeps its own name too.
//
// Free functions are overloads that the headers do not show, so that a call with a null pointer
// stays unambiguous. Methods cannot be added that way: their forms are functions that take the
// object first, as a method does, under the method's name.

#include <utility>

#include "zev/alignment.h"
#include "zev/box_smoothing.h"
#include "zev/edge_enhance.h"
#include "zev/ghost_mask.h"
#include "zev/multi_fusion.h"
#include "zev/patch_difference.h"
#include "zev/regions.h"
#include "zev/yuv_packing.h"

namespace {

// Adds const to a pointer so that overload resolution picks the function of the headers. A plain
// pointer would match the overload being defined exactly, and it would call itself without end.
template <class T>
const T* readOnly(T* pointer) {
  return pointer;
}

using Image = _tag_utils_IMAGEINFO;

}  // namespace

// Alignment and ghosts.

ZEV_API int alignTwoImgV2(unsigned char* key, unsigned char* frame, int width, int height, int& dx,
                          int& dy, int& unused) {
  // The references pass straight through, so the results land in the caller's variables.
  return alignTwoImgV2(readOnly(key), readOnly(frame), width, height, dx, dy, unused);
}

// The parameter types make up the exported name, so they must stay exactly as hosts declare them.
// Parameter names are free to change.
ZEV_API void alignTwoImg(int* keyIntegral, int* frameIntegral, int width, int height, int radius,
                         int& dx, int& dy, int& bestDifference) {
  alignTwoImg(readOnly(keyIntegral), readOnly(frameIntegral), width, height, radius, dx, dy,
              bestDifference);
}

ZEV_API int imageBlockAlign(int* frameIntegral, int* keyIntegral, int pitch, int height,
                            int blockWidth, int blockHeight, int blocksPerRow, int blockRows,
                            int firstX, int firstY, SBlockAlignParam* results, int radius) {
  // One const argument is enough to rule out this overload, since a pointer to const does not
  // convert back. Both inputs are wrapped because the function only reads them.
  return imageBlockAlign(readOnly(frameIntegral), readOnly(keyIntegral), pitch, height, blockWidth,
                         blockHeight, blocksPerRow, blockRows, firstX, firstY, results, radius);
}

ZEV_API int detectGhost(unsigned char* key, unsigned char* frame, unsigned char* mask, int width,
                        int height, int scale, unsigned char threshold) {
  // `mask` is an output and stays writable: wrapped in const, it would fit neither overload.
  return detectGhost(readOnly(key), readOnly(frame), mask, width, height, scale, threshold);
}

ZEV_API void ghostPostProcess(int smallWidth, int smallHeight, unsigned char* smallMask, int width,
                              int height, unsigned char* fullMask) {
  ghostPostProcess(smallWidth, smallHeight, readOnly(smallMask), width, height, fullMask);
}

// Descriptor copies of the fusion engine.

ZEV_API void imgCopy(Image* source, Image* target) { imgCopy(readOnly(source), target); }

// std::as_const does for a reference what readOnly() does for a pointer. Without it `source` would
// bind to this very overload again.
ZEV_API void typeConvert(Image& source, Image& target) {
  typeConvert(std::as_const(source), target);
}

ZEV_API void typeConvertV2(Image& source, Image& target) {
  typeConvertV2(std::as_const(source), target);
}

// The edge engine's companions and region classifiers.

ZEV_API int getSmoothFast(unsigned char* src, unsigned char* dst, int width, int height, int kernel,
                          double sigma) {
  // Only `src` is wrapped, as the result is written to `dst`.
  return getSmoothFast(readOnly(src), dst, width, height, kernel, sigma);
}

ZEV_API void dumpFrequency(unsigned char* map, int width, int height) {
  dumpFrequency(readOnly(map), width, height);
}

ZEV_API int GetNoiseByEdge(int width, int height, unsigned char* edge, unsigned char* mask,
                           int limit, int mode) {
  // `limit` and `mode` are handed on unchecked, here and in the two functions below. Whatever is
  // done about their range is done behind the call.
  return GetNoiseByEdge(width, height, readOnly(edge), mask, limit, mode);
}

ZEV_API int ClassifyFrequency(int width, int height, unsigned char* classIn,
                              unsigned char* classOut, int limit, int mode) {
  return ClassifyFrequency(width, height, readOnly(classIn), classOut, limit, mode);
}

ZEV_API int GetNoiseByFrequency(int width, int height, unsigned char* classIn, unsigned char* out,
                                int limit, int mode) {
  return GetNoiseByFrequency(width, height, readOnly(classIn), out, limit, mode);
}

// Patch differences, integral images and plane layouts.

ZEV_API uint32_t get_diff_sum_v1(unsigned char* a, unsigned char* b, int stride, int unused, int ax,
                                 int ay, int bx, int by, int width, int height) {
  // `unused` is handed on as well: it has to stay in the list because its type is part of the
  // exported name. The return type is not, so a host that declares another one would still link.
  return get_diff_sum_v1(readOnly(a), readOnly(b), stride, unused, ax, ay, bx, by, width, height);
}

ZEV_API uint32_t get_diff_sum_theta_v1(unsigned char* a, unsigned char* b, int stride, int unused,
                                       int ax, int ay, int bx, int by, int width, int height,
                                       int threshold) {
  return get_diff_sum_theta_v1(readOnly(a), readOnly(b), stride, unused, ax, ay, bx, by, width,
                               height, threshold);
}

ZEV_API int get_patch_gradient_v1(unsigned char* plane, int stride, int unused, int x, int y,
                                  int width, int height) {
  return get_patch_gradient_v1(readOnly(plane), stride, unused, x, y, width, height);
}

ZEV_API int countGrayRegonSum(int width, int height, unsigned char* plane, int32_t* integral) {
  // The signed and unsigned forms have names of their own, so the type of `integral` does not
  // decide which one is called.
  return countGrayRegonSum(width, height, readOnly(plane), integral);
}

ZEV_API int countGrayRegonSumUint32(int width, int height, unsigned char* plane,
                                    uint32_t* integral) {
  return countGrayRegonSumUint32(width, height, readOnly(plane), integral);
}

// On 64-bit Android uint64_t is `unsigned long`, which the exported name records. Writing
// `unsigned long long` would keep the size but export a different name.
ZEV_API int countGrayRegonSumShort(int width, int height, uint16_t* plane, uint64_t* integral) {
  return countGrayRegonSumShort(width, height, readOnly(plane), integral);
}

ZEV_API void splitUV(unsigned char* pairs, unsigned char* first, unsigned char* second,
                     int frameWidth, int frameHeight) {
  // Reads `pairs` and writes the two other planes, which therefore keep their plain type.
  splitUV(readOnly(pairs), first, second, frameWidth, frameHeight);
}

// The engines' methods.

ZEV_API int fusionSetInputImage(CMultiFusion& engine, Image* frame) __asm__(
    "_ZN12CMultiFusion13setInputImageEP20_tag_utils_IMAGEINFO");
// GCC and Clang take an __asm__ label on a declaration but not on a definition, so the function is
// declared with its label first. The label is the mangled name of the method with a plain image
// pointer; a pointer to const would show as PK in place of P.
ZEV_API int fusionSetInputImage(CMultiFusion& engine, Image* frame) {
  // No readOnly() is needed: a call through the object looks only among the methods of its class
  // and cannot find this function.
  return engine.setInputImage(frame);
}

// The compiler does not compare the label with the class. If a parameter changes, the string has
// to be changed by hand, and a slip shows only when a host fails to find the name.
ZEV_API int edgeProcess(CEdgeEnhance& engine, Image* img, SEdgeEnhanceParam* param) __asm__(
    "_ZN12CEdgeEnhance7processEP20_tag_utils_IMAGEINFOP17SEdgeEnhanceParam");
ZEV_API int edgeProcess(CEdgeEnhance& engine, Image* img, SEdgeEnhanceParam* param) {
  return engine.process(img, param);
}

// In the label S1_ stands for the image pointer already spelled out, so the three images appear as
// P20_tag_utils_IMAGEINFO, S1_ and S1_. The object is not listed: its reference is passed as an
// address, in the place where a method expects `this`.
ZEV_API int edgeGetEdge(
    CEdgeEnhance& engine, Image* img, Image* edge, Image* unused,
    int kernel) __asm__("_ZN12CEdgeEnhance7getEdgeEP20_tag_utils_IMAGEINFOS1_S1_i");
ZEV_API int edgeGetEdge(CEdgeEnhance& engine, Image* img, Image* edge, Image* unused, int kernel) {
  return engine.getEdge(img, edge, unused, kernel);
}

// Here S2_ repeats Ph, the plain byte pointer of `maskOut`, for `smoothOut`. These numbers count
// the types met so far, so a type added earlier in the list can shift them.
ZEV_API int
edgeFastGetEdgeAndNoiseMask(CEdgeEnhance& engine, Image* img, int smallWidth, int smallHeight, unsigned char* maskOut, unsigned char* smoothOut, int limit) __asm__(
    "_ZN12CEdgeEnhance23fastGetEdgeAndNoiseMaskEP20_tag_utils_IMAGEINFOiiPhS2_i");
ZEV_API int edgeFastGetEdgeAndNoiseMask(CEdgeEnhance& engine, Image* img, int smallWidth,
                                        int smallHeight, unsigned char* maskOut,
                                        unsigned char* smoothOut, int limit) {
  // Both byte pointers are outputs and go on as they are, along with the sizes and the limit.
  return engine.fastGetEdgeAndNoiseMask(img, smallWidth, smallHeight, maskOut, smoothOut, limit);
}
