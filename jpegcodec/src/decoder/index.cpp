#include "jpegcodec/src/decoder/index.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/common/mcu_index.h"
#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/reader.h"

namespace zev::jpeg {
namespace {

IndexShape shapeOf(const JpgDecContext& decoder) {
  return {decoder.scanMcusPerRow, decoder.scanMcuRows, decoder.componentCount};
}

/// Puts a new holder with an empty record in the place of `slot`'s.
int replaceIndex(JpgDecContext& decoder, JpgMcuIndexInfo*& slot, int interval) {
  JpgMcuIndexInfo* const index = newIndex(decoder.hooks);
  if (!index || resetIndex(decoder.hooks, *index, shapeOf(decoder), interval) != JPG_OK) {
    releaseIndex(decoder.hooks, index);
    return JPG_ERR_NOMEM;
  }
  releaseIndex(decoder.hooks, std::exchange(slot, index));
  return JPG_OK;
}

/// The position from which a reader goes on as this one will. In damaged data that has to lead back
/// into a marker already met: to its FF for a restart, and else to the last bit of that FF.
uint32_t resumePosition(const JpgHufReader& reader) {
  const uint32_t position = bitPosition(reader);
  if (reader.pendingMarker) return position - 8 * kMarkerSize + (isRestartDue(reader) ? 0 : 7);
  return position;
}

/// The holder whose entries decoding records.
JpgMcuIndexInfo* filledIndex(const JpgDecContext& decoder) {
  return decoder.secondIndex ? decoder.secondIndex : decoder.index;
}

int mcuNumber(const JpgDecContext& decoder, int column, int row) {
  return row * decoder.scanMcusPerRow + column;
}

int currentMcu(const JpgDecContext& decoder) {
  return mcuNumber(decoder, decoder.mcuColumn, decoder.mcuRow);
}

/// Sets the restart state that holds before the current MCU and any marker due at it.
void deriveRestartState(const JpgDecContext& decoder) {
  JpgHufReader& reader = *decoder.reader;
  const int interval = reader.restartInterval, mcu = currentMcu(decoder);
  if (interval == 0) return;
  const int markersPassed = mcu == 0 ? 0 : (mcu - 1) / interval;
  reader.nextRestart = markersPassed % kRestartMarkerCount;
  reader.mcusToRestart = (markersPassed + 1) * interval - mcu;
}

/// Goes to an MCU whose bit position and predictors are known.
int jumpTo(JpgDecContext& decoder, int column, int row, uint32_t position,
           const int16_t* predictors) {
  const int result = JpgHufReset(decoder.reader, position);
  decoder.positionLost = result != JPG_OK;
  decoder.mcuColumn = column;
  decoder.mcuRow = row;
  for (JpgCompInfo* component : scanComponentsOf(decoder)) component->predictor = *predictors++;
  deriveRestartState(decoder);
  return result;
}

/// What parsing an MCU may change, besides the restart state.
struct ParseState {
  explicit ParseState(const JpgDecContext& decoder) : position(bitPosition(*decoder.reader)) {
    std::ranges::transform(scanComponentsOf(decoder), predictors.begin(),
                           [](const JpgCompInfo* component) { return component->predictor; });
  }
  bool operator==(const ParseState&) const = default;

