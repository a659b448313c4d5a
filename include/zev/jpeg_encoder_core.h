/// @file
/// The JPEG encoder's inner records, functions and tables, for hosts that transcode or drive it MCU
/// by MCU. The functions expect an encoder made by JpgEncInit() and return 0 or a JPG_ERR_ code.
/// Those that take a record, request or bytes of the host's give JPG_ERR_PARAM for a null one, and
/// change nothing. JpgEncBlock(), the transforms and the colour conversions do not check theirs.
#pragma once

#include "zev/jpeg_decoder_core.h"
#include "zev/jpeg_encoder.h"

ZEV_BEGIN_C

/// Where an encoder with a source takes its Huffman tables from.
enum {
  JPG_HUFFMAN_STANDARD = 0,  ///< ITU-T T.81 Annex K.
  JPG_HUFFMAN_SOURCE = 1,    ///< As does any other value.
  JPG_HUFFMAN_CLIP = 2,      ///< AC tables without codes for runs of more than 3 zeros.
};

/// A quantiser as multipliers, in natural order.
typedef struct JpgRecipTable {
  uint16_t reciprocal[64];  ///< With 15 fractional bits; they also undo the transform's scaling.
  uint16_t rounding[64];    ///< Below 2^15.
} JpgRecipTable;

typedef struct JpgEncCompInfo {
  const uint8_t* plane;  ///< At the first MCU of the rows or the run being coded.
  int32_t pitch;         ///< In bytes, or in int16_t for coefficients.
  int32_t width;         ///< The samples that `plane` holds from there on.
  int32_t height;
  int32_t id;
  int32_t index;
  int32_t h;  ///< The sampling factors.
  int32_t v;
  int32_t quantId;
  int32_t dcId;
  int32_t acId;
  const JpgRecipTable* reciprocals;
  int32_t predictor;
  int32_t lastIndex;  ///< The zigzag index of the last non-zero coefficient of its latest block.
  int32_t previewRow;
  int32_t previewPitch;
  uint8_t* preview;           ///< At the first MCU of the rows being coded, or null.
  int32_t previewPitchShift;  ///< 1 writes each preview row twice.
  const int32_t* multipliers;
} JpgEncCompInfo;

/// The head of the record after EOI. Its blocks of 64 coefficients follow it.
typedef struct JpgAttachRecord {
  uint32_t length;    ///< Of the head and the blocks.
  uint32_t capacity;  ///< The blocks of an MCU.
  uint32_t blocksLeft;
  uint32_t reserved;
  int16_t* blocks;  ///< Null in the file.
  int16_t predictors[3];
  int16_t padding;
  uint32_t secondMcuPosition;  ///< In bits from the start of the file.
  uint32_t endPosition;
} JpgAttachRecord;

/// A run of MCUs. It goes on at the encoder's current MCU, whatever `column` and `row` say.
typedef JpgReadProp JpgWriteProp;

/// Codes the encoder's current MCU. `column` and `row` place it in the bound planes.
typedef int JpgEncMcuFunc(JpgEncContext* encoder, int32_t column, int32_t row);

/// Codes a run, up to the image's last MCU. The host writes the header first.
/// @return 0; JPG_ERR_PARAM for a null request, or when no MCU is left; JPG_ERR_UNSUPPORTED after
/// the trailer, without planes of its layer that JpgEncSetWriteProp() bound, or for a decoder that
/// is not baseline, has other MCUs or cannot give the run's MCUs in the encoder's order (see
/// JpgEncStreamLayer()); or an MCU's error.
typedef int JpgEncLayerFunc(JpgEncContext* encoder, JpgWriteProp* request);

/// Transforms and quantises 8x8 samples into 64 coefficients in natural order.
/// @param step Bytes from one sample of a row to the next.
typedef void JpgFdctFunc(int16_t* block, const uint8_t* samples, int32_t step, int32_t pitch,
                         const JpgRecipTable* reciprocals);

