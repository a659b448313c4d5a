/*
 * Keeps a record of decoding state with one entry per interval of MCUs in each row: a position and
 * one predictor per component. A single allocation holds a header, then all positions, then all
 * predictors. Entries are cleared lazily, up to the mark that clearedEntries gives, so resetIndex
 * must come before recordEntry, and exportIndex clears whatever is left before it hands the record
 * out.
 */
#include "jpegcodec/src/common/mcu_index.h"

#include <algorithm>
#include <cstddef>

#include "jpegcodec/src/common/blocks.h"
#include "jpegcodec/src/common/memory.h"

namespace zev::jpeg {
namespace {

constexpr int64_t kClearedInPlace = 1 << 20;

int64_t entrySize(const IndexShape& shape) {
  return int64_t{sizeof(uint32_t)} + shape.components * int64_t{sizeof(int16_t)};
}

}  // namespace

int64_t indexRecordSize(const IndexShape& shape, int interval) {
  return int64_t{sizeof(JpgMcuIndex)} +
         entrySize(shape) * divideRoundingUp(shape.mcusPerRow, interval) * shape.mcuRows;
}

int intervalForBudget(const IndexShape& shape, int64_t budget) {
  // With 3 components an entry takes 10 bytes, so 50 rows and a budget of 5000 allow 10 entries
  // per row, and 100 MCUs per row give an interval of 10. A budget below one entry per row yields
  // the whole row as the interval.
  const int64_t entriesPerRow = budget / (entrySize(shape) * std::max(shape.mcuRows, 1));
  return std::max(static_cast<int>(shape.mcusPerRow / std::max<int64_t>(entriesPerRow, 1)), 1);
}

JpgMcuIndexInfo* newIndex(const JpgHooks& hooks) {
  // releaseIndex releases the address of info as that of the holder, so the two must be equal.
  static_assert(offsetof(IndexHolder, info) == 0);
  IndexHolder* const holder = allocateZeroed<IndexHolder>(hooks);
  return holder ? &holder->info : nullptr;
}

int resetIndex(const JpgHooks& hooks, JpgMcuIndexInfo& index, const IndexShape& shape,
               int interval) {
  const int64_t size = indexRecordSize(shape, interval);
  // A small record is cleared in place. A large one gets fresh memory instead, whose pages its
  // entries touch only as they are recorded: so the record of an image that is mostly cut off
  // costs little.
  FreshBlock memory{index.record, true};
  if (size == index.recordSize && size <= kClearedInPlace) {
    JpgMemSet(memory.block, 0, index.recordSize);
  } else {
    release(hooks, memory.block);
    memory = allocateFresh(hooks, size);
  }
  JpgMcuIndexInfo* const second = index.second;
  // If the allocation failed, the index is left empty with a null record, and only second
  // survives.
  index = {};
  index.second = second;
  clearedEntries(index) = 0;
  if (!memory.block) return JPG_ERR_NOMEM;

  index.interval = interval;
  index.entriesPerRow = divideRoundingUp(shape.mcusPerRow, interval);
  index.toFill = index.entriesPerRow * shape.mcuRows;
  index.recordSize = static_cast<int32_t>(size);
  index.record = static_cast<JpgMcuIndex*>(memory.block);
  const uint32_t entries = index.toFill;
  clearedEntries(index) = memory.cleared ? index.toFill : 0;
  *index.record = {JPG_MCU_INDEX_MAGIC, interval, entries, entries * shape.components};
  index.positions = reinterpret_cast<uint32_t*>(index.record + 1);
  // Positions come first because they need the stricter alignment.
  index.predictors = reinterpret_cast<int16_t*>(index.positions + entries);
  return JPG_OK;
}

void releaseIndex(const JpgHooks& hooks, JpgMcuIndexInfo* index) {
  if (index) release(hooks, index->record);
  release(hooks, index);
}

void clearEntries(JpgMcuIndexInfo& index, int components, int end) {
  const int begin = clearedEntries(index);
  // Entries below the mark may already be recorded, so they must not be cleared again.
  if (end <= begin) return;
  constexpr int kPositionSize = sizeof(uint32_t), kPredictorSize = sizeof(int16_t);
  JpgMemSet(index.positions + begin, 0, (end - begin) * kPositionSize);
  JpgMemSet(index.predictors + begin * components, 0, (end - begin) * components * kPredictorSize);
  clearedEntries(index) = end;
}

int16_t* recordEntry(JpgMcuIndexInfo& index, int components, int entry, uint32_t position) {
  // Clearing comes first, or it would wipe the new position. Going from entry 2 to entry 10 also
  // zeroes the skipped ones.
  clearEntries(index, components, entry + 1);
  index.positions[entry] = position;
  // Counts calls, not distinct entries, so each entry should be recorded once.
  --index.toFill;
  return index.predictors + entry * components;
}

int exportIndex(JpgMcuIndexInfo* index, const IndexShape& shape, void* value) {
  if (!isComplete(index)) return JPG_ERR_NOT_READY;
  clearEntries(*index, shape.components, index->entriesPerRow * shape.mcuRows);
  auto* const bytes = static_cast<uint8_t*>(value);
  JpgMemCopy(bytes + offsetof(JpgIndexValue, size), &index->recordSize, sizeof(int32_t));
  // Hands out the record's address, not a copy, so it is valid only until the index is reset or
  // released.
  JpgMemCopy(bytes + offsetof(JpgIndexValue, record), &index->record, sizeof(void*));
  return JPG_OK;
}

}  // namespace zev::jpeg
