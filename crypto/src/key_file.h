#pragma once

#include <sys/types.h>

#include <cstdio>

namespace zev {

/// A file that is about to receive a key. Opening it destroys nothing, so both files of a pair can
/// be opened before either is touched. One that is created here but never written is removed.
class KeyFile {
 public:
  /// `mode` is for a new file, and subject to the umask.
  KeyFile(const char* path, mode_t mode);
  ~KeyFile();
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;

  bool isOpen() const { return stream_ != nullptr; }

  /// Changes the mode of an open file. A device or a pipe is not ours, and keeps its own.
  bool setMode(mode_t mode);

  /// Replaces the content of an open file with what `write(std::FILE*)` puts there.
  template <typename Write>
  bool rewrite(const Write& write) {
    written_ = truncate() && write(stream_) && std::fflush(stream_) == 0;
    return written_;
  }

 private:
  bool truncate();

  const char* path_;
  std::FILE* stream_ = nullptr;
  bool created_ = false;
  bool regular_ = true;
  bool written_ = false;
};

}  // namespace zev
