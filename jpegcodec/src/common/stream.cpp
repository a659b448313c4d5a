// The host's byte stream: its hook, or else stdio.

#include <algorithm>
#include <cstdio>

#include "jpegcodec/src/common/memory.h"
#include "zev/jpeg_core.h"

namespace zev::jpeg {
namespace {

// JpgStreamSeek() passes its `whence` to fseek() untranslated, which works only while these values
// agree.
static_assert(JPG_SEEK_START == SEEK_SET && JPG_SEEK_CURRENT == SEEK_CUR);

// Without a hook, the host's stream has to be a FILE.
std::FILE* fileOf(void* stream) { return static_cast<std::FILE*>(stream); }

/// Moves the copy to a block of at least `needed` bytes, or drops it.
void growCopy(JpgHufWriter& writer, int64_t needed) {
  // Doubling the need keeps repeated appends from copying each time. The doubling stops at
  // INT32_MAX / 2, but a larger need is still met exactly: 1,000 bytes get 2,000, and 1.5 billion
  // get 1.5 billion.
  const int64_t capacity = std::max(needed, std::min<int64_t>(2 * needed, INT32_MAX / 2));
  uint8_t* const grown =
      capacity <= INT32_MAX ? allocateCopy(static_cast<int32_t>(capacity)) : nullptr;
  // With a count of 0 the next line copies nothing into the null block. The writer then has no
  // copy, and later appends skip it.
  if (!grown) writer.copyCount = 0;
  JpgMemCopy(grown, writer.copy, writer.copyCount);
  releaseCopy(writer.copy);
  writer.copy = grown;
}

void appendToCopy(JpgHufWriter& writer, const void* bytes, int32_t count) {
  // Summed in 64 bits, as two int32_t counts could overflow.
  const int64_t needed = int64_t{writer.copyCount} + count;
  if (writer.copy && needed > copyCapacity(writer.copy)) growCopy(writer, needed);
  // Null when the writer keeps no copy, or when growCopy() has just dropped it.
  if (!writer.copy) return;
  JpgMemCopy(writer.copy + writer.copyCount, bytes, count);
  writer.copyCount += count;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int32_t JpgStreamRead(void* stream, void* buffer, int32_t count, JpgStreamFunc hook) {
  // A negative count would turn into a huge size_t in fread().
  if (!stream || count < 0) return 0;
  JpgStreamBuffer argument{buffer, count};
  if (hook) return hook(JPG_STREAM_READ, stream, &argument);
  return static_cast<int32_t>(std::fread(buffer, 1, count, fileOf(stream)));
}

int32_t JpgStreamWrite(JpgHufWriter* writer, void* stream, const void* buffer, int32_t count,
                       JpgStreamFunc hook) {
  if (!stream || count < 0) return 0;
  JpgStreamBuffer argument{const_cast<void*>(buffer), count};
  if (hook) return hook(JPG_STREAM_WRITE, stream, &argument);
  // Reached only without a hook, so bytes that go to a hook are not copied.
  if (writer) appendToCopy(*writer, buffer, count);
  return static_cast<int32_t>(std::fwrite(buffer, 1, count, fileOf(stream)));
}

void JpgStreamFlush(void* stream, JpgStreamFunc hook) {
  // fflush() with null would flush all of the program's output streams.
  if (!stream) return;
  if (hook) {
    hook(JPG_STREAM_FLUSH, stream, nullptr);
  } else {
    std::fflush(fileOf(stream));
  }
}

int32_t JpgStreamSeek(void* stream, int16_t whence, int32_t offset, JpgStreamFunc hook) {
  if (!stream) return 0;
  JpgStreamPosition argument{whence, offset};
  if (hook) return hook(JPG_STREAM_SEEK, stream, &argument);
  return std::fseek(fileOf(stream), offset, whence);
}

int32_t JpgStreamTell(void* stream, JpgStreamFunc hook) {
  if (!stream) return 0;
  if (hook) return hook(JPG_STREAM_TELL, stream, nullptr);
  return static_cast<int32_t>(std::ftell(fileOf(stream)));
}
