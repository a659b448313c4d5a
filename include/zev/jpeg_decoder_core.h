/// @file
/// The JPEG decoder's inner records, functions and tables. A host that only decodes needs none of
/// them. The functions expect a decoder made by JpgDecInit() and return 0 or a JPG_ERR_ code.
#pragma once

#include "zev/jpeg_core.h"
#include "zev/jpeg_decoder.h"

ZEV_BEGIN_C

enum { JPG_DEC_MAX_BLOCKS_PER_MCU = 48 };

enum {
  JPG_DEC_STATE_HEADER = 0,       ///< Marker segments come next.
  JPG_DEC_STATE_SCAN = 1,         ///< A scan header has been read.
  JPG_DEC_STATE_DECODE = 2,       ///< Inside a baseline scan.
  JPG_DEC_STATE_END = 3,          ///< EOI has been read.
  JPG_DEC_STATE_PROGRESSIVE = 4,  ///< All scans are decoded side by side, an MCU row at a time.
};

/// A Huffman table for decoding. An entry is value << 6 | n. The first 256 are indexed by the next
/// 8 bits and give a symbol and its length n, or, from 0x4000 on, the offset of a sub-table that n
/// more bits index. A sub-table gives a symbol and its length less 8. An entry without a code is 0.
typedef struct JpgHufLookup {
  uint16_t entries[576];
} JpgHufLookup;

typedef struct JpgHufLookupNode {
  JpgHufLookup* table;
  struct JpgHufLookupNode* next;
} JpgHufLookupNode;

/// A window on the stream, with a position that is exact to the bit. Of the size + 128 bytes of its
/// buffer the first `size` are counted and the rest is look-ahead. FF D9 follows the last data.
typedef struct JpgHufReader {
  void* stream;
  uint8_t* buffer;
  int32_t size;
  int32_t bufferPosition;  ///< The stream offset of buffer[0].
  int32_t lookAhead;       ///< Bytes held beyond the counted ones.
  int32_t ended;           ///< The counted bytes are the stream's last.
  int32_t pendingMarker;   ///< The code of a marker that has been met but not handled, or 0.
  uint8_t* cursor;         ///< The byte with the next bit.
  int32_t bitsLeft;        ///< Unread bits of that byte.
  int32_t remaining;       ///< Counted bytes from the cursor on; negative in the look-ahead.
  const JpgHufLookup* dcTables[4];
  const JpgHufLookup* acTables[4];
  const uint8_t* naturalOrder;
  const int32_t* extension;
  int (*refill)(struct JpgHufReader* reader);
  int32_t storeLimit;     ///< Se, or the zigzag index up to which the output scale needs values.
  int32_t spectralStart;  ///< Ss.
  int32_t approxHigh;     ///< Ah.
  int32_t approxLow;      ///< Al.
  int32_t eobRun;
  int32_t streamPosition;  ///< Where a scan's reader goes on reading.
  uint32_t scanStart;      ///< The bit position of the scan's data.
  int32_t filled;          ///< Bytes from buffer[0] on that can be reached without a seek.
  int32_t nextRestart;     ///< The number of the next restart marker, 0 to 7.
  int32_t restartInterval;
  int32_t mcusToRestart;
  int (*restart)(JpgDecContext* decoder);
  JpgStreamFunc streamHook;
} JpgHufReader;

typedef struct JpgCompInfo {
  uint8_t* output;
  int32_t pitch;  ///< In bytes, or in int16_t for coefficients.
  int32_t width;  ///< In samples at full scale.
  int32_t height;
  int32_t id;
  int32_t index;  ///< Its place in the frame header.
  int32_t h;      ///< The sampling factors.
  int32_t v;
  int32_t quantId;
  int32_t dcId;
  int32_t acId;
  int32_t predictor;
  int32_t lastIndex;     ///< The zigzag index of the last coefficient stored in its latest block.
  int32_t blocksAcross;  ///< In an MCU of the current scan.
  int32_t blocksDown;
  int32_t firstBlock;  ///< In an MCU of the frame.
  const int32_t* multipliers;
  int32_t rowDoubling;  ///< Always 0.
} JpgCompInfo;