/// `mcu` and `inputLayer` are indexed by JPG_LAYER_ value, and `idct` by preview shift.
typedef struct JpgEncFunctions {
  int (*header)(JpgEncContext* encoder);
  int (*image)(JpgEncContext* encoder, int32_t width, int32_t rows);
  JpgEncMcuFunc* mcu[6];
  JpgEncMcuFunc* edgeMcu;
  JpgFdctFunc* fdct;
  int (*encodeBlock)(JpgHufWriter* writer, const int16_t* block, JpgEncCompInfo* component);
  void (*convertRgb)(JpgEncContext* encoder, int32_t column, int32_t row);
  JpgIdctFunc* idct[4];
  JpgEncLayerFunc* inputLayer[4];
  int (*updateIndex)(JpgEncContext* encoder);
} JpgEncFunctions;

struct JpgEncContext {
  int32_t width;
  int32_t height;  ///< While unknown, the rows so far.
  uint32_t format;
  uint32_t subsampling;
  uint32_t layer;
  int32_t maxH;
  int32_t maxV;
  int32_t componentCount;
  int32_t blocksPerMcu;
  JpgEncCompInfo* components[3];
  JpgEncCompInfo* blockComponents[48];
  JpgHufWriter* writer;
  JpgMcuIndexInfo* index;
  int32_t mcuColumn;  ///< The MCU that comes next.
  int32_t mcuRow;
  int32_t fullColumns;  ///< MCUs that lie wholly inside the image.
  int32_t fullRows;
  int32_t mcusPerRow;
  int32_t mcuRows;
  uint8_t* edgeSamples;  ///< 64 samples, for a block on the image's edge.
  int16_t* block;        ///< 64 coefficients.
  JpgBlockOffset blockOffsets[48];
  const uint8_t (*sampleSteps)[3];
  const int32_t* edgeCases;
  const int32_t* chromaModes;
  const int32_t* rgbWeights;
  JpgEncFunctions functions;
  int32_t qualityClass;  ///< 0 to 5. Every DC coefficient made from samples has its parity.
  int32_t previewShift;  ///< 0 to 3, or -1 without a preview.
  uint8_t* previewPlanes[3];
  int32_t previewWidth;  ///< As last reported.
  int32_t previewHeight;
  const uint8_t* rgbPlanes[3];
  int32_t rgbPitch;
  int32_t quality;  ///< As it was set.
  int32_t headerWritten;
  int32_t trailerWritten;
  int32_t heightUnknown;
  int32_t heightOffset;  ///< Where the latest frame header has its height.
  JpgRecipTable* reciprocals[4];
  JpgQuantTable* quantTables[4];
  JpgHuffTable* dcTables[4];
  JpgHuffTable* acTables[4];
  int32_t* multipliers[4];
  JpgDecContext* source;
  int32_t continuation;
  int32_t qualityMode;
  int32_t writeJfif;
  uint8_t jfifMajor;
  uint8_t jfifMinor;
  uint8_t densityUnits;
  uint16_t densityX;
  uint16_t densityY;
  const uint8_t* exif;
  int32_t exifLength;
  JpgProgressValue progress;
  JpgHooks hooks;
  uint8_t codeLengths[257];  ///< Scratch of JpgEncDeriveHuffTable().
  uint16_t codes[257];
  int32_t attacherOn;
  JpgAttachRecord* attacher;

  // ---- The interface ends here. What follows is the library's own bookkeeping, which hosts
  // neither read nor allocate (only the library makes a context), so it may change.
  uint8_t* convertedMcu;  ///< RGB input only: the planes of one MCU.
  int32_t rowLimit;       ///< The image row at which the bound planes end.
  int32_t failure;        ///< JPG_ERR_WRITE once the stream has lost a byte.
  /// The JPG_LAYER_ value of the planes that JpgEncSetWriteProp() bound for runs, or -1.
  int32_t boundLayer;
  /// Whether JpgEncoderScanlines() has bound planes for the next JpgEncImage() call.
  int32_t rowsBound;
  /// Whether MCUs have been coded since the file's first header was written.
  int32_t rowsCoded;
  /// Non-zero while a call codes MCUs: 1 while it has MCUs to come, and 2 once it has coded its
  /// last and calls the progress hook. The hooks that it calls may not move, resize or bind its
  /// MCUs meanwhile, nor begin a frame, nor end one before 2.
  int32_t coding;
  /// What the bound preview planes hold of each component: samples a row, and rows of its preview
  /// pitch. Luma's are the preview size they were bound for; all are 0 without planes. The rows
  /// are INT32_MAX for planes bound before the first rows of an unknown height.
  int32_t previewRoomColumns[3];
  int32_t previewRoomRows[3];
  /// The subsampling that the bound preview planes were bound with.
  uint32_t previewSubsampling;
  /// The writer's AC codes joined to their values, by table id, value from -32 to 31, and run.
  uint32_t commonWords[4][64][16];
};

