/*
 * Reads and writes whole files through C streams and reports failures as codes. Both dumpfile()
 * overloads check their arguments and leave the writing to dump(). Reads of unknown length go
 * through readAll(), which measures the file first and so needs a seekable stream.
 * convertBintoInclude() combines such a read with a formatted write that turns a binary file into
 * a C array.
 */
#include "zev/files.h"

#include <climits>
#include <exception>
#include <string_view>
#include <utility>

#include "utils/src/buffer.h"
#include "utils/src/file_handle.h"
#include "utils/src/numeric.h"

namespace zev_utils {
namespace {

// The same number means different things per function: -1 is a bad argument to dumpfile(), but a
// file that cannot be opened to readfile().
constexpr int kDumpBadArgument = -1;
constexpr int kDumpCannotOpen = -2;
constexpr int kReadCannotOpen = -1;
constexpr int kReadBadArgument = -2;
constexpr int kExportCannotOpen = 3;
constexpr int kExportNoBuffer = 4;
constexpr int kExportIncomplete = 9;

// One byte goes to the terminator, so fgets() hands over at most 255 bytes and a longer line
// becomes several entries: 300 bytes give 255 and 45.
constexpr int kLineBufferSize = 256;

int dump(const char* path, std::initializer_list<zev::FileChunk> chunks) {
  zev::File file = zev::openFile(path, "wb");
  if (!file) return kDumpCannotOpen;
  return static_cast<int>(zev::writeAndClose(std::move(file), chunks));
}

struct Content {
  zev::Buffer<unsigned char> bytes;  ///< Null when no buffer can hold the file.
  int size = 0;
  bool complete = false;
};

// Reads from the start of the file, where getFileSize() leaves the stream. An unknown size or one
// above INT_MAX yields a null buffer, and a short read leaves `complete` false.
Content readAll(FILE* file) {
  const int64_t size = getFileSize(file);
  if (size < 0 || size > INT_MAX) return {};
  Content content{zev::allocate<unsigned char>(size), static_cast<int>(size)};
  content.complete =
      content.bytes && std::cmp_equal(std::fread(content.bytes.get(), 1, size, file), size);
  return content;
}

std::string_view withoutLineBreak(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
  return line;
}

void writeHeader(FILE* file, const char* name, const Content& content) {
  std::fprintf(file, "#ifndef __INCLUDE_%s_H__\n", name);
  std::fprintf(file, "#define __INCLUDE_%s_H__\n", name);
  std::fprintf(file, "static const unsigned int %s_size=%d;\n", name, content.size);
  std::fprintf(file, "static const unsigned  char %s[]={\n", name);
  for (int i = 0; i < content.size; ++i) std::fprintf(file, "0x%02X,", content.bytes[i]);
  std::fputs("};\n#endif\n", file);
}

}  // namespace

int dumpfile(const char* path, const void* data, int length) {
  // A length of 0 passes: the file is created or emptied, and the result is 0.
  if (!path || !data || length < 0) return kDumpBadArgument;
  return dump(path, {{data, static_cast<size_t>(length)}});
}

int dumpfile(const char* path, const _tag_utils_IMAGEINFO* image) {
  if (!path || !image || image->pitch[0] < 0 || image->height < 0) return kDumpBadArgument;
  const size_t size = zev::areaOf(image->pitch[0], image->height);
  const bool planeMissing = size > 0 && (!image->plane[0] || !image->plane[1]);
  // Half the luma size is added for the interleaved chroma, and the sum must fit the int that is
  // returned. A pitch of 640 and a height of 480 give 307200 + 153600 = 460800 bytes.
  if (planeMissing || size + size / 2 > INT_MAX) return kDumpBadArgument;
  return dump(path, {{image->plane[0], size}, {image->plane[1], size / 2}});
}

int readfile(const char* path, void* buffer, int length) {
  if (!path || !buffer || length < 0) return kReadBadArgument;
  const zev::File file = zev::openFile(path, "rb");
  if (!file) return kReadCannotOpen;
  // A file shorter than `length` is no error; the count tells how much of the buffer was filled.
  return static_cast<int>(std::fread(buffer, 1, length, file.get()));
}

int readfileContent(const char* path, unsigned char** content) {
  const zev::File file = zev::openFile(path, "rb");
  if (!file) return 0;
  Content whole = readAll(file.get());
  // An empty file also gives 0. In all these cases `*content` keeps its old value; on success the
  // caller takes over the buffer.
  if (!whole.complete || whole.size == 0) return 0;
  *content = whole.bytes.release();
  return whole.size;
}

int readFileList(const char* path, std::vector<std::string>& lines) {
  const zev::File file = zev::openFile(path, "rb");
  if (!file) return 0;
  try {
    char piece[kLineBufferSize];
    while (std::fgets(piece, sizeof piece, file.get())) lines.emplace_back(withoutLineBreak(piece));
  } catch (const std::exception&) {
    // Out of memory. There is no code to say so; the list keeps the lines read so far.
  }
  return 0;
}

// Moves the stream, and leaves it at the start on success. The result is -1 when a seek or ftell()
// fails.
int64_t getFileSize(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const int64_t size = std::ftell(file);
  return std::fseek(file, 0, SEEK_SET) == 0 ? size : -1;
}

int convertBintoInclude(const char* inputPath, const char* outputPath, const char* name) {
  const zev::File input = zev::openFile(inputPath, "rb");
  zev::File output = zev::openFile(outputPath, "wb");
  if (!input || !output) return kExportCannotOpen;

  const Content content = readAll(input.get());
  // Tested before `complete`, which is false for a null buffer too, so that the two failures keep
  // separate codes.
  if (!content.bytes) return kExportNoBuffer;
  if (!content.complete) return kExportIncomplete;
  writeHeader(output.get(), name, content);
  // The results of the single prints are not looked at. The stream remembers an error, and
  // closeChecked() asks for it before it closes the file.
  return zev::closeChecked(std::move(output)) ? 0 : kExportIncomplete;
}

}  // namespace zev_utils
