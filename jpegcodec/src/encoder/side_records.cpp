/*
 * Keeps two optional records about the coded data: an index of bit positions and predictors at
 * regular MCU intervals, and an attacher record with the blocks of the first MCU. Both are sized
 * from the encoder's geometry, so refitSideRecords starts afresh any that no longer match it.
 * JpgEncIdxUpdate and JpgEncMarkFisrtMCU fill them from the writer's current position. The index
 * is handed out in memory by lendIndex, while the attacher record goes into the file, where
 * closeAttacher must complete it before writeAttacher dumps it.
 */
#include "jpegcodec/src/encoder/side_records.h"

#include <bit>
#include <utility>

#include "jpegcodec/src/common/mcu_index.h"
#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/encoder/bit_writer.h"
#include "jpegcodec/src/encoder/geometry.h"

namespace zev::jpeg {
namespace {

// The attacher record goes into the file as it lies in memory.
static_assert(std::endian::native == std::endian::little);

constexpr int kBlockBytes = kBlockSize * sizeof(int16_t);

IndexShape shapeOf(const JpgEncContext& encoder) {
  return {encoder.mcusPerRow, encoder.mcuRows, encoder.componentCount};
}

// The descriptor can exist without a record, so both are tested.
bool hasIndex(const JpgEncContext& encoder) { return encoder.index && encoder.index->record; }

// Compares the record with the present geometry: 100 MCUs per row at an interval of 8 need 13
// entries per row, times the MCU rows, and one predictor per component for each entry.
bool indexFits(const JpgEncContext& encoder) {
  const JpgMcuIndexInfo& index = *encoder.index;
  const uint32_t entries = index.entriesPerRow * encoder.mcuRows;
  return index.entriesPerRow == divideRoundingUp(encoder.mcusPerRow, index.interval) &&
         index.record->entryCount == entries &&
         index.record->predictorCount == entries * encoder.componentCount;
}

int startIndex(JpgEncContext& encoder, int interval) {
  if (!encoder.index) encoder.index = newIndex(encoder.hooks);
  if (!encoder.index) return JPG_ERR_NOMEM;
  return resetIndex(encoder.hooks, *encoder.index, shapeOf(encoder), interval);
}

// Head and blocks share one allocation, so releasing the record frees both. Six blocks per MCU add
// 768 bytes to the head.
int startAttacher(JpgEncContext& encoder) {
  release(encoder.hooks, encoder.attacher);
  const uint32_t length = sizeof(JpgAttachRecord) + kBlockBytes * encoder.blocksPerMcu;
  auto* record = reinterpret_cast<JpgAttachRecord*>(allocateZeroed<uint8_t>(encoder.hooks, length));
  encoder.attacher = record;
  if (!record) {
    // Switched off because endFile follows the attacher pointer whenever this is set.
    encoder.attacherOn = 0;
    return JPG_ERR_NOMEM;
  }
  record->length = length;
  record->capacity = record->blocksLeft = encoder.blocksPerMcu;
  record->blocks = reinterpret_cast<int16_t*>(record + 1);
  return JPG_OK;
}

// The target needs room for one value per component.
void storePredictors(const JpgEncContext& encoder, int16_t* target) {
  for (const JpgEncCompInfo* component : componentsOf(encoder)) {
    *target++ = static_cast<int16_t>(component->predictor);
  }
}

}  // namespace

// A failure with the index doesn't keep the attacher from being refitted; if both fail, the
// attacher's failure is returned.
int refitSideRecords(JpgEncContext& encoder) {
  int result = JPG_OK;
  if (hasIndex(encoder) && !indexFits(encoder)) {
    result = startIndex(encoder, encoder.index->interval);
  }
  if (encoder.attacher && std::cmp_not_equal(encoder.attacher->capacity, encoder.blocksPerMcu)) {
    if (const int failure = startAttacher(encoder)) result = failure;
  }
  return result;
}

int lendIndex(JpgEncContext& encoder, void* value) {
  // An index that was made for an unknown height is complete, but only because it is empty.
  if (!hasIndex(encoder) || isHeightUnknown(encoder)) return JPG_ERR_NOT_READY;
  return exportIndex(encoder.index, shapeOf(encoder), value);
}

void closeAttacher(JpgEncContext& encoder) {
  encoder.attacher->endPosition = bitPosition(*encoder.writer);
  storePredictors(encoder, encoder.attacher->predictors);
}

void writeAttacher(JpgEncContext& encoder) {
  JpgAttachRecord head = *encoder.attacher;
  // The copy's pointer is cleared so that no memory address ends up in the file.
  const int16_t* blocks = std::exchange(head.blocks, nullptr);
  dump(encoder, &head, sizeof head);
  dump(encoder, blocks, kBlockBytes * head.capacity);
  // The length is repeated after the blocks, where it can be found from the end of the file. It
  // doesn't count this repetition.
  dump(encoder, &head.length, sizeof head.length);
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

// An existing index keeps its interval, even if another is asked for; JpgEncSetIndexByMemorySize
// starts a new one instead.
int JpgEncSetIndexInterval(JpgEncContext* encoder, int32_t interval) {
  if (interval < 0) return JPG_ERR_PARAM;
  return interval == 0 || hasIndex(*encoder) ? JPG_OK : startIndex(*encoder, interval);
}

int JpgEncSetIndexByMemorySize(JpgEncContext* encoder, int32_t budget) {
  // A negative budget counts as unsigned, and so as unlimited.
  const int interval = budget < 0 ? 1 : intervalForBudget(shapeOf(*encoder), budget);
  if (hasIndex(*encoder) && encoder->index->interval == interval) return JPG_OK;
  return startIndex(*encoder, interval);
}

int JpgEncIdxUpdate(JpgEncContext* encoder) {
  JpgMcuIndexInfo* index = encoder->index;
  // With an interval of 8, only columns 0, 8, 16 and so on have an entry.
  if (!index || index->toFill == 0 || encoder->mcuColumn % index->interval != 0) return JPG_OK;
  const uint32_t entry = indexEntry(*index, encoder->mcuColumn, encoder->mcuRow);
  // An entry already recorded keeps its first position when the same MCU comes round in a later
  // scan.
  if (entry >= index->record->entryCount || isRecorded(*index, static_cast<int>(entry))) {
    return JPG_OK;
  }
  const uint32_t position = bitPosition(*encoder->writer);
  storePredictors(*encoder,
                  recordEntry(*index, encoder->componentCount, static_cast<int>(entry), position));
  return JPG_OK;
}

int JpgEncSetAttacher(JpgEncContext* encoder, int32_t on) {
  JpgHufWriter& writer = *encoder->writer;
  const JpgAttachRecord* record = encoder->attacher;
  if (on && !encoder->attacherOn && encoder->headerWritten) {
    const bool pastFirstMcu = encoder->mcuColumn > 0 || encoder->mcuRow > 0;
    // The record is of use only with all blocks of the first MCU, which can't be collected once
    // coding has moved past it.
    const bool missesFirstMcu = pastFirstMcu && (!record || record->blocksLeft > 0);
    if (missesFirstMcu || (!record && writer.restartInterval != 0)) return JPG_ERR_UNSUPPORTED;
  }
  if (on && !record) {
    if (const int result = startAttacher(*encoder)) return result;
    // A new record turns restarts off. That is why it is refused above once a header has announced
    // an interval.
    writer.restartInterval = writer.mcusToRestart = 0;
  }
  encoder->attacherOn = on;
  return JPG_OK;
}

int JpgEncMarkFisrtMCU(const JpgHufWriter* writer, const int16_t* block, JpgAttachRecord* record) {
  if (!writer || !block || !record) return JPG_ERR_PARAM;
  if (record->blocksLeft == 0) return JPG_OK;
  // With a capacity of 6 and 4 blocks left, the block goes to slot 2, which is 128 coefficients
  // in.
  JpgMemCopy(record->blocks + kBlockSize * (record->capacity - record->blocksLeft), block,
             kBlockBytes);
  --record->blocksLeft;
  // Overwritten with each block, so the value that remains is from the last block of the MCU.
  record->secondMcuPosition = bitPosition(*writer);
  return JPG_OK;
}