/// A block's place in its component's share of an MCU, in samples.
typedef struct JpgBlockOffset {
  int32_t x;
  int32_t y;
} JpgBlockOffset;

/// Decodes one block's share of a scan into 64 coefficients in natural order. A marker in the data
/// becomes the pending marker and leaves the block as far as it got, without an error.
/// @return 0, or JPG_ERR_STREAM for corrupt or exhausted data.
typedef int JpgDecBlockFunc(JpgHufReader* reader, int16_t* block, JpgCompInfo* component);

/// Handles the decoder's current MCU. `column` and `row` place it in the output.
typedef int JpgDecMcuFunc(JpgDecContext* decoder, int32_t column, int32_t row);

/// Serves a request for which the output is bound and a baseline decoder is in position.
typedef int JpgDecLayerFunc(JpgDecContext* decoder, JpgReadProp* request);

/// One scan of a multi-scan or progressive stream, with its own position, components and reader.
typedef struct JpgScanInfo {
  int32_t mcuColumn;
  int32_t mcuRow;
  int32_t mcusPerRow;
  int32_t mcuRows;
  int32_t fullColumns;
  int32_t fullRows;
  int32_t componentCount;
  int32_t blocksPerMcu;
  JpgCompInfo* components[4];
  JpgCompInfo* blockComponents[JPG_DEC_MAX_BLOCKS_PER_MCU];
  JpgBlockOffset blockOffsets[JPG_DEC_MAX_BLOCKS_PER_MCU];
  JpgDecBlockFunc* decodeBlock;
  JpgHufReader* reader;
  struct JpgScanInfo* next;
  int32_t firstBlock;  ///< That of its first component.
  int32_t mcuCount;    ///< All its MCUs, or those before one that failed.
} JpgScanInfo;

/// The arrays are indexed by JPG_LAYER_ value, and `idct` by scale shift.
typedef struct JpgDecFunctions {
  int (*header)(JpgDecContext* decoder);
  int (*image)(JpgDecContext* decoder, int32_t lines);
  JpgDecMcuFunc* mcu[4];
  JpgDecMcuFunc* edgeMcu;
  JpgDecBlockFunc* decodeBlock;
  JpgIdctFunc* idct[4];
  JpgDecLayerFunc* readLayer[4];
  JpgDecMcuFunc* rowOutput[4];
  void (*greyFill)(uint8_t* target, int32_t step, int32_t pitch, uint32_t scaleShift);
  int (*updateIndex)(JpgDecContext* decoder);
} JpgDecFunctions;

struct JpgDecContext {
  int32_t precision;
  int32_t width;
  int32_t height;
  int32_t rowsDelivered;
  int32_t outputLayout;  ///< A JPG_FMT_ value.
  int32_t subsampling;   ///< A JPG_SAMPLING_ value.
  int32_t mcuMode;       ///< The JPG_LAYER_ value that JpgDecImage() decodes to.
  int32_t maxH;
  int32_t maxV;
  int32_t componentCount;
  int32_t blocksPerMcu;
  JpgCompInfo* components[4];
  JpgHufReader* reader;
  JpgMcuIndexInfo* index;
  JpgMcuIndexInfo* secondIndex;
  int32_t scanMaxV;
  int32_t scanMcuHeight;
  int32_t mcusPerRow;
  int32_t mcuRows;
  int32_t mcuColumn;  ///< The MCU that comes next.
  int32_t mcuRow;
  int32_t scanMcusPerRow;
  int32_t scanMcuRows;
  int32_t scanFullColumns;  ///< MCUs that lie wholly inside the image.
  int32_t scanFullRows;
  int16_t* block;          ///< 64 coefficients, zero between calls.
  uint8_t* sampleScratch;  ///< 64 samples, for a block on the image's edge.
  int32_t state;           ///< A JPG_DEC_STATE_ value.
  int32_t scanComponentCount;
  int32_t blocksPerScanMcu;
  JpgCompInfo* scanComponents[4];
  JpgCompInfo* blockComponents[JPG_DEC_MAX_BLOCKS_PER_MCU];
  JpgBlockOffset blockOffsets[JPG_DEC_MAX_BLOCKS_PER_MCU];
  const uint8_t (*sampleSteps)[3];
  const int32_t* edgeCases;
  JpgDecFunctions functions;
  int32_t progressiveFrame;
  int16_t* rowBuffer;  ///< One MCU row of coefficients, in which the scans meet.
  int32_t seenSoi;
  int32_t seenSof;
  int32_t seenDqt;
  int32_t seenDht;
  int32_t seenSos;
  int32_t scaleShift;
  int32_t scaledWidth;  ///< As last reported.
  int32_t scaledHeight;
  JpgQuantTable* quantTables[4];
  JpgHuffTable* dcTables[4];
  JpgHuffTable* acTables[4];
  int32_t* multipliers[4];
  int32_t tableIdLimit;
  JpgHufLookupNode* lookups;  ///< Owns every table made, since earlier scans keep using theirs.
  JpgScanInfo* scans;
  JpgScanInfo* currentScan;
  int32_t mode;  ///< A JPG_DEC_MODE_ value.
  int32_t isRgb;
  JpgProgressValue progress;
  JpgHooks hooks;
  uint8_t codeLengths[260];  ///< Scratch of JpgDecSetHuffTable().
  uint16_t codes[260];

