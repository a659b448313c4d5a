/// @file
/// The JPEG decoder: baseline, multi-scan and progressive streams of one to three 8-bit components,
/// at full, half, quarter or eighth scale, row by row or at any MCU.
///
/// Components come out as they are coded, each in its own plane, without upsampling or colour
/// conversion. With d the scale divisor and f a component's subsampling factor (1 for the first,
/// else JPG_DEC_PROP_CHROMA_FACTORS), a plane is ceil(width / (f * d)) samples wide, and likewise
/// high. Entropy-coded data that is cut off gives grey or less detail, and no error.
#pragma once

#include "zev/jpeg_common.h"

ZEV_BEGIN_C

/// A decoder. Its address is the handle.
typedef struct JpgDecContext JpgDecContext;

typedef struct JpgDecCreateParam {
  /// Stands at position 0, where the JPEG data begins, and outlives the decoder's use of it. It
  /// must be seekable for random access and for multi-scan and progressive data.
  void* stream;
  /// MCUs between the entries of the index that is filled while decoding; below 1 for no index.
  /// Creation clears it for multi-scan and progressive streams, which have none.
  int64_t indexInterval;
  int64_t bufferSize;  ///< Bytes per read; 0 for 4096. Only the low 32 bits count, here and above.
  int64_t reserved[2];
  void* userData;  ///< For the two memory hooks.
  JpgAllocFunc allocate;
  JpgFreeFunc release;
  JpgStreamFunc streamHook;
} JpgDecCreateParam;

enum {
  JPG_DEC_MODE_BASELINE = 0,
  JPG_DEC_MODE_PROGRESSIVE = 1,
  JPG_DEC_MODE_MULTISCAN = 2,  ///< Sequential, with the components in several scans.
  JPG_DEC_MODE_UNSUPPORTED = 3,
};

/// Properties, each with the type of its value. They can only be read unless noted.
enum {
  JPG_DEC_PROP_SIZE = 0x1001,        ///< JpgSizeValue, in pixels.
  JPG_DEC_PROP_PRECISION = 0x1002,   ///< int64_t: 8.
  JPG_DEC_PROP_SCALE = 0x1003,       ///< int64_t, get and set: the divisor 1, 2, 4 or 8.
  JPG_DEC_PROP_COMPONENTS = 0x1004,  ///< int64_t.
  /// JpgProgressValue, set only. The hook is called after MCU rows of JpegDecoderScanlines() and of
  /// an index build. From within it, a change of the scale, and any call that reads MCUs, binds
  /// planes or reads the next stream give JPG_ERR_UNSUPPORTED and change nothing:
  /// JpegDecoderScanlines(), JpegDecoderReadMCUs(), JpegDecoderDefaultScanlines(),
  /// JPG_DEC_PROP_BUILD_INDEX, and an encoder's run from this decoder. The rows of the call go on
  /// as they began. The other properties may be read and set (a new stream handle, an index or its
  /// budget among them), and a non-zero return cancels the call.
  JPG_DEC_PROP_PROGRESS = 0x1005,
  JPG_DEC_PROP_SCALED_SIZE = 0x1006,     ///< JpgSizeValue: rounded down, unlike the planes.
  JPG_DEC_PROP_MCU_COUNT = 0x1007,       ///< JpgSizeValue: MCUs per row, MCU rows.
  JPG_DEC_PROP_MCU_SIZE = 0x1008,        ///< JpgSizeValue, in pixels at full scale.
  JPG_DEC_PROP_BLOCKS_PER_MCU = 0x1009,  ///< int64_t.
  JPG_DEC_PROP_SUBSAMPLING = 0x100A,     ///< int32_t: a JPG_SAMPLING_ value.
  JPG_DEC_PROP_CHROMA_FACTORS = 0x100B,  ///< JpgSizeValue: 2, 2 for 4:2:0; 0, 0 for grey.
  /// Getting it runs through the whole scan to complete the index, and writes no value. From then
  /// on only JpegDecoderReadMCUs() gives output. Where the data ends early, the build stops there,
  /// and the entries after it stay 0, as not recorded: a short file costs little whatever size its
  /// header declares.
  JPG_DEC_PROP_BUILD_INDEX = 0x100D,
  JPG_DEC_PROP_MODE = 0x100E,    ///< int32_t: a JPG_DEC_MODE_ value.
  JPG_DEC_PROP_IS_RGB = 0x100F,  ///< int32_t: 1 when the components are named R, G and B.
  /// JpgIndexValue. Getting it lends the complete index until the decoder's index or stream is next
  /// changed; setting it copies one that a decoder or the encoder made for this image. A record in
  /// the memory hook's blocks has its unrecorded entries cleared when it is first lent.
  JPG_DEC_PROP_INDEX = 0x1010,
  JPG_DEC_PROP_STREAM = 0x1011,  ///< void*, set only: a new handle to the same data and position.
  JPG_DEC_PROP_INDEX_BUDGET = 0x1012,  ///< int64_t, set only: asks for an index of about this size.
};

