#include "crypto/src/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace zev {
namespace {

constexpr int kNameAttempts = 100;

/// Creates a file named `path` and a suffix that no other file has. @return Its descriptor, or -1
/// with `created` empty.
int createBeside(const char* path, mode_t mode, char (&created)[PATH_MAX]) {
  static std::atomic<unsigned> counter;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const int length =
        std::snprintf(created, sizeof created, "%s.%d-%u.new", path, getpid(), counter++);
    if (length < 0 || size_t(length) >= sizeof created) break;
    const int descriptor = open(created, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0) return descriptor;
    if (errno != EEXIST) break;
  }
  created[0] = '\0';
  return -1;
}

}  // namespace

KeyFile::KeyFile(const char* path, mode_t mode) {
  // A file that exists is named with its links resolved, so that they stay.
  if (!realpath(path, target_) &&
      std::snprintf(target_, sizeof target_, "%s", path) >= int(sizeof target_)) {
    return;
  }
  struct stat status;
  const bool inPlace = stat(target_, &status) == 0 && !S_ISREG(status.st_mode);
  const int descriptor =
      inPlace ? open(target_, O_WRONLY | O_CLOEXEC) : createBeside(target_, mode, newPath_);
  if (descriptor < 0) return;
  stream_ = fdopen(descriptor, "wb");
  if (!stream_) close(descriptor);
}

KeyFile::~KeyFile() {
  if (stream_) std::fclose(stream_);
  if (newPath_[0] != '\0' && !committed_) unlink(newPath_);
}

bool KeyFile::commit() {
  committed_ = written_ && (newPath_[0] == '\0' || std::rename(newPath_, target_) == 0);
  return committed_;
}

bool KeyFile::finish() {
  // A full disk may show only when the data leaves the cache.
  const bool flushed =
      std::fflush(stream_) == 0 && (newPath_[0] == '\0' || fsync(fileno(stream_)) == 0);
  return std::fclose(std::exchange(stream_, nullptr)) == 0 && flushed;
}

}  // namespace zev