// Creation and set-up

/// JpgEncoderCreate() with an optional decoder, which must outlive the encoder. It gives the
/// quantisation tables, the restart interval and, by `huffmanMode`, the Huffman tables.
/// @return Also JPG_ERR_UNSUPPORTED for a quantiser above 255, and for JPG_FMT_DECODER_STREAM with
/// a decoder that JpgEncStreamLayer() would refuse.
ZEV_API int JpgEncInit(JpgEncContext** handle, const JpgEncCreateParam* param,
                       JpgDecContext* source, int32_t huffmanMode);

/// Likewise with the quality, quality mode, restart interval and decoder of another encoder.
ZEV_API int JpgEncInitFromEnc(JpgEncContext** handle, const JpgEncCreateParam* param,
                              const JpgEncContext* source, int32_t huffmanMode);

/// Makes the components, the writer and the tables of a context that has only its parameters.
ZEV_API int JpgEncInitContext(JpgEncContext* encoder, const JpgEncCreateParam* param);

/// The body of JpgEncoderDestroy().
ZEV_API int JpgEncUninit(JpgEncContext* encoder);

/// Derive the MCUs for a size, and go back to the first. The first also sets the sampling factors
/// by the encoder's subsampling code and resets the table ids; the second leaves the ids; the third
/// leaves the factors too. The index and the attacher record are resized to match.
ZEV_API int JpgEncSetCompInfo(JpgEncContext* encoder, int32_t width, int32_t height);
ZEV_API int JpgEncSetCompInfoWithoutQH(JpgEncContext* encoder, int32_t width, int32_t height);
ZEV_API int JpgEncSetImageProp(JpgEncContext* encoder, int32_t width, int32_t height);

/// The bodies of the properties of the same meaning. In continuation mode, change the quality
/// through its property: JpgSetQuality() cannot write the header again, and refuses.
ZEV_API int JpgSetQuality(JpgEncContext* encoder, int32_t quality);
ZEV_API int JpgEncSetQualityMode(JpgEncContext* encoder, int32_t mode);
ZEV_API int JpgEncRotateDQT(JpgEncContext* encoder, int32_t angle);
ZEV_API int JpgSetThumbnailBuffer(JpgEncContext* encoder, const JpgPlaneBuffers* buffers);
ZEV_API int JpgEncResizeHuffBuffer(JpgEncContext* encoder, int32_t size);
ZEV_API int JpgEncSetIndexInterval(JpgEncContext* encoder, int32_t interval);
ZEV_API int JpgEncSetIndexByMemorySize(JpgEncContext* encoder, int32_t budget);
ZEV_API int JpgEncSetAttacher(JpgEncContext* encoder, int32_t on);
ZEV_API int JpgEncReWriteImageSize(JpgEncContext* encoder, int32_t width, int32_t height);

// Tables

/// Derive the reciprocals, and the preview's multipliers, from the quantisation tables in use.
/// The first marks those tables as pending, and refuses a quantiser above 255.
ZEV_API int JpgEncCreateQuantScale(JpgEncContext* encoder);
ZEV_API int JpgEncCreateDeQuantScale(JpgEncContext* encoder);

/// Load Huffman tables 0 and 1 and derive their codes. After the header they do nothing.
ZEV_API void JpgEncSetStdHuffTable(JpgEncContext* encoder);
ZEV_API void JpgEncSetClipHuffTable(JpgEncContext* encoder);

/// Derives the codes of every component's Huffman tables.
ZEV_API int JpgEncCreateHuffTable(JpgEncContext* encoder);

/// Fills `codes`, which is indexed by symbol, and marks the table as pending. Leaves a null,
/// pending or invalid table alone, as it does without `codes`, and stops without the mark at a
/// symbol that has a code already.
ZEV_API void JpgEncDeriveHuffTable(JpgEncContext* encoder, JpgHuffTable* table, JpgHuffCode* codes);

