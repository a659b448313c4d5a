#pragma once

#include <limits.h>
#include <sys/types.h>

#include <cstdio>

namespace zev {

/// The new content of a key file. It goes to a new file in the same folder, which takes the old
/// file's place only on commit(). Until then the old file is as it was, and afterwards whoever
/// opened it before still reads the old content. A link is followed. A device or a pipe cannot be
/// replaced, so it is written in place.
class KeyFile {
 public:
  /// `mode` is for the new file, and subject to the umask.
  KeyFile(const char* path, mode_t mode);
  /// Removes the new file if it has not taken the old one's place.
  ~KeyFile();
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;

  /// Fills the new file with what `fill(std::FILE*)` puts there, and waits until it is on the disk.
  /// @return Whether all of it got there.
  template <typename Fill>
  bool write(const Fill& fill) {
    written_ = stream_ && fill(stream_) && finish();
    return written_;
  }

  /// Puts a written file in the old one's place. @return Whether it is there.
  bool commit();

 private:
  bool finish();

  char target_[PATH_MAX] = "";
  char newPath_[PATH_MAX] = "";  ///< Empty when the target is written in place.
  std::FILE* stream_ = nullptr;
  bool written_ = false;
  bool committed_ = false;
};

}  // namespace zev
