/*
 * Collects the encoder's output in a buffer and hands it to the stream whenever it fills up. Whole
 * bytes lie before the cursor, and a byte that has been begun lies at the cursor with its bits
 * counted in pendingBits, so whole bytes may be appended only after padToByte(). The writer's
 * count of bytes handed on, together with the buffer's fill, gives the offset in the file, which
 * patchBytes() uses to find bytes written earlier. A failed write is remembered in the encoder and
 * comes back from later flushes.
 */
#include "jpegcodec/src/encoder/bit_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/src/encoder/geometry.h"

namespace zev::jpeg {
namespace {

/// The part of the margin that hosts find cleared in an empty writer.
constexpr int kClearedMargin = 128;

/// Appends a byte, and hands the buffer on when it is full. @return The result of that flush.
int putByte(JpgHufWriter& writer, int byte) {
  *writer.cursor++ = static_cast<uint8_t>(byte);
  return --writer.bytesFree > 0 ? JPG_OK : JpgHufFlush(&writer);
}

/// Writes through the stream alone: the memory copy would append the bytes.
bool patchStream(JpgEncContext& encoder, int32_t offset, const uint8_t* bytes, int count) {
  const JpgHufWriter& writer = *encoder.writer;
  const int32_t position = JpgStreamTell(writer.stream, writer.streamHook);
  // Nothing has been written yet if the stream cannot tell its position or seek, so the encoder
  // can carry on after this failure.
  if (position < 0 || JpgStreamSeek(writer.stream, JPG_SEEK_START, offset, writer.streamHook)) {
    return false;
  }
  const bool written = std::all_of(bytes, bytes + count, [&](const uint8_t& byte) {
    return JpgStreamWrite(nullptr, writer.stream, &byte, 1, writer.streamHook) == 1;
  });
  // The position is restored even after a failed write, since later output must still go to the
  // end.
  if (JpgStreamSeek(writer.stream, JPG_SEEK_START, position, writer.streamHook) == 0) {
    return written;
  }
  encoder.failure = JPG_ERR_WRITE;  // Whatever follows would land on the header.
  return false;
}

}  // namespace

int replaceBuffer(JpgEncContext& encoder, int32_t size) {
  // The old buffer is released only once the new one exists, so a lack of memory leaves the writer
  // usable. The sum is taken in 64 bits, as a size near INT32_MAX would overflow with the margin.
  auto* buffer = allocate<uint8_t>(encoder.hooks, int64_t{size} + JPG_WRITER_MARGIN);
  if (!buffer) return JPG_ERR_NOMEM;
  JpgHufWriter& writer = *encoder.writer;
  release(encoder.hooks, writer.buffer);
  writer.buffer = buffer;
  writer.size = size;
  // This comes last because it clears and rewinds the buffer by the new pointer and size. Bytes
  // still in the old buffer are dropped.
  return JpgEncHufInit(&writer, writer.stream);
}

void putBytes(JpgEncContext& encoder, std::initializer_list<int> bytes) {
  for (const int byte : bytes) noteWrite(encoder, putByte(*encoder.writer, byte));
}

void dump(JpgEncContext& encoder, const void* bytes, int32_t count) {
  noteWrite(encoder, JpgHufDump(encoder.writer, bytes, count));
}

void padToByte(JpgHufWriter& writer) {
  if (writer.pendingBits == 0) return;
  // With 3 bits pending, 0xFF >> 3 is 0x1F, which fills the 5 low bits.
  writer.cursor[0] |= 0xFF >> writer.pendingBits;
  writer.cursor[1] = kStuffing;
  // Padding can complete an FF, which needs the stuffing byte after it so as not to read as a
  // marker. Nothing is flushed here: bytesFree may fall to 0 or -1, with the extra byte in the
  // margin, and the next putByte() hands it on.
  const int count = writer.cursor[0] == kMarkerPrefix ? 2 : 1;
  writer.cursor += count;
  writer.bytesFree -= count;
  writer.pendingBits = 0;
}

int flush(JpgEncContext& encoder) {
  noteWrite(encoder, JpgHufFlush(encoder.writer));
  return encoder.failure;
}

int drain(JpgEncContext& encoder) {
  if (const int result = flush(encoder)) return result;
  // JpgStreamFlush() has no result, but that of stdio tells whether its buffered bytes were lost.
  const JpgHufWriter& writer = *encoder.writer;
  // A null stream must not reach fflush(), which would then flush every open output stream of the
  // process.
  if (writer.streamHook || !writer.stream) {
    JpgStreamFlush(writer.stream, writer.streamHook);
  } else if (std::fflush(static_cast<std::FILE*>(writer.stream)) != 0) {
    encoder.failure = JPG_ERR_WRITE;
  }
  return encoder.failure;
}

void resetPrediction(JpgEncContext& encoder) {
  for (JpgEncCompInfo* component : componentsOf(encoder)) component->predictor = 0;
  encoder.writer->mcusToRestart = encoder.writer->restartInterval;
}

int patchBytes(JpgEncContext& encoder, int32_t offset, const uint8_t* bytes, int count) {
  const JpgHufWriter& writer = *encoder.writer;
  // The patch may straddle what is in the stream and what is in the buffer. With 100 bytes
  // written, offset 98 and count 4, two bytes go to the stream and the other two to buffer[0] and
  // buffer[1].
  const int handedOn = std::clamp(writer.written - offset, 0, count);
  for (int i = handedOn; i < count; ++i) writer.buffer[offset + i - writer.written] = bytes[i];
  if (handedOn == 0) return JPG_OK;
  // The copy ends with the bytes written since the stream was last rewound.
  if (writer.copyCount >= writer.written) {
    JpgMemCopy(writer.copy + (writer.copyCount - writer.written) + offset, bytes, handedOn);
  }
  return patchStream(encoder, offset, bytes, handedOn) ? JPG_OK : JPG_ERR_STREAM;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgEncHufInit(JpgHufWriter* writer, void* stream) {
  if (!writer) return JPG_ERR_PARAM;
  JpgMemSet(writer->buffer, 0, writer->size + kClearedMargin);
  writer->stream = stream;
  writer->written = 0;
  writer->cursor = writer->buffer;
  writer->pendingBits = 0;
  writer->bytesFree = writer->size;
  return JPG_OK;
}

int JpgHufFlush(JpgHufWriter* writer) {
  if (!writer) return JPG_ERR_PARAM;
  const int32_t count = bufferedBytes(*writer);
  // The file offset stops at INT32_MAX instead of overflowing. The bytes are still passed on, but
  // the flush then reports a failed write.
  const int32_t counted = std::min(count, INT32_MAX - writer->written);
  const int32_t taken =
      JpgStreamWrite(writer, writer->stream, writer->buffer, count, writer->streamHook);
  // The begun byte is not part of the count, so it moves to the front before the cursor does. The
  // buffer is emptied even if the write failed, which leaves room for further coding.
  if (writer->pendingBits != 0) *writer->buffer = *writer->cursor;
  writer->cursor = writer->buffer;
  writer->bytesFree = writer->size;
  writer->written += counted;
  return taken == count && counted == count ? JPG_OK : JPG_ERR_WRITE;
}

int JpgHufDump(JpgHufWriter* writer, const void* bytes, int32_t count) {
  if (!writer || (!bytes && count > 0)) return JPG_ERR_PARAM;
  int result = JPG_OK;
  for (int32_t i = 0; i < count; ++i) {
    // Later bytes are still taken after a failure, and one good flush does not hide it. An FF gets
    // no stuffing here.
    if (putByte(*writer, static_cast<const uint8_t*>(bytes)[i]) != JPG_OK) result = JPG_ERR_WRITE;
  }
  return result;
}

int JpgEncRestart(JpgEncContext* encoder) {
  JpgHufWriter& writer = *encoder->writer;
  // Without padding first, the marker would overwrite the begun byte.
  padToByte(writer);
  putBytes(*encoder, {kMarkerPrefix, kRst0 + writer.nextRestart});
  writer.nextRestart = (writer.nextRestart + 1) % kRestartMarkerCount;
  resetPrediction(*encoder);
  return encoder->failure;
}

int JpgEncResizeHuffBuffer(JpgEncContext* encoder, int32_t size) {
  // A new buffer starts again at offset 0, so it cannot be swapped in once the header is out.
  if (size <= 0 || encoder->headerWritten) return JPG_ERR_PARAM;
  return size == encoder->writer->size ? JPG_OK : replaceBuffer(*encoder, size);
}