// The bit writer

// These take any writer whose fields are set, a host's too, and touch nothing beyond them. A lost
// write is their result alone: an encoder remembers only those of its own calls.

/// Empties the writer and binds it to a stream.
ZEV_API int JpgEncHufInit(JpgHufWriter* writer, void* stream);

/// Hands the complete bytes to the stream.
/// @return 0, or JPG_ERR_WRITE when the stream took fewer.
ZEV_API int JpgHufFlush(JpgHufWriter* writer);

/// Appends bytes as they are, at a byte boundary.
/// @return 0, or JPG_ERR_WRITE when a flush on the way lost bytes.
ZEV_API int JpgHufDump(JpgHufWriter* writer, const void* bytes, int32_t count);

/// Writes the next restart marker and clears the predictors.
ZEV_API int JpgEncRestart(JpgEncContext* encoder);

// Segments

/// Writes all up to the scan header. Called again, it begins a new frame in continuation mode, and
/// otherwise does nothing.
ZEV_API int JpgEncWriteHeader(JpgEncContext* encoder);

/// The frame header: SOF0, or SOF1 with a Huffman table id above 1.
ZEV_API void JpgEncWriteSOF(JpgEncContext* encoder);
ZEV_API void JpgEncWriteSOS(JpgEncContext* encoder);

/// Writes a DC (class 0) or AC (class 1) table if it is pending.
ZEV_API void JpgEncWriteDHT(JpgEncContext* encoder, int32_t id, int32_t tableClass);

/// The body of JpgEncoderFlushBuf().
ZEV_API int JpgEncWriteFileTrailer(JpgEncContext* encoder);

// Blocks

/// The first quantises toward zero, the second to the nearest step.
ZEV_API JpgFdctFunc JpgFDCTQ;
ZEV_API JpgFdctFunc JpgFDCTQ_HQ;

/// Codes 64 quantised coefficients in natural order, and flushes a writer that is then full.
/// @return 0; JPG_ERR_WRITE; JPG_ERR_OVERFLOW, with nothing written, for a DC difference beyond
/// +-2047, an AC value beyond +-1023 or a symbol without a code.
ZEV_API int JpgEncBlock(JpgHufWriter* writer, const int16_t* block, JpgEncCompInfo* component);

/// Copies a block just coded into the record, while that has room.
ZEV_API int JpgEncMarkFisrtMCU(const JpgHufWriter* writer, const int16_t* block,
                               JpgAttachRecord* record);

// MCUs

/// An MCU from the source decoder, from coefficients, from YUV samples or from RGB pixels.
ZEV_API JpgEncMcuFunc JpgEncStreamMCU;
ZEV_API JpgEncMcuFunc JpgEncCoefMCU;
ZEV_API JpgEncMcuFunc JpgEncYCbCrMCU;
ZEV_API JpgEncMcuFunc JpgEncRGBMCU;

/// JpgEncYCbCrMCU() for an MCU on the edge, after any restart marker. A block on the edge repeats
/// its last column and row, and one beyond it is grey.
ZEV_API JpgEncMcuFunc JpgEncYCbCrLastMCU;

/// Converts an MCU of the bound RGB planes, and binds the components to the result.
ZEV_API void JpgEncRGB2YCbCr(JpgEncContext* encoder, int32_t column, int32_t row);

/// Convert RGB565 pixels, `pitch` bytes a row, into 16x16 Y and 8x8 Cb and Cr. The second reads
/// only `width` x `height` of the 16x16 pixels, and fills the rest from them.
ZEV_API void JpgEncCSC_RGB565_YUV420(const void* pixels, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                     int32_t pitch);
ZEV_API void JpgEncCSC_RGB565_YUV420_LastMCU(const void* pixels, uint8_t* y, uint8_t* cb,
                                             uint8_t* cr, int32_t pitch, int32_t width,
                                             int32_t height);

// Loops

