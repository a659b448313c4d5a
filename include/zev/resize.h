/// @file
/// Bilinear resizing of packed 8-bit images, through maps that are built once per set of sizes.
///
/// Destination column j samples the source at left + j * scale, and rows likewise. Results are
/// truncated, and the last source row and column never contribute to luma or RGB. Source and
/// destination must not overlap.
#pragma once

#include <cstdint>

#include "zev/export.h"
#include "zev/parallel.h"

/// A map record. A column's holds x and its weights only, a row's y and its weights only. Each pair
/// of weights sums to 256.
struct Points {
  int16_t x;
  int16_t y;
  int16_t weightX;
  int16_t weightNextX;
  int16_t weightY;
  int16_t weightNextY;
};

/// Resizes only read the object, so several may run at once; nothing else may overlap them.
///
/// There is no map when it cannot be allocated, a source side lies outside 2..32769, a padding is
/// negative, or the paddings leave nothing of the source.
class ZEVResize {
 public:
  ZEV_API ZEVResize();
  ZEV_API ZEVResize(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  ZEV_API ~ZEVResize();
  ZEVResize(const ZEVResize&) = delete;
  ZEVResize& operator=(const ZEVResize&) = delete;

  /// Clears the four sizes and forgets the map without releasing it: for objects that hold none.
  ZEV_API void init();

  /// Log and store the values, and build the map unless it is there for the same values. Paddings
  /// are margins of the source that are left out.
  ZEV_API void initMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
  ZEV_API void initMappingWithPadding(int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                                      int left, int right, int top, int bottom);

  /// Builds or keeps the map without logging or storing the values. Resizes use the stored sizes,
  /// and take a map that does not fit those as missing.
  ZEV_API void setMappingBuff(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int left,
                              int right, int top, int bottom);

  /// Resizes a two-plane 4:2:0 frame, on 4 workers when a destination side is 640 or more. Without
  /// both chroma planes only the luma is resized. A last odd row is not written.
  /// @return 0, or -1 without a luma plane or the map.
  ZEV_API int YUVResizeNV21(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                            unsigned char* dstUV);

  /// Logs `type`. @return For type 0 the result of YUVResizeNV21(); else 0, with nothing written.
  ZEV_API int YUVResize(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                        unsigned char* dstUV, int type);

  /// Writes a window of the resized frame as a frame of `width` by `height`. Its corner is made
  /// even, toward zero. What lies outside the resized frame is not written.
  /// @return 0, or -1 without one of the four planes or the map.
  ZEV_API int YUVResizeNV21AndCut(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                                  unsigned char* dstUV, int x, int y, int width, int height);

  /// One worker's share of YUVResizeNV21(). @return 0, or -1 without the map.
  ZEV_API int YUVResizeNV21Thread(int workerCount, int workerIndex, unsigned char* srcY,
                                  unsigned char* srcUV, unsigned char* dstY, unsigned char* dstUV);

  /// One worker's share of YUVResizeNV21AndCut(), with the same results.
  ZEV_API int YUVResizeNV21AndCutThread(int workerCount, int workerIndex, unsigned char* srcY,
                                        unsigned char* srcUV, unsigned char* dstY,
                                        unsigned char* dstUV, int x, int y, int width, int height);

  /// Resize pixels of 3 bytes on the caller's thread. @return 0, or -1 without the map.
  ZEV_API int RGBToRGBResize(unsigned char* src, unsigned char* dst);
  ZEV_API int BGRToRGBResize(unsigned char* src, unsigned char* dst);

  /// Letterbox: fits the source into the middle of the destination with its aspect ratio kept, and
  /// sets the other bytes to `fill`. It uses the object's sizes but a map that the whole process
  /// shares, so calls with different sizes take turns.
  /// @return The scale factor; or 0, with nothing written, for unusable sizes or lack of memory.
  ZEV_API float BGRToRGBResizeWithPadding(unsigned char* src, unsigned char* dst, int fill);

  int32_t m_iSrcWidth = 0;
  int32_t m_iSrcHeight = 0;
  int32_t m_iDstWidth = 0;
  int32_t m_iDstHeight = 0;
  int32_t m_iPaddingLeft = 0;
  int32_t m_iPaddingRight = 0;
  int32_t m_iPaddingTop = 0;
  int32_t m_iPaddingBottom = 0;
  Points* m_pMapping = nullptr;  ///< Owned: the column records, then the row records.
  Points* m_pRowMap = nullptr;
  Points* m_pColMap = nullptr;
};

/// The argument of multithreadEngine().
struct SResizeParam {
  enum Type : int32_t { kWholeFrame = 0, kCut = 2 };

  ZEVResize* resizer;
  unsigned char* srcY;
  unsigned char* srcUV;
  unsigned char* dstY;
  unsigned char* dstUV;
  int32_t type;
  int32_t x;  ///< The window, for kCut only.
  int32_t y;
  int32_t width;
  int32_t height;
};

/// Fills `dstHeight` row records and `dstWidth` column records. It fills nothing when either
/// pointer is null, or when a side and its paddings allow no map (see ZEVResize).
/// @return 0, or -1 with nothing filled when a side allows no map.
ZEV_API int getMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Points* rows,
                       Points* columns, int left, int right, int top, int bottom);

/// The resizer's job function. `job` is an SResizeParam; other types, and a record without a
/// resizer, do nothing. @return Null.
ZEV_API void* multithreadEngine(CZEVParallelParam* worker, void* job);
