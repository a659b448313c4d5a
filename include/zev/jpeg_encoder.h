/// @file
/// The baseline JPEG encoder. Create one, set properties, hand in the rows, and destroy it:
/// when every call returned 0, the stream holds the image. docs/jpeg_encoder.md describes the file.
///
/// Once the stream has lost a byte, every call that writes returns JPG_ERR_WRITE.
#pragma once

#include "zev/jpeg_common.h"

ZEV_BEGIN_C

/// An encoder. Its address is the handle.
typedef struct JpgEncContext JpgEncContext;

typedef struct JpgEncCreateParam {
  /// Outlives the encoder. For a size patch it must be seekable, with the file at position 0.
  void* stream;
  int32_t width;       ///< 1 to 65535.
  int32_t height;      ///< Up to 65535. Below 1, the rows are counted and patched in at the end.
  int32_t bufferSize;  ///< Bytes collected for each write; 0 for 4096.
  uint32_t format;     ///< A JPG_FMT_ value.
  /// A JPG_SAMPLING_ value for RGB, coefficient and decoder input; RGB565 takes only 4:2:0. Packed
  /// 4:2:2 input is coded as 4:2:0 if this is 0, else as 4:2:2. Other formats ignore it.
  int32_t subsampling;
  /// Non-zero writes the header at once, and makes the rows of each call a frame of their own, as
  /// JpegDecoderDefaultScanlines() reads them. Destruction then adds no trailer and no size patch.
  int32_t continuation;
  void* userData;  ///< For the two memory hooks.
  JpgAllocFunc allocate;
  JpgFreeFunc release;
  JpgStreamFunc streamHook;
} JpgEncCreateParam;

enum {
  JPG_ENC_QUALITY_MODE_FAST = 0,  ///< Quantises toward zero: smaller, softer files. The default.
  JPG_ENC_QUALITY_MODE_ROUNDING = 1,  ///< Quantises to the nearest step, as most encoders do.
};

/// Properties, each with the type of its value. They can only be set unless noted. Of an int64_t
/// and of each half of a JpgSizeValue only the low 32 bits count. Those marked [header] refuse a
/// change that would contradict a header already written.
enum {
  /// int64_t, get and set, [header]: 1 to 100; 85 at first. It may also be set as an int32_t. In
  /// continuation mode a change rewinds the stream and writes the header again.
  JPG_ENC_PROP_QUALITY = 0x2001,
  /// The 0 to 65529 bytes that follow "Exif" in an APP1 segment, with their count as the size. They
  /// are not copied, and must stay valid until the header is written. In continuation mode they
  /// go into each header that a later change of quality writes, and must stay valid for those.
  JPG_ENC_PROP_EXIF = 0x2002,
  /// JpgProgressValue. The hook is called after each MCU row, and with 100 once the call has
  /// coded its rows. From within it, a change of the quality, the size or the subsampling, and any
  /// call that binds or codes input give JPG_ERR_UNSUPPORTED and change nothing: the rows of the
  /// call go on as they began. Such a change can be made once the call has returned. A trailer is
  /// refused likewise while the call has MCUs to come; once it has coded its last, the hook may
  /// end the file as the host could after the call. The preview's scale and planes may change.
  JPG_ENC_PROP_PROGRESS = 0x2003,
  /// uint64_t or int32_t: the divisor 1, 2, 4 or 8, or 0 for none.
  JPG_ENC_PROP_PREVIEW_SCALE = 0x2004,
  JPG_ENC_PROP_PREVIEW_SIZE = 0x2005,  ///< JpgSizeValue, get only: whole MCUs at that scale.
  /// JpgPlaneBuffers, set after the scale: an image of the preview size in the input's layout,
  /// which receives what a decoder would give at that scale. Only for YUV input with colour.
  /// Nothing is written outside an image of the size reported when the planes were set. A later
  /// scale, size or subsampling with a larger preview size, or rows of an unknown height beyond
  /// it, lets the planes go: the preview stops, and the rows go on being coded, until planes are
  /// set again. Before the first rows of an unknown height the size has no rows: planes set then
  /// must hold the preview of every row that the host will hand in, and receive them all, until
  /// the scale, the size or the subsampling changes.
  JPG_ENC_PROP_PREVIEW_PLANES = 0x2006,
  JPG_ENC_PROP_SIZE = 0x2007,              ///< JpgSizeValue, [header].
  JPG_ENC_PROP_RESTART_INTERVAL = 0x2008,  ///< int64_t, [header]: 0 to 65535 MCUs.
  /// int32_t, [header]: a JPG_SAMPLING_ value. YUV input takes grey, or what its layout holds.
  JPG_ENC_PROP_SUBSAMPLING = 0x2009,
  JPG_ENC_PROP_BUFFER_SIZE = 0x200A,  ///< int64_t, before the header only.
  /// int64_t, [header]: 0, 90, 180 or 270. A quarter turn transposes the quantisation tables, for
  /// coefficients that the host has rotated.
  JPG_ENC_PROP_ROTATION = 0x200B,
  JPG_ENC_PROP_QUALITY_MODE = 0x200C,  ///< int64_t, get and set: a JPG_ENC_QUALITY_MODE_ value.
  /// int64_t: asks for an MCU index with so many MCUs per entry, unless there is one already.
  JPG_ENC_PROP_INDEX_INTERVAL = 0x200D,
  /// JpgIndexValue, get only: lends the complete index, for JPG_DEC_PROP_INDEX. Only an index that
  /// was asked for before the first rows of an image of known height becomes complete. Its memory,
  /// if a hook gave it, is cleared only as entries are recorded.
  JPG_ENC_PROP_INDEX = 0x200E,
  JPG_ENC_PROP_INDEX_BUDGET = 0x200F,  ///< int64_t: asks for an index of about this many bytes.
  /// int64_t, [header]: non-zero appends the attacher record, and sets the restart interval to 0.
  JPG_ENC_PROP_ATTACHER = 0x2010,
  JPG_ENC_PROP_PATCH_SIZE = 0x2011,  ///< JpgSizeValue: overwrites the size in the written header.
  /// int64_t, get only: ends the file as JpgEncoderFlushBuf() does, and gives its length.
  JPG_ENC_PROP_FILE_SIZE = 0x2012,
};