/// Codes `rows` rows of the planes that JpgEncoderScanlines() bound, with its rules. Those planes
/// serve one call, and no run: without a new binding the next gives JPG_ERR_UNSUPPORTED and reads
/// nothing.
ZEV_API int JpgEncImage(JpgEncContext* encoder, int32_t width, int32_t rows);

/// Binds the JpgPlaneBuffers of runs. A run's first MCU is at the planes' top left, and each later
/// MCU row starts at their left edge, as JpegDecoderReadMCUs() leaves them. The planes serve every
/// JpgEncDataLayer() run of their layer, so a strip that the host refills serves run after run,
/// until planes are bound again, here or by JpgEncoderScanlines(), or the size or the subsampling
/// changes.
/// @return 0; JPG_ERR_PARAM, with nothing bound, for a null request, record, planes array or
/// pitches array, or a null plane that the run would read; JPG_ERR_UNSUPPORTED for samples that
/// are not grey, planar or two-plane YUV, JPG_FMT_YUYV, JPG_FMT_YU_YV or RGB565.
ZEV_API int JpgEncSetWriteProp(JpgEncContext* encoder, const JpgWriteProp* request);

/// Codes a run from the planes that JpgEncSetWriteProp() bound. A run of JPG_LAYER_STREAM copies
/// from the decoder that the encoder was made from, as JpgEncStreamLayer() would.
ZEV_API JpgEncLayerFunc JpgEncDataLayer;

/// Copies a run from the decoder that JpegDecoderReadMCUs() put into the request. Coefficients are
/// not requantised, so the encoder needs the decoder's tables: see JpgEncInit(). The run must end
/// within the decoder's MCUs, and may go on into another MCU row only where the two have rows of
/// as many MCUs and stand at the same column; otherwise nothing is coded. Nor is anything coded
/// from within the decoder's progress hook, while the decoder decodes rows.
ZEV_API JpgEncLayerFunc JpgEncStreamLayer;

/// Records the current MCU in the index if it begins an entry that is still empty.
ZEV_API int JpgEncIdxUpdate(JpgEncContext* encoder);

// Constant tables

/// The quantisation tables of ITU-T T.81 Annex K, in natural order.
ZEV_API extern const uint8_t jpg_std_luminance_quant_tbl[64];
ZEV_API extern const uint8_t jpg_std_chrominance_quant_tbl[64];

/// 4096 over the factor by which the forward transform scales each coefficient.
ZEV_API extern const uint16_t jpg_aanscale_tbl[64];

/// 32768 / q, rounded; 32768 for q = 0.
ZEV_API extern const uint16_t jpg_invquant_tbl[256];

/// The Huffman tables of Annex K and of JPG_HUFFMAN_CLIP, as the fields of a JpgHuffTable.
ZEV_API extern const uint8_t jpg_bits_dc_luminance[17];
ZEV_API extern const uint8_t jpg_val_dc_luminance[12];
ZEV_API extern const uint8_t jpg_bits_dc_chrominance[17];
ZEV_API extern const uint8_t jpg_val_dc_chrominance[12];
ZEV_API extern const uint8_t jpg_bits_ac_luminance[17];
ZEV_API extern const uint8_t jpg_val_ac_luminance[162];
ZEV_API extern const uint8_t jpg_bits_ac_chrominance[17];
ZEV_API extern const uint8_t jpg_val_ac_chrominance[162];
ZEV_API extern const uint8_t jpg_bits_ac_luminance_clip[17];
ZEV_API extern const uint8_t jpg_val_ac_luminance_clip[41];
ZEV_API extern const uint8_t jpg_bits_ac_chrominance_clip[17];
ZEV_API extern const uint8_t jpg_val_ac_chrominance_clip[41];

/// How many significant bits a number has.
ZEV_API extern const uint8_t jpg_valbits_tbl[32];

/// Eight runs of 256 terms with 16 fractional bits. Those of R, G and B in runs 0, 1 and 2 add up
/// to Y; in runs 3, 4 and 5 to Cb; and in runs 5, 6 and 7 to Cr.
ZEV_API extern const int32_t jpg_rgb2ycc_tbl[2048];

/// By subsampling code: 2 for halved chroma columns plus 1 for halved rows, or 4 for no chroma.
ZEV_API extern const int32_t jpg_yccsubsample_tbl[5];

ZEV_END_C
