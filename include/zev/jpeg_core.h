/// @file
/// The inner records, functions and tables that the JPEG decoder and encoder share. A host that
/// only decodes and encodes needs none of them.
#pragma once

#include "zev/jpeg_common.h"

ZEV_BEGIN_C

// Memory

enum { JPG_MEM_SLOT_COUNT = 18 };

/// The live blocks of a handle's allocation hook, as the hook gave them. A free slot is null.
typedef struct JpgMemSlotTable {
  void* blocks[JPG_MEM_SLOT_COUNT];
} JpgMemSlotTable;

/// What binds a handle to the host's memory and stream. It has slots exactly when it has an
/// allocation hook.
typedef struct JpgHooks {
  void* userData;
  JpgAllocFunc allocate;
  JpgFreeFunc release;
  JpgMemSlotTable* slots;
  JpgStreamFunc stream;
} JpgHooks;

/// Gives an uncleared block aligned to 16 bytes, from the hook while a slot is free and otherwise
/// from the heap. The int64_t before it holds its distance from the raw block.
/// @return Null without memory, and for a size that is negative or above 2^31 - 17.
ZEV_API void* JpgMemAlloc(int32_t size, JpgAllocFunc allocate, JpgMemSlotTable* slots,
                          void* userData);

/// Returns a block of JpgMemAlloc() to where it came from. Ignores null.
ZEV_API void JpgMemFree(void* block, JpgFreeFunc release, JpgMemSlotTable* slots, void* userData);

/// As memset() and memcpy(). A count below 1 does nothing.
ZEV_API void* JpgMemSet(void* block, int32_t value, int32_t count);
ZEV_API void* JpgMemCopy(void* target, const void* source, int32_t count);

// Tables of a JPEG stream

typedef struct JpgQuantTable {
  uint16_t values[64];  ///< In natural order.
  int32_t pending;      ///< The encoder has yet to write it.
} JpgQuantTable;

typedef struct JpgHuffTable {
  uint8_t counts[17];   ///< How many codes have each length; none has length 0.
  uint8_t values[256];  ///< The symbols in the order of their codes.
  int32_t pending;      ///< The encoder has yet to write it.
} JpgHuffTable;

typedef struct JpgHuffCode {
  uint16_t length;  ///< 0 when the symbol has no code.
  uint16_t code;    ///< Right-aligned.
} JpgHuffCode;

// Streams. Each function uses the hook, or stdio without one. With a null stream it does nothing
// and returns 0.

struct JpgEncContext;

/// The bytes behind the size of a writer's buffer, which take the longest block there can be.
enum { JPG_WRITER_MARGIN = 512 };

/// The encoder's bit writer.
typedef struct JpgHufWriter {
  void* stream;
  uint8_t* buffer;  ///< Holds size + JPG_WRITER_MARGIN bytes.
  int32_t size;
  int32_t written;      ///< Bytes handed to the stream so far.
  uint8_t* cursor;      ///< The byte being filled.
  int32_t pendingBits;  ///< Bits already placed at the top of that byte, 0 to 7.
  int32_t bytesFree;    ///< `size` less the bytes in use; may drop below 0 inside a block.
  JpgHuffCode* dcCodes[4];
  JpgHuffCode* acCodes[4];
  const uint8_t* naturalOrder;
  const uint8_t* valueBits;
  int (*flush)(struct JpgHufWriter* writer);
  int32_t spectralEnd;
  int32_t spectralStart;
  int32_t nextRestart;  ///< The number of the next restart marker, 0 to 7.
  int32_t restartInterval;
  int32_t mcusToRestart;
  int (*restart)(struct JpgEncContext* encoder);
  JpgStreamFunc streamHook;
  /// What was written without a stream hook: null, or the copy that an encoder made, which knows
  /// its own capacity.
  uint8_t* copy;
  int32_t copyCount;
} JpgHufWriter;

/// @return The bytes read.
ZEV_API int32_t JpgStreamRead(void* stream, void* buffer, int32_t count, JpgStreamFunc hook);