  uint32_t position;
  std::array<int, std::extent_v<decltype(JpgDecContext::scanComponents)>> predictors{};
};

/// Moves on by `count` MCUs that take no bits: those that repeat an MCU that took none, or that
/// follow the end of the data, where each restart finds the marker that ended it.
void leap(JpgDecContext& decoder, int count) {
  passMcus(*decoder.reader, scanComponentsOf(decoder), count);
  const int mcu = currentMcu(decoder) + count;
  decoder.mcuColumn = mcu % decoder.scanMcusPerRow;
  decoder.mcuRow = mcu / decoder.scanMcusPerRow;
}

int rewind(JpgDecContext& decoder) {
  constexpr int16_t kZeros[4] = {};
  return jumpTo(decoder, 0, 0, decoder.reader->scanStart, kZeros);
}

/// Goes to the target, or to the best known MCU before it.
int approach(JpgDecContext& decoder, int column, int row) {
  const int target = mcuNumber(decoder, column, row);
  if (!decoder.positionLost && currentMcu(decoder) == target) return JPG_OK;
  for (const JpgMcuIndexInfo* index : {decoder.secondIndex, decoder.index}) {
    if (!index || !index->record) continue;
    const int entry = indexEntry(*index, column, row);
    if (!isRecorded(*index, entry)) continue;
    return jumpTo(decoder, column - column % index->interval, row,
                  index->positions[entry] + index->bitOffset,
                  index->predictors + entry * decoder.componentCount);
  }
  return decoder.positionLost || target < currentMcu(decoder) ? rewind(decoder) : JPG_OK;
}

}  // namespace

int parseMcus(JpgDecContext& decoder, int end) {
  const JpgHufReader& reader = *decoder.reader;
  while (currentMcu(decoder) < end) {
    const ParseState before(decoder);
    decoder.functions.updateIndex(&decoder);
    if (const int result = decoder.functions.mcu[JPG_LAYER_STREAM](&decoder, 0, 0)) return result;
    advanceMcu(decoder);
    const int left = end - currentMcu(decoder);
    if (isScanDataOver(reader)) {
      leap(decoder, left);
    } else if (ParseState(decoder) == before) {
      // The MCUs up to the next restart start as this one did, so they end as it did.
      leap(decoder, reader.restartInterval == 0 ? left : std::clamp(reader.mcusToRestart, 0, left));
    }
  }
  return JPG_OK;
}

int parseRow(JpgDecContext& decoder) {
  const ParseState before(decoder);
  const int result = parseMcus(decoder, (decoder.mcuRow + 1) * decoder.scanMcusPerRow);
  if (result != JPG_OK) return result;
  // Without restarts, a row that took no bits is the last that can change anything.
  const bool idle = decoder.reader->restartInterval == 0 && ParseState(decoder) == before;
  if (idle || isScanDataOver(*decoder.reader)) {
    leap(decoder, mcuNumber(decoder, 0, decoder.scanMcuRows) - currentMcu(decoder));
  }
  return JPG_OK;
}

int seekMcu(JpgDecContext& decoder, int column, int row) {
  if (const int result = approach(decoder, column, row)) return result;
  return parseMcus(decoder, mcuNumber(decoder, column, row));
}

int buildIndex(JpgDecContext& decoder) {
  if (decoder.coding) return JPG_ERR_UNSUPPORTED;
  if (!decoder.index) return JPG_ERR_PARAM;
  if (!decoder.hasScan) return JPG_ERR_STREAM;
  if (const int result = rewind(decoder)) return result;
  decoder.state = JPG_DEC_STATE_DECODE;
  const int mode = std::exchange(decoder.mcuMode, JPG_LAYER_STREAM);
  const int result = decoder.functions.image(&decoder, decoder.scanMcuRows * decoder.scanMcuHeight);
  decoder.mcuMode = mode;
  // The build stops where the data ends. The entries after it stay unrecorded, as seeks expect.
  if (result == JPG_OK) filledIndex(decoder)->toFill = 0;
  return result;
}

int lendIndex(JpgDecContext& decoder, void* value) {
  JpgMcuIndexInfo* const index =
      isComplete(decoder.secondIndex) ? decoder.secondIndex : decoder.index;
  return exportIndex(index, shapeOf(decoder), value);
}

int restartIndex(JpgDecContext& decoder) {
  int result = JPG_OK;
  for (JpgMcuIndexInfo* index : {decoder.index, decoder.secondIndex}) {
    if (!index || !index->record) continue;
    if (resetIndex(decoder.hooks, *index, shapeOf(decoder), index->interval) != JPG_OK) {
      result = JPG_ERR_NOMEM;
    }
  }
  return result;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecCreateIndex(JpgDecContext* decoder, JpgDecCreateParam* param) {
  if (decoder->mode != JPG_DEC_MODE_BASELINE) param->indexInterval = 0;
  const auto interval = static_cast<int32_t>(param->indexInterval);
  return interval < 1 ? JPG_OK : replaceIndex(*decoder, decoder->index, interval);
}

int JpgDecSetIndexByMemorySize(JpgDecContext* decoder, int32_t budget) {
  if (decoder->mode != JPG_DEC_MODE_BASELINE) return JPG_OK;
  const int interval = intervalForBudget(shapeOf(*decoder), budget);
  JpgMcuIndexInfo* const index = decoder->index;
  if (!index) return replaceIndex(*decoder, decoder->index, interval);
  if (!isComplete(index)) {
    if (interval == index->interval) return JPG_OK;
    return resetIndex(decoder->hooks, *index, shapeOf(*decoder), interval);
  }
  if (interval >= index->interval) return JPG_OK;
  const int result = replaceIndex(*decoder, decoder->secondIndex, interval);
  index->second = decoder->secondIndex;
  return result;
}

int JpgDecSetIndexInfo(JpgDecContext* decoder, const JpgIndexValue* value) {
  if (!value || !value->record) return JPG_ERR_PARAM;
  if (decoder->mode != JPG_DEC_MODE_BASELINE) return JPG_ERR_UNSUPPORTED;
  if (!decoder->index) decoder->index = newIndex(decoder->hooks);
  if (!decoder->index) return JPG_ERR_NOMEM;

  JpgMcuIndex head;
  if (value->size < int32_t{sizeof head}) return JPG_ERR_UNSUPPORTED;
  JpgMemCopy(&head, value->record, sizeof head);
  if (head.magic != JPG_MCU_INDEX_MAGIC || head.interval < 1 ||
      value->size != indexRecordSize(shapeOf(*decoder), head.interval)) {
    return JPG_ERR_UNSUPPORTED;
  }
  JpgMcuIndexInfo& index = *decoder->index;
  if (value->record != index.record) {  // A host may hand back what it was lent.
    const int result = resetIndex(decoder->hooks, index, shapeOf(*decoder), head.interval);
    if (result != JPG_OK) return result;
    JpgMemCopy(index.record, value->record, value->size);
  }
  index.toFill = 0;
  clearedEntries(index) = index.entriesPerRow * shapeOf(*decoder).mcuRows;
  index.bitOffset = static_cast<int32_t>(decoder->reader->scanStart - index.positions[0]);
  return JPG_OK;
}

int JpgDecIdxUpdate(JpgDecContext* decoder) {
  JpgMcuIndexInfo* const index = filledIndex(*decoder);
  if (!index || index->toFill == 0 || decoder->mcuColumn % index->interval != 0 ||
      decoder->mcuRow >= decoder->scanMcuRows || decoder->positionLost) {
    return JPG_OK;
  }
  const int entry = indexEntry(*index, decoder->mcuColumn, decoder->mcuRow);
  if (isRecorded(*index, entry)) return JPG_OK;
  // Only a leap (past the data's end, or over MCUs that take no bits) or a jump by another index
  // lands beyond the cleared entries of a hook's memory. Clearing up to there could cost as much as
  // the header declares, so the entry stays unrecorded, as the leapt ones do.
  if (entry > clearedEntries(*index)) return JPG_OK;
  int16_t* predictors =
      recordEntry(*index, decoder->componentCount, entry, resumePosition(*decoder->reader));
  for (const JpgCompInfo* component : scanComponentsOf(*decoder)) {
    *predictors++ = static_cast<int16_t>(component->predictor);
  }
  return JPG_OK;
}
