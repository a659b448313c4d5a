#include "jpegcodec/src/decoder/reader.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/decoder/geometry.h"

namespace zev::jpeg {
namespace {

int readStream(const JpgHufReader& reader, int offset, int count) {
  const int read = JpgStreamRead(reader.stream, reader.buffer + offset, count, reader.streamHook);
  return std::clamp(read, 0, count);
}

bool seekStream(const JpgHufReader& reader, int32_t position) {
  return position >= 0 &&
         JpgStreamSeek(reader.stream, JPG_SEEK_START, position, reader.streamHook) == 0;
}

int32_t tellStream(const JpgHufReader& reader) {
  return JpgStreamTell(reader.stream, reader.streamHook);
}

/// Puts the cursor at the start of a buffer that holds `held` bytes.
void openWindow(JpgHufReader& reader, int held) {
  reader.cursor = reader.buffer;
  reader.ended = held <= reader.size;
  reader.filled = reader.remaining = std::min(held, reader.size);
  reader.lookAhead = held - reader.filled;
}

/// Writes the closing marker after a newly opened window, unless more data may follow.
void closeWindow(JpgHufReader& reader) {
  if (reader.lookAhead + kMarkerSize > kLookAhead) return;
  uint8_t* const end = reader.buffer + reader.filled + reader.lookAhead;
  end[0] = kMarkerPrefix;
  end[1] = kEoi;
  if (reader.ended) reader.remaining += kMarkerSize;
}

/// Fills the buffer from the stream, which stands at `position`.
void fill(JpgHufReader& reader, int32_t position) {
  reader.bufferPosition = position;
  openWindow(reader, readStream(reader, 0, reader.size + kLookAhead));
}

/// Moves the window on by its size. The look-ahead becomes its first bytes.
void slide(JpgHufReader& reader) {
  const int consumed = -reader.remaining;
  reader.bufferPosition = static_cast<int32_t>(int64_t{reader.bufferPosition} + reader.filled);
  std::memmove(reader.buffer, reader.buffer + reader.size, kLookAhead);
  openWindow(reader, reader.lookAhead + readStream(reader, reader.lookAhead, reader.size));
  closeWindow(reader);
  reader.filled = reader.remaining;
  moveCursor(reader, consumed);
}

/// Leaves the reader without data, until it is next positioned.
int giveUp(JpgHufReader& reader) {
  openWindow(reader, 0);
  reader.bitsLeft = 8;
  return JPG_ERR_STREAM;
}

/// The counted bytes from the cursor on; none at the end of the data.
std::span<const uint8_t> nextBytes(JpgHufReader& reader) {
  refillIfSpent(reader);
  return {reader.cursor, static_cast<size_t>(std::max(reader.remaining, 0))};
}

void consume(JpgHufReader& reader, size_t count) {
  moveCursor(reader, static_cast<ptrdiff_t>(count));
  refillIfSpent(reader);
}

bool skipPastMarkerPrefix(JpgHufReader& reader) {
  for (auto bytes = nextBytes(reader); !bytes.empty(); bytes = nextBytes(reader)) {
    const void* const prefix = std::memchr(bytes.data(), kMarkerPrefix, bytes.size());
    consume(reader, prefix ? static_cast<const uint8_t*>(prefix) - bytes.data() + 1 : bytes.size());
    if (prefix) return true;
  }
  return false;
}

/// Finds the restart marker that is due, or decides how to go on without it.
/// @return False at the end of the data.
bool resynchronise(JpgHufReader& reader) {
  for (int marker = findMarker(reader); marker != kNoData; marker = findMarker(reader)) {
    const bool isRestart = marker >= kRst0 && marker <= kRst7;
    const int ahead = (marker - kRst0 - reader.nextRestart) & (kRestartMarkerCount - 1);
    // A later restart or another segment waits for its turn, and the blocks until then are grey.
    if (isRestart ? ahead == 1 || ahead == 2 : marker >= kSof0) return true;
    reader.pendingMarker = 0;
    // One of the two before is stale. One that is further off is more likely ours, damaged.
    if (isRestart && ahead < kRestartMarkerCount - 2) return true;
  }
  return false;
}

}  // namespace

JpgHufReader* createReader(const JpgHooks& hooks, int size) {
  auto* const reader = allocateZeroed<JpgHufReader>(hooks);
  if (!reader) return nullptr;
  reader->buffer = allocateZeroed<uint8_t>(hooks, int64_t{size} + kLookAhead);
  if (!reader->buffer) {
    release(hooks, reader);
    return nullptr;
  }
  reader->size = size;
  reader->streamHook = hooks.stream;
  return reader;
}

void releaseReader(const JpgHooks& hooks, JpgHufReader* reader) {
  if (reader) release(hooks, reader->buffer);
  release(hooks, reader);
}

void meetMarker(JpgHufReader& reader, const uint8_t* code) {
  reader.pendingMarker = *code;
  moveCursor(reader, code + 1 - reader.cursor);
  reader.bitsLeft = 8;
  // What a marker means for the scan is in its code, which may follow fill bytes: FF FF 55 is a
  // stray marker, which a restart drops, and not the end of the data.
  if (*code == kMarkerPrefix && findMarker(reader) == kNoData) reader.pendingMarker = *code;
}

void passMcus(JpgHufReader& reader, std::span<JpgCompInfo* const> components, int count) {
  const int interval = reader.restartInterval, due = std::max(reader.mcusToRestart, 0);
  if (interval == 0) return;
  if (count <= due) {
    reader.mcusToRestart -= count;
    return;
  }
  const int afterFirst = count - due - 1;
  reader.nextRestart = (reader.nextRestart + 1 + afterFirst / interval) % kRestartMarkerCount;
  reader.mcusToRestart = interval - 1 - afterFirst % interval;
  reader.eobRun = 0;
  for (JpgCompInfo* component : components) component->predictor = 0;
}

void alignToByte(JpgHufReader& reader) {
  if (reader.bitsLeft == 8) return;
  const bool isPrefix = reader.cursor[0] == kMarkerPrefix;
  if (!isPrefix || reader.cursor[1] == kStuffing) moveCursor(reader, isPrefix ? 2 : 1);
  reader.bitsLeft = 8;
}

int readByte(JpgHufReader& reader) {
  const auto bytes = nextBytes(reader);
  if (bytes.empty()) return kNoData;
  const int byte = bytes[0];
  consume(reader, 1);
  return byte;
}

bool skipBytes(JpgHufReader& reader, int count) {
  while (count > 0) {
    const int step = std::min(count, static_cast<int>(nextBytes(reader).size()));
    if (step == 0) return false;
    consume(reader, step);
    count -= step;
  }
  return true;
}

int findMarker(JpgHufReader& reader) {
  int code = reader.pendingMarker;
  // Any number of FF bytes may come before the code.
  while (code == kStuffing || code == kMarkerPrefix) {
    code = code == kMarkerPrefix || skipPastMarkerPrefix(reader) ? readByte(reader) : kNoData;
  }
  reader.pendingMarker = std::max(code, 0);
  return code;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecHufInit(JpgHufReader* reader, void* stream) {
  reader->stream = stream;
  reader->pendingMarker = 0;
  reader->bitsLeft = 8;
  JpgMemSet(reader->buffer, 0, reader->size + kLookAhead);
  fill(*reader, 0);
  closeWindow(*reader);
  return JPG_OK;
}

int JpgHufRead(JpgHufReader* reader) {
  if (reader->remaining > 0 || reader->ended) return JPG_ERR_STREAM;
  if (reader->remaining < -kLookAhead) return giveUp(*reader);
  // A window smaller than the look-ahead may need several steps to catch up with the cursor.
  while (reader->remaining <= 0 && !reader->ended) slide(*reader);
  return JPG_OK;
}

int JpgHufReset(JpgHufReader* reader, uint32_t bitPosition) {
  reader->pendingMarker = 0;
  reader->bitsLeft = 8 - static_cast<int32_t>(bitPosition % 8);
  const int32_t byte = static_cast<int32_t>(bitPosition) >> 3;
  const int64_t offset = int64_t{byte} - reader->bufferPosition;
  if (offset >= 0 && offset < reader->filled) {
    moveCursor(*reader, reader->buffer + offset - reader->cursor);
    return JPG_OK;
  }
  if (!seekStream(*reader, byte)) return giveUp(*reader);
  fill(*reader, byte);
  closeWindow(*reader);
  reader->streamPosition = tellStream(*reader);
  return JPG_OK;
}

int JpgScanHufInit(JpgHufReader* reader, JpgDecContext* decoder) {
  const JpgHufReader& main = *decoder->reader;
  reader->stream = main.stream;
  reader->bitsLeft = main.bitsLeft;
  reader->naturalOrder = main.naturalOrder;
  reader->extension = main.extension;
  reader->refill = JpgScanHufRead;
  reader->storeLimit = main.storeLimit;
  reader->spectralStart = main.spectralStart;
  reader->approxHigh = main.approxHigh;
  reader->approxLow = main.approxLow;
  reader->eobRun = main.eobRun;
  reader->nextRestart = main.nextRestart;
  reader->restartInterval = main.restartInterval;
  reader->mcusToRestart = main.mcusToRestart;
  reader->restart = main.restart;

  const int32_t mainPosition = tellStream(*reader);
  const auto start = static_cast<int32_t>(reader->scanStart / 8);
  if (!seekStream(*reader, start)) return giveUp(*reader);
  fill(*reader, start);
  // A cut-off scan that fits this window gets no closing marker, and fails where its data ends.
  if (!reader->ended || reader->filled == 0) closeWindow(*reader);
  reader->streamPosition = start + reader->filled + reader->lookAhead;
  return seekStream(*reader, mainPosition) ? JPG_OK : JPG_ERR_STREAM;
}

int JpgScanHufRead(JpgHufReader* reader) {
  const bool displaced = tellStream(*reader) != reader->streamPosition;
  if (displaced && !seekStream(*reader, reader->streamPosition)) return giveUp(*reader);
  const int result = JpgHufRead(reader);
  reader->streamPosition = tellStream(*reader);
  return result;
}

int JpgScanHufReset(JpgHufReader* reader, uint32_t bitPosition) {
  reader->eobRun = 0;
  reader->nextRestart = 0;
  reader->mcusToRestart = reader->restartInterval;
  return JpgHufReset(reader, bitPosition);
}

int JpgDecRestart(JpgDecContext* decoder) {
  JpgScanInfo* const scan = decoder->currentScan;
  JpgHufReader& reader = scan ? *scan->reader : *decoder->reader;
  alignToByte(reader);
  if (resynchronise(reader)) reader.nextRestart = (reader.nextRestart + 1) % kRestartMarkerCount;

  for (JpgCompInfo* component : scan ? componentsOf(*scan) : scanComponentsOf(*decoder)) {
    component->predictor = 0;
  }
  reader.eobRun = 0;
  reader.mcusToRestart = reader.restartInterval;
  return JPG_OK;
}
