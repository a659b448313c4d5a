/// @file
/// What the JPEG decoder and encoder share: result codes, hooks, formats and property values.
#pragma once

#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

/// Result codes.
enum {
  JPG_OK = 0,
  JPG_ERR_PARAM = 0x8001,        ///< A bad argument, or a Huffman table that is no valid code.
  JPG_ERR_NOMEM = 0x8002,        ///< Out of memory.
  JPG_ERR_OVERFLOW = 0x8004,     ///< A coefficient that the Huffman tables cannot code.
  JPG_ERR_UNSUPPORTED = 0x8008,  ///< Not supported, or not in this state.
  JPG_ERR_STREAM = 0x8010,       ///< Malformed or truncated data, or a failed seek.
  JPG_ERR_WRITE = 0x8020,        ///< A short write.
  JPG_ERR_NOT_READY = 0x8040,    ///< No complete MCU index.
  JPG_ERR_CANCELLED = 0x8FFF,    ///< The progress hook asked to stop.
};

/// Gives a block of at least `size` bytes, aligned to 8. The heap serves instead when this returns
/// null, and while 18 of its blocks are live. Give both memory hooks or neither.
typedef void* (*JpgAllocFunc)(uint32_t size, void* userData);

/// Takes back a block that the JpgAllocFunc gave.
typedef void (*JpgFreeFunc)(void* block, void* userData);

/// Performs one of the JPG_STREAM_ operations. Without this hook a stream handle is a stdio FILE.
/// A stream holds at most 2^31 - 1 bytes.
typedef int32_t (*JpgStreamFunc)(int32_t operation, void* stream, void* argument);

/// Hears how far the current call has come. A non-zero answer cancels the call.
typedef int32_t (*JpgProgressFunc)(int32_t percent, void* userData);

/// Stream operations, each with its argument and its result.
enum {
  JPG_STREAM_READ = 0,   ///< JpgStreamBuffer; the bytes placed. Fewer than asked ends the data.
  JPG_STREAM_WRITE = 1,  ///< JpgStreamBuffer; the bytes taken, which must be all.
  JPG_STREAM_FLUSH = 2,  ///< Null; ignored.
  JPG_STREAM_SEEK = 3,   ///< JpgStreamPosition; 0 for success.
  JPG_STREAM_TELL = 4,   ///< Null; the position in bytes.
};

typedef struct JpgStreamBuffer {
  void* buffer;
  int32_t count;
} JpgStreamBuffer;

enum { JPG_SEEK_START = 0, JPG_SEEK_CURRENT = 1 };

typedef struct JpgStreamPosition {
  int32_t whence;  ///< JPG_SEEK_START or JPG_SEEK_CURRENT.
  int32_t offset;  ///< In bytes.
} JpgStreamPosition;

/// Subsampling codes.
enum {
  JPG_SAMPLING_420 = 0,
  JPG_SAMPLING_422 = 1,  ///< Chroma at half the width.
  JPG_SAMPLING_440 = 2,  ///< Chroma at half the height.
  JPG_SAMPLING_444 = 3,
  JPG_SAMPLING_GRAY = 4,
  JPG_SAMPLING_OTHER = 5,  ///< Such as 4:1:1. Decoded, but not encoded.
};

/// Sample layouts. The packed ones are named for the order of their bytes.
enum {
  JPG_FMT_GRAY = 0,
  JPG_FMT_YUV420P = 1,  ///< Planes of Y, Cb and Cr, as in the next three.
  JPG_FMT_YUV422P = 2,
  JPG_FMT_YUV440P = 3,
  JPG_FMT_YUV444P = 4,
  JPG_FMT_RGBP = 5,          ///< Planes of R, G and B, all with the first pitch.
  JPG_FMT_COEFFICIENTS = 6,  ///< Blocks of 64 quantised int16_t in natural order, MCU by MCU.
  JPG_FMT_YUYV = 7,          ///< Packed 4:2:2, as are the next three.
  JPG_FMT_UYVY = 8,
  JPG_FMT_YVYU = 9,
  JPG_FMT_VYUY = 10,
  JPG_FMT_YU_YV = 11,  ///< Packed 4:4:0: Y, Cb pairs on even rows and Y, Cr pairs on odd rows.
  JPG_FMT_YV_YU = 12,
  JPG_FMT_UY_VY = 13,
  JPG_FMT_VY_UY = 14,
  JPG_FMT_YUV24 = 15,
  JPG_FMT_RGB24 = 16,
  JPG_FMT_DECODER_STREAM = 17,  ///< MCUs pulled from a decoder.
  JPG_FMT_YUV_OTHER = 18,       ///< Planes with JPG_SAMPLING_OTHER.
  JPG_FMT_RESERVED_19 = 19,
  JPG_FMT_RESERVED_20 = 20,
  JPG_FMT_NV12 = 21,  ///< Planes 1 and 2 are the first Cb and the first Cr of one plane of pairs.
  JPG_FMT_NV21 = 22,  ///< Likewise.
  JPG_FMT_RGB565 = 23,
  JPG_FMT_COUNT = 24,
};

/// The forms in which MCUs enter the encoder or leave the decoder.
enum {
  JPG_LAYER_STREAM = 0,  ///< Still entropy-coded: a decoder hands them to an encoder.
  JPG_LAYER_COEFFICIENTS = 1,
  JPG_LAYER_YCBCR = 2,
  JPG_LAYER_RGB = 3,  ///< Encoder only.
};

typedef struct JpgPlaneBuffers {
  uint8_t* const* planes;  ///< Three addresses.
  const int32_t* pitches;  ///< Three pitches: in bytes, or in int16_t for coefficients.
} JpgPlaneBuffers;

/// The value of a property that is a width and a height, or another horizontal and vertical pair.
typedef struct JpgSizeValue {
  int64_t width;
  int64_t height;
} JpgSizeValue;

/// The value of the progress properties.
typedef struct JpgProgressValue {
  JpgProgressFunc hook;
  void* userData;
} JpgProgressValue;

/// The value of the index properties: an MCU index, which may be stored and imported later.
typedef struct JpgIndexValue {
  int32_t size;  ///< In bytes.
  int32_t reserved;
  const void* record;
} JpgIndexValue;

/// A run of MCUs in raster order.
typedef struct JpgReadProp {
  int32_t mode;   ///< A JPG_LAYER_ value.
  int64_t count;  ///< Used up by the call.
  int64_t column;
  int64_t row;
  void* buffers;  ///< A JpgPlaneBuffers. With JPG_LAYER_STREAM it receives the decoder's handle.
} JpgReadProp;

ZEV_END_C
