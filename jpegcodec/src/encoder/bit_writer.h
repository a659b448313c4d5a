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

/// Replaces the writer's buffer by an empty one, unless there is no memory for that.
int replaceBuffer(JpgEncContext& encoder, int32_t size);

/// Appends the low byte of each value, at a byte boundary.
void putBytes(JpgHufWriter& writer, std::initializer_list<int> bytes);

/// Fills the byte that has been begun with ones.
void padToByte(JpgHufWriter& writer);

/// Empties the buffer and flushes the stream.
int drain(JpgHufWriter& writer);

/// Begins entropy-coded data that stands alone, as after a scan header or a restart marker.
void resetPrediction(JpgEncContext& encoder);

/// Overwrites bytes at an offset of the file, wherever they are by now.
/// @return 0 or JPG_ERR_STREAM.
int patchBytes(JpgHufWriter& writer, int32_t offset, const uint8_t* bytes, int count);

}  // namespace zev::jpeg