/// Without a hook, also appends the bytes to the copy, given a writer that has one. The copy grows
/// as needed; one that cannot grow is released and stays null. Reads and writes no more of the
/// writer than its fields.
/// @return The bytes written.
ZEV_API int32_t JpgStreamWrite(JpgHufWriter* writer, void* stream, const void* buffer,
                               int32_t count, JpgStreamFunc hook);

ZEV_API void JpgStreamFlush(void* stream, JpgStreamFunc hook);

/// @return 0 for success.
ZEV_API int32_t JpgStreamSeek(void* stream, int16_t whence, int32_t offset, JpgStreamFunc hook);

ZEV_API int32_t JpgStreamTell(void* stream, JpgStreamFunc hook);

// The MCU index

enum { JPG_MCU_INDEX_MAGIC = 0x18100c0d };

/// The head of an index record, which has an entry for every `interval` MCUs of each MCU row. After
/// it come each entry's bit position in the stream (uint32_t; 0 until recorded), then each entry's
/// DC predictors (an int16_t per component). All is in the platform's byte order.
typedef struct JpgMcuIndex {
  uint32_t magic;
  int32_t interval;
  uint32_t entryCount;
  uint32_t predictorCount;
} JpgMcuIndex;

/// Holds one index record.
typedef struct JpgMcuIndexInfo {
  int32_t interval;
  int32_t entriesPerRow;
  uint32_t* positions;
  int16_t* predictors;
  int32_t toFill;     ///< Entries not yet recorded.
  int32_t bitOffset;  ///< Moves an imported record's positions into this stream.
  JpgMcuIndex* record;
  int32_t recordSize;
  struct JpgMcuIndexInfo* second;  ///< A finer index that is filled while this one serves.
} JpgMcuIndexInfo;

// The inverse DCT

/// Dequantises a block and transforms it into 8x8, 4x4, 2x2 samples or one, without rounding.
/// Clears the coefficients that it reads.
/// @param step Bytes from one sample of a row to the next.
/// @param multipliers Each quantiser times its factor in the scale's row of jpg_idct_scale_tbl.
/// @param duplicate Non-zero writes each sample a second time, pitch / 2 bytes further on.
/// @param last The zigzag index of the last coefficient that may be non-zero.
/// @param work Not used: the intermediate values stay in registers.
typedef void JpgIdctFunc(uint8_t* target, int16_t* block, int32_t step, int32_t pitch,
                         const int32_t* multipliers, int32_t duplicate, int32_t last,
                         int32_t* work);
ZEV_API JpgIdctFunc JpgDQIDCT8;
ZEV_API JpgIdctFunc JpgDQIDCT4;
ZEV_API JpgIdctFunc JpgDQIDCT2;
ZEV_API JpgIdctFunc JpgDQIDCT1;

/// The transforms' factors in natural order, for the scales 1, 1/2, 1/4 and 1/8.
ZEV_API extern const int16_t jpg_idct_scale_tbl[4][64];

// Constant tables

/// The natural position of each zigzag index, then 16 guards of 63 for runs that overshoot.
ZEV_API extern const uint8_t jpg_natural_order[80];

/// The zigzag index of each natural position.
ZEV_API extern const uint8_t jpg_zigzag_tbl[64];

/// How a block lies on the edge of its plane, by 3 * vertical class + horizontal class. A class is
/// 0 inside, 1 on the edge and 2 beyond it. A case is 0 inside, 1 on the right edge, 2 on the
/// bottom edge, 3 on both and 4 outside.
ZEV_API extern const int32_t jpg_mcumode_tbl[9];

/// Each format's JPG_LAYER_ value; 4 and 5 for the reserved formats.
ZEV_API extern const int32_t jpg_layer_tbl[JPG_FMT_COUNT];

/// Each format's subsampling code; 6 where the create parameters choose it.
ZEV_API extern const int32_t jpg_yuv_tbl[JPG_FMT_COUNT];

/// Each format's bytes from one sample of Y, Cb and Cr to the next.
ZEV_API extern const uint8_t jpg_yccrun_tbl[JPG_FMT_COUNT][3];

ZEV_END_C