  // ---- The interface ends here. What follows is the library's own bookkeeping, which hosts
  // neither read nor allocate (only the library makes a context), so it may change.
  JpgHufLookupNode* lastLookup;
  struct JpgDecShortcuts* shortcuts;
  uint8_t quantDefined[4];
  uint8_t hasScan;         ///< The current frame has a scan that can be decoded.
  uint8_t positionLost;    ///< The readers no longer stand at the current MCU.
  uint8_t acScansSkipped;  ///< The AC scans' readers fell behind at scale 1/8.
  /// Non-zero while a call decodes MCU rows. The hooks that it calls may not move, rescale or
  /// rebind those rows meanwhile.
  int32_t coding;
};

// Creation and set-up

/// The bodies of JpegDecoderCreate() and JpegDecoderDestroy().
ZEV_API int JpgDecInit(JpgDecContext** handle, JpgDecCreateParam* param);
ZEV_API int JpgDecUninit(JpgDecContext* decoder);

/// Makes the row buffer and switches to decoding all scans side by side.
ZEV_API int JpgDecInitProgressive(JpgDecContext* decoder);

/// JPG_ERR_STREAM unless every component has its Huffman and quantisation tables.
ZEV_API int JpgDecCheckTables(JpgDecContext* decoder);

/// Corrects the scan start of one known 121x47 file that embeds a second image.
ZEV_API void JpgDecSeekEmbeddedImage(JpgDecContext* decoder);

/// Binds the request's buffers to the components.
ZEV_API int JpgDecSetReadProp(JpgDecContext* decoder, const JpgReadProp* request);

// Headers

/// Reads marker segments up to a baseline stream's scan header, or else to EOI.
ZEV_API int JpgDecReadHeader(JpgDecContext* decoder);

/// Reads a frame header whose marker has been read.
ZEV_API int JpgDecReadSOF(JpgDecContext* decoder, int32_t progressive);

/// Checks the frame's sampling factors and derives its MCUs.
ZEV_API int JpgDecSetFrameInfo(JpgDecContext* decoder);

/// Derives the scan's MCUs and, unless the stream is baseline, appends its JpgScanInfo.
ZEV_API int JpgDecSetScanInfo(JpgDecContext* decoder);

/// Derives the multipliers of quantisation table `id`, or of all four for -1, at the current scale.
ZEV_API int JpgDecSetDeQuantScale(JpgDecContext* decoder, int32_t id);

/// Derives the reader's lookup of a DC (class 0) or AC (class 0x10) table. A failure leaves the
/// table undefined.
ZEV_API int JpgDecSetHuffTable(JpgDecContext* decoder, int32_t id, int32_t tableClass);

// The reader

/// Binds the reader and fills it from the stream's current position, which counts as 0.
ZEV_API int JpgDecHufInit(JpgHufReader* reader, void* stream);

/// Moves the window on. JPG_ERR_STREAM while counted bytes remain, or when the data has ended.
ZEV_API int JpgHufRead(JpgHufReader* reader);

