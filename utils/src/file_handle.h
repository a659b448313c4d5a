// An open file that closes itself, and writes that notice a full disk.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <memory>

namespace zev {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

using File = std::unique_ptr<FILE, FileCloser>;

/// A null file when `path` is null or cannot be opened.
inline File openFile(const char* path, const char* mode) {
  return File(path ? std::fopen(path, mode) : nullptr);
}

/// Closes a file. @return Whether everything that was written to it has arrived.
inline bool closeChecked(File file) {
  const bool written = std::ferror(file.get()) == 0;
  return std::fclose(file.release()) == 0 && written;
}

struct FileChunk {
  const void* data;
  size_t size;
};

/// Writes `chunks` to a file that was just opened, and closes it.
/// @return How many bytes are known to have arrived.
inline size_t writeAndClose(File file, std::initializer_list<FileChunk> chunks) {
  std::setvbuf(file.get(), nullptr, _IONBF, 0);  // A buffer would count bytes that are then lost.
  size_t written = 0;
  for (const FileChunk& chunk : chunks) {
    if (chunk.size > 0) written += std::fwrite(chunk.data, 1, chunk.size, file.get());
  }
  return std::fclose(file.release()) == 0 ? written : 0;
}

}  // namespace zev
