// The MCU index record, which the decoder and the encoder fill alike.
#pragma once

#include "zev/jpeg_core.h"

namespace zev::jpeg {

/// The image that an index describes.
struct IndexShape {
  int mcusPerRow;
  int mcuRows;
  int components;
};

/// A holder as the library makes it: the interface's record, and beside it how far its memory is
/// clean. Hosts only ever see the record.
struct IndexHolder {
  JpgMcuIndexInfo info;
  /// Entries from the first whose memory is cleared, or recorded. The entries after them read as
  /// not recorded, and are cleared as entries are recorded there or the index is lent.
  int32_t clearedEntries;
};

/// A new holder with no record. @return Null when memory runs out.
JpgMcuIndexInfo* newIndex(const JpgHooks& hooks);

/// The clean entries of a holder that newIndex() made.
inline int32_t& clearedEntries(JpgMcuIndexInfo& index) {
  return reinterpret_cast<IndexHolder&>(index).clearedEntries;
}
inline int32_t clearedEntries(const JpgMcuIndexInfo& index) {
  return reinterpret_cast<const IndexHolder&>(index).clearedEntries;
}

/// The bytes of a record with a positive interval.
int64_t indexRecordSize(const IndexShape& shape, int interval);

/// The interval whose record takes about `budget` bytes; at most one entry per MCU, and at least
/// one per MCU row.
int intervalForBudget(const IndexShape& shape, int64_t budget);

/// Gives the holder an empty record with a positive interval: in its old memory if that fits and is
/// small, and else in fresh memory whose pages the entries touch only as they are recorded. Memory
/// from a hook is cleared as entries are recorded, from the first on.
/// @return 0, or JPG_ERR_NOMEM with a holder that has no record and nothing to fill.
int resetIndex(const JpgHooks& hooks, JpgMcuIndexInfo& index, const IndexShape& shape,
               int interval);

/// Releases a holder and its record. Ignores null.
void releaseIndex(const JpgHooks& hooks, JpgMcuIndexInfo* index);

/// The entry that covers an MCU, in a holder with a record.
inline int indexEntry(const JpgMcuIndexInfo& index, int column, int row) {
  return column / index.interval + index.entriesPerRow * row;
}

inline bool isComplete(const JpgMcuIndexInfo* index) {
  return index && index->record && index->toFill == 0;
}

/// Whether an entry holds a bit position. Those past the cleared ones hold whatever their memory
/// held.
inline bool isRecorded(const JpgMcuIndexInfo& index, int entry) {
  return entry < clearedEntries(index) && index.positions[entry] != 0;
}

/// Clears the entries before `end` that are not cleared yet.
void clearEntries(JpgMcuIndexInfo& index, int components, int end);

/// Records the position of an unrecorded entry, after clearing those before it. Gives the place of
/// its predictors.
int16_t* recordEntry(JpgMcuIndexInfo& index, int components, int entry, uint32_t position);

/// Writes the JpgIndexValue at `value`, leaving its reserved field alone, after clearing the
/// entries that were never recorded.
/// @return 0, or JPG_ERR_NOT_READY unless the index is complete.
int exportIndex(JpgMcuIndexInfo* index, const IndexShape& shape, void* value);

}  // namespace zev::jpeg