/// Reads the headers and makes a decoder, or stores null.
/// @return 0; JPG_ERR_PARAM for a null argument, a buffer size whose low 32 bits are negative, or
/// an invalid Huffman table; JPG_ERR_NOMEM; JPG_ERR_UNSUPPORTED for another frame type, four
/// components or unusual sampling factors; JPG_ERR_STREAM for malformed headers or missing tables.
ZEV_API int JpegDecoderCreate(JpgDecContext** handle, JpgDecCreateParam* param);

/// Releases the decoder, but not its stream. @return 0, or JPG_ERR_PARAM for null.
ZEV_API int JpegDecoderDestroy(JpgDecContext* decoder);

/// Reads a property into the `size` bytes at `value`. An unknown id does nothing.
/// @return 0; JPG_ERR_PARAM for a null argument, a wrong size or no index to build;
/// JPG_ERR_NOT_READY for no complete index to lend; JPG_ERR_UNSUPPORTED for an index build from
/// within the progress hook; or the error that stopped an index build.
ZEV_API int JpegDecoderGetProp(JpgDecContext* decoder, int64_t id, void* value, int64_t size);

/// Sets a property. An unknown id does nothing.
/// @return 0; JPG_ERR_PARAM for a null argument, a wrong size or a wrong scale; JPG_ERR_NOMEM;
/// JPG_ERR_UNSUPPORTED for an index that does not fit the image, or a new scale from within the
/// progress hook.
ZEV_API int JpegDecoderSetProp(JpgDecContext* decoder, int64_t id, const void* value, int64_t size);

/// Decodes the next rows into the top of the planes: those from the MCU row where the decoder
/// stands, which JpegDecoderReadMCUs() may have moved. A run that ended inside a row leaves the
/// decoder below it: the rest of that row is read without output, and the next row comes first.
/// @param planes,pitches Three of each; a grey image uses the first.
/// @param lines Rows of the full-size image; it is cut to those that are left, both to deliver and
/// below the decoder. Whole MCU rows are written, as far as they lie in the image, so ask for
/// multiples of the MCU height until the end.
/// @return 0; JPG_ERR_PARAM for a null argument; JPG_ERR_CANCELLED; JPG_ERR_STREAM or
/// JPG_ERR_UNSUPPORTED for corrupt data. JPG_ERR_UNSUPPORTED also from within the progress hook,
/// leaving `lines` alone, and with `lines` 0 and nothing written when rows are left to deliver but
/// none below the decoder: after its scan was read to the end, by this function,
/// JpegDecoderReadMCUs() or JPG_DEC_PROP_BUILD_INDEX. After a cancel the
/// decoder stands at the next MCU row, yet all of `lines` count as delivered, so
/// JpegDecoderReadMCUs() is the way to get the rest.
ZEV_API int JpegDecoderScanlines(JpgDecContext* decoder, uint8_t* const* planes,
                                 const int64_t* pitches, void* reserved, int64_t* lines);

/// Decodes a run of MCUs, which ends at the image's last MCU at the latest. Its first MCU goes to
/// the top left of the buffers, and each later MCU row starts at their left edge.
///
/// JPG_LAYER_YCBCR fills planes. JPG_LAYER_COEFFICIENTS fills plane 0 with 64 int16_t per block, in
/// natural order, MCU after MCU. JPG_LAYER_STREAM only moves a baseline decoder to the run's start
/// and prepares the request for the encoder's JpgEncStreamLayer().
/// @return 0; JPG_ERR_PARAM for a null argument or a start outside the image; JPG_ERR_UNSUPPORTED
/// for another mode, or from within the progress hook; JPG_ERR_STREAM for a failed seek or corrupt
/// data.
ZEV_API int JpegDecoderReadMCUs(JpgDecContext* decoder, JpgReadProp* request);

/// Moves a baseline decoder to a new baseline stream, which has no SOI marker and may rely on the
/// tables already read, and decodes its first rows like JpegDecoderScanlines(). The new stream's
/// rows count from its own top, whatever was read of the one before, and these do not count as
/// delivered. The index starts afresh. The new frame may have another height, so the
/// planes must have room for all of `lines`.
/// @return As JpegDecoderCreate() and JpegDecoderScanlines(); also JPG_ERR_UNSUPPORTED when the new
/// frame has more components, more chroma rows per line, or has grown wider than the pitches, and
/// from within the progress hook, where nothing is bound. A stream that is refused leaves the
/// decoder as it was, with its frame, mode, tables and index, but bound to that stream: nothing can
/// be decoded until another stream is bound.
ZEV_API int JpegDecoderDefaultScanlines(JpgDecContext* decoder, uint8_t* const* planes,
                                        const int64_t* pitches, void* reserved, int64_t* lines,
                                        void* stream);

ZEV_END_C