/// Puts the reader at a bit position below 2^31. JPG_ERR_STREAM when the seek fails.
ZEV_API int JpgHufReset(JpgHufReader* reader, uint32_t bitPosition);

/// The same three for a scan's reader, which shares the stream with the others. It starts at its
/// `scanStart`, with the scan parameters of the decoder's reader.
ZEV_API int JpgScanHufInit(JpgHufReader* reader, JpgDecContext* decoder);
ZEV_API int JpgScanHufRead(JpgHufReader* reader);
ZEV_API int JpgScanHufReset(JpgHufReader* reader, uint32_t bitPosition);

/// Passes the restart marker that is due, or resynchronises after damage. Never fails.
ZEV_API int JpgDecRestart(JpgDecContext* decoder);

// Blocks

/// Decodes a sequential block into zeros, storing values until one reaches the store limit.
ZEV_API JpgDecBlockFunc JpgDecBlock;

/// The four kinds of progressive scan. The first clears the block.
ZEV_API JpgDecBlockFunc JpgDecBlockDCFirst;
ZEV_API JpgDecBlockFunc JpgDecBlockDCRefine;
ZEV_API JpgDecBlockFunc JpgDecBlockACFirst;
ZEV_API JpgDecBlockFunc JpgDecBlockACRefine;

// MCUs

/// A baseline MCU: only parsed, as coefficients, or as samples. The RGB one does nothing.
ZEV_API JpgDecMcuFunc JpgDecStreamMCU;
ZEV_API JpgDecMcuFunc JpgDecCoefMCU;
ZEV_API JpgDecMcuFunc JpgDecYCbCrMCU;
ZEV_API JpgDecMcuFunc JpgDecRGBMCU;

/// JpgDecYCbCrMCU() for an MCU on the image's edge, after any restart marker.
ZEV_API JpgDecMcuFunc JpgDecYCbCrLastMCU;

/// Fills the 8 >> scaleShift rows and columns of a block with 128.
ZEV_API void JpgDecStuff(uint8_t* target, int32_t step, int32_t pitch, uint32_t scaleShift);

/// Decodes the current scan's next MCU into the row buffer, at that scan's column and block row.
ZEV_API JpgDecMcuFunc JpgDecPCoefMCU;

/// Output the current MCU of the row buffer as coefficients or as samples.
ZEV_API JpgDecMcuFunc JpgDecPOutCoef;
ZEV_API JpgDecMcuFunc JpgDecPOutYCbCr;

// Loops

/// Decodes the MCU rows that hold the next `lines` rows of the full-size image.
ZEV_API int JpgDecImage(JpgDecContext* decoder, int32_t lines);

/// Hands the decoder over to an encoder; decodes baseline MCUs; decodes those of other streams.
ZEV_API JpgDecLayerFunc JpgDecStreamLayer;
ZEV_API JpgDecLayerFunc JpgDecDataLayer;
ZEV_API JpgDecLayerFunc JpgDecPDataLayer;

// The MCU index

/// Makes the index that the parameters ask for.
ZEV_API int JpgDecCreateIndex(JpgDecContext* decoder, JpgDecCreateParam* param);

/// Starts an index of about `budget` bytes. A complete one serves on, unless this one is finer.
ZEV_API int JpgDecSetIndexByMemorySize(JpgDecContext* decoder, int32_t budget);

/// Imports a copy of an index.
ZEV_API int JpgDecSetIndexInfo(JpgDecContext* decoder, const JpgIndexValue* value);

/// Records the current MCU if it begins an entry that is still empty.
ZEV_API int JpgDecIdxUpdate(JpgDecContext* decoder);

// Constant tables

/// 1 - 2^k, which extends a k-bit field with a clear top bit to its negative value.
ZEV_API extern const int32_t jpg_extend_tbl[16];

/// The store limit by scale shift.
ZEV_API extern const int32_t jpg_scalese_tbl[4];

/// The subsampling code by 3 * maxV + maxH, for factors up to 2.
ZEV_API extern const int32_t jpg_yuvsample_tbl[9];

ZEV_END_C
