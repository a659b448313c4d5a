#include "crypto/src/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zev {

KeyFile::KeyFile(const char* path, mode_t mode) : path_(path) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
  int descriptor = open(path, kFlags | O_EXCL, mode);
  created_ = descriptor >= 0;
  if (!created_) descriptor = open(path, kFlags, mode);
  if (descriptor < 0) return;

  struct stat status;
  if (fstat(descriptor, &status) == 0) regular_ = S_ISREG(status.st_mode);
  stream_ = fdopen(descriptor, "wb");
  if (!stream_) close(descriptor);
}

KeyFile::~KeyFile() {
  if (stream_) std::fclose(stream_);
  if (created_ && !written_) unlink(path_);
}

bool KeyFile::setMode(mode_t mode) { return !regular_ || fchmod(fileno(stream_), mode) == 0; }

bool KeyFile::truncate() { return !regular_ || ftruncate(fileno(stream_), 0) == 0; }

}  // namespace zev