/// Makes an encoder, or stores null.
/// @return 0; JPG_ERR_PARAM for a null argument or a parameter out of range; JPG_ERR_UNSUPPORTED
/// for RGB565 that is not 4:2:0; JPG_ERR_NOMEM; JPG_ERR_WRITE in continuation mode.
ZEV_API int JpgEncoderCreate(JpgEncContext** handle, const JpgEncCreateParam* param);

/// Ends a file that has been begun, patches a counted height in, and releases the encoder, but not
/// its stream.
/// @return 0; JPG_ERR_PARAM for null; JPG_ERR_WRITE; JPG_ERR_STREAM for a failed patch.
ZEV_API int JpgEncoderDestroy(JpgEncContext* encoder);

/// Sets a property. An unknown id does nothing.
/// @return 0; JPG_ERR_PARAM for a null argument, a wrong size or a value out of range;
/// JPG_ERR_UNSUPPORTED for a change that the header or the format rules out; JPG_ERR_NOMEM;
/// JPG_ERR_STREAM or JPG_ERR_WRITE when the header cannot be patched or written again.
ZEV_API int JpgEncoderSetProp(JpgEncContext* encoder, int32_t id, const void* value, int32_t size);

/// Reads a property into the `size` bytes at `value`. An unknown id does nothing.
/// @return 0; JPG_ERR_PARAM for a null argument or a wrong size; JPG_ERR_NOT_READY for no complete
/// index; JPG_ERR_UNSUPPORTED for the file size before the first rows; JPG_ERR_WRITE.
ZEV_API int JpgEncoderGetProp(JpgEncContext* encoder, int64_t id, void* value, int64_t size);

/// Codes the image's next rows, after the header if they are the first.
/// @param planes,pitches As many as the format has planes; pitches are in bytes. Packed 4:2:2
/// planes hold whole pairs of pixels, and packed 4:4:0 planes whole pairs of rows.
/// @param startRow The row of the planes at which these rows begin.
/// @param rows Whole MCU rows of 8 or 16 rows, unless they end the image. Those past a known height
/// are ignored. JPG_FMT_COEFFICIENTS codes the whole height, which must be known.
/// @return 0; JPG_ERR_PARAM, before anything is written, for a null argument, a null plane that the
/// format reads, or a wrong row count; JPG_ERR_UNSUPPORTED for formats 17 to 20, after the trailer
/// or a short call, or in the middle of an MCU row;
/// JPG_ERR_OVERFLOW; JPG_ERR_WRITE; JPG_ERR_CANCELLED, after which coding goes on at the next MCU
/// row.
ZEV_API int JpgEncoderScanlines(JpgEncContext* encoder, const uint8_t* const* planes,
                                const int32_t* pitches, const int32_t* startRow,
                                const uint32_t* rows);

/// Ends the file and flushes the stream. Doing so again writes nothing.
/// @return 0; JPG_ERR_PARAM for null; JPG_ERR_UNSUPPORTED, writing nothing, before the first rows,
/// also in continuation mode, whose header was written at creation (the file can still be
/// written); JPG_ERR_WRITE.
ZEV_API int JpgEncoderFlushBuf(JpgEncContext* encoder);

/// Lends a copy of all that has been written to a stdio stream, until the encoder writes again or
/// is destroyed. With a stream hook the length is 0.
/// @return Null for a null argument, or when memory ran out for the copy.
ZEV_API uint8_t* JpgEncoderGetOut(JpgEncContext* encoder, int32_t* length);

ZEV_END_C
