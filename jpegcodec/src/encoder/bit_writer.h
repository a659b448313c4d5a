// The encoder's output buffer.
#pragma once

#include <initializer_list>

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

inline int32_t bufferedBytes(const JpgHufWriter& writer) { return writer.size - writer.bytesFree; }

/// The offset in the file of the byte being filled.
inline uint32_t bytePosition(const JpgHufWriter& writer) {
  return static_cast<uint32_t>(writer.written) + bufferedBytes(writer);
}

inline uint32_t bitPosition(const JpgHufWriter& writer) {
  return 8 * bytePosition(writer) + writer.pendingBits;
}

/// Keeps a lost write in mind, so that every later write of the encoder reports it.
/// @return `result`.
inline int noteWrite(JpgEncContext& encoder, int result) {
  if (result == JPG_ERR_WRITE) encoder.failure = JPG_ERR_WRITE;
  return result;
}

/// Replaces the writer's buffer by an empty one, unless there is no memory for that.
int replaceBuffer(JpgEncContext& encoder, int32_t size);

/// Appends the low byte of each value, at a byte boundary.
void putBytes(JpgEncContext& encoder, std::initializer_list<int> bytes);

/// JpgHufDump() through the encoder's writer.
void dump(JpgEncContext& encoder, const void* bytes, int32_t count);

/// Fills the byte that has been begun with ones.
void padToByte(JpgHufWriter& writer);

/// Hands the buffer to the stream. @return The encoder's failure, or 0.
int flush(JpgEncContext& encoder);

/// Empties the buffer and flushes the stream.
int drain(JpgEncContext& encoder);

/// Begins entropy-coded data that stands alone, as after a scan header or a restart marker.
void resetPrediction(JpgEncContext& encoder);

/// Overwrites bytes at an offset of the file, wherever they are by now.
/// @return 0 or JPG_ERR_STREAM.
int patchBytes(JpgEncContext& encoder, int32_t offset, const uint8_t* bytes, int count);

}  // namespace zev::jpeg
