#pragma once

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <memory>

namespace zev {

/// The new content of a key file. Where it can, it goes to a new file beside the old one, which
/// takes the old file's place only on commit(): until then the old file is as it was, and
/// afterwards whoever opened it before still reads the old content. The new file gets the old
/// one's owner and mode. Where no such file can be made, as in a folder the caller may not write,
/// or where the owner cannot be passed on, the old file is written in place, as is a device or a
/// pipe; restore() then gives a regular file its old content back. A link is followed.
class KeyFile {
 public:
  /// `newMode` is for a file where there was none, and subject to the umask. An old file's mode
  /// keeps only the bits of `keptMode`. A null or empty `path` opens nothing.
  KeyFile(const char* path, mode_t newMode, mode_t keptMode);
  /// Removes the new file if it has not taken the old one's place.
  ~KeyFile();
  KeyFile(const KeyFile&) = delete;
  KeyFile& operator=(const KeyFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  /// Whether the new content stays apart from the old until commit().
  bool isBeside() const { return newPath_[0] != '\0'; }

  /// Fills the file with what `fill(std::FILE*)` puts there, and waits until it is on the disk.
  /// @return Whether all of it got there.
  template <typename Fill>
  bool write(const Fill& fill) {
    std::FILE* stream = begin();
    const bool filled = stream && fill(stream);
    written_ = stream && finish(stream, filled);
    return written_;
  }

  /// Puts a written file in the old one's place. @return Whether it is there.
  bool commit();

  /// Undoes what was done in place as far as it can: an old file gets back its mode and the content
  /// that could be read before, and one that was created goes. A file beside is left to the
  /// destructor.
  void restore();

 private:
  bool openBeside(const struct stat* old, mode_t newMode, mode_t keptMode);
  void openInPlace(const struct stat* old, mode_t newMode, mode_t keptMode);
  void saveOldContent();
  std::FILE* begin();
  bool finish(std::FILE* stream, bool filled);

  char target_[PATH_MAX] = "";
  char newPath_[PATH_MAX] = "";  ///< Empty when the target is written in place.
  int descriptor_ = -1;
  bool regular_ = false;
  bool createdInPlace_ = false;
  std::unique_ptr<char[]> oldContent_;  ///< Of a regular file written in place, if it was read.
  size_t oldSize_ = 0;
  bool touched_ = false;
  mode_t narrowedFrom_ = 0;  ///< The mode of an old file written in place, if it was narrowed.
  bool written_ = false;
  bool committed_ = false;
};

}  // namespace zev
