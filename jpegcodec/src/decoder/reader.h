// The reader's window on the stream, as bytes and markers. bits.h reads it as entropy-coded data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "jpegcodec/src/common/markers.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// The bytes that a reader's buffer holds beyond its counted size.
inline constexpr int kLookAhead = 128;

/// The FF D9 that follows the last data in the buffer, so that every path ends at a marker.
inline constexpr int kMarkerSize = 2;

/// What readByte() and findMarker() give at the end of the data.
inline constexpr int kNoData = -1;

/// A zero-filled reader with its buffer, or null.
JpgHufReader* createReader(const JpgHooks& hooks, int size);
void releaseReader(const JpgHooks& hooks, JpgHufReader* reader);

inline uint32_t bitPosition(const JpgHufReader& reader) {
  const uint32_t byte =
      reader.bufferPosition + static_cast<uint32_t>(reader.cursor - reader.buffer);
  return 8 * byte + 8 - reader.bitsLeft;
}

/// The end of what the buffer holds, with the look-ahead and the closing marker.
inline const uint8_t* dataEnd(const JpgHufReader& reader) {
  const bool closesInLookAhead = !reader.ended && reader.lookAhead + kMarkerSize <= kLookAhead;
  return reader.cursor + (reader.remaining + reader.lookAhead) +
         (closesInLookAhead ? kMarkerSize : 0);
}

inline void moveCursor(JpgHufReader& reader, ptrdiff_t bytes) {
  reader.cursor += bytes;
  reader.remaining -= static_cast<int32_t>(bytes);
}

inline void refillIfSpent(JpgHufReader& reader) {
  if (reader.remaining <= 0 && !reader.ended) reader.refill(&reader);
}

/// Leaves the marker whose code is at `code` pending, with the cursor after it.
void meetMarker(JpgHufReader& reader, const uint8_t* code);

/// Drops what is left of a partly read byte, unless that is a marker's FF: its bits may have served
/// as the last bits of a block, yet the marker must still be found.
void alignToByte(JpgHufReader& reader);

int readByte(JpgHufReader& reader);

/// False when the data ends first.
bool skipBytes(JpgHufReader& reader, int count);

/// The pending marker, or else the next one in the stream, which becomes pending.
int findMarker(JpgHufReader& reader);

/// Whether the scan's data has ended: the pending marker stays so until the scan is over, and
/// every MCU that is left is grey. Only one that is not a restart marker does so; with restarts,
/// one below SOF0 is dropped at the next.
inline bool isScanDataOver(const JpgHufReader& reader) {
  const int marker = reader.pendingMarker;
  const bool isRestart = marker >= kRst0 && marker <= kRst7;
  return marker != 0 && !isRestart && (reader.restartInterval == 0 || marker >= kSof0);
}

inline bool isRestartDue(const JpgHufReader& reader) {
  return reader.restartInterval != 0 && reader.mcusToRestart <= 0;
}

/// Counts `count` MCUs that take no bits toward the restarts, as decoding them would: those of a
/// scan whose data is over, where each restart finds the marker that ended it, or those before
/// the next restart. A restart clears the predictors of `components`.
void passMcus(JpgHufReader& reader, std::span<JpgCompInfo* const> components, int count);

/// Counts an MCU toward the next restart marker, and first passes one that is due.
inline int beginMcu(JpgDecContext& decoder, JpgHufReader& reader) {
  if (isRestartDue(reader)) {
    if (const int result = reader.restart(&decoder)) return result;
  }
  if (reader.restartInterval != 0) --reader.mcusToRestart;
  return JPG_OK;
}

}  // namespace zev::jpeg
