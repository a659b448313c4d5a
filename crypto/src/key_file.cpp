#include "crypto/src/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace zev {
namespace {

constexpr int kNameAttempts = 100;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
/// A file written in place keeps its old content in memory up to this size, to restore it.
constexpr off_t kLargestRestorable = 1 << 20;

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

/// Gives a new file the owner and mode of `old`. @return Whether it has them.
bool takeOver(int descriptor, const struct stat& old, mode_t keptMode) {
  struct stat created;
  if (fstat(descriptor, &created) != 0) return false;
  const bool sameOwner = created.st_uid == old.st_uid && created.st_gid == old.st_gid;
  // The owner first, as a change of owner may clear the set-id bits.
  return (sameOwner || fchown(descriptor, old.st_uid, old.st_gid) == 0) &&
         fchmod(descriptor, old.st_mode & keptMode) == 0;
}

bool writeAll(int descriptor, const char* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t written = pwrite(descriptor, bytes + done, size - done, off_t(done));
    if (written <= 0) return false;
    done += size_t(written);
  }
  return true;
}

}  // namespace

KeyFile::KeyFile(const char* path, mode_t newMode, mode_t keptMode) {
  if (!path || path[0] == '\0') return;
  // A file that exists is named with its links resolved, so that they stay.
  if (!realpath(path, target_) &&
      std::snprintf(target_, sizeof target_, "%s", path) >= int(sizeof target_)) {
    return;
  }
  struct stat status;
  const struct stat* old = stat(target_, &status) == 0 ? &status : nullptr;
  if (old && !S_ISREG(old->st_mode)) {
    descriptor_ = open(target_, O_WRONLY | O_CLOEXEC);
    return;
  }
  regular_ = true;
  if (!openBeside(old, newMode, keptMode)) openInPlace(old, newMode, keptMode);
}

KeyFile::~KeyFile() {
  if (descriptor_ >= 0) close(descriptor_);
  if (isBeside() && !committed_) unlink(newPath_);
}

bool KeyFile::openBeside(const struct stat* old, mode_t newMode, mode_t keptMode) {
  // Until it has the old file's owner, the new one is for its creator alone.
  const int descriptor = createBeside(target_, old ? kOwnerOnly : newMode, newPath_);
  if (descriptor < 0) return false;
  if (!old || takeOver(descriptor, *old, keptMode)) {
    descriptor_ = descriptor;
    return true;
  }
  close(descriptor);
  unlink(newPath_);
  newPath_[0] = '\0';
  return false;
}

void KeyFile::openInPlace(const struct stat* old, mode_t newMode, mode_t keptMode) {
  if (!old) {
    descriptor_ = open(target_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newMode);
    createdInPlace_ = descriptor_ >= 0;
    return;
  }
  descriptor_ = open(target_, O_RDWR | O_CLOEXEC);
  if (descriptor_ >= 0) {
    saveOldContent();
  } else {
    descriptor_ = open(target_, O_WRONLY | O_CLOEXEC);
  }
  // Whoever may read the old file must not read the new content unless the mode allows it.
  const mode_t mode = old->st_mode & 07777;
  if (descriptor_ < 0 || (mode & ~keptMode) == 0) return;
  if (fchmod(descriptor_, mode & keptMode) == 0) {
    narrowedFrom_ = mode;
  } else {
    close(descriptor_);
    descriptor_ = -1;
  }
}

void KeyFile::saveOldContent() {
  struct stat status;
  if (fstat(descriptor_, &status) != 0 || status.st_size > kLargestRestorable) return;
  const size_t size = size_t(status.st_size);
  std::unique_ptr<char[]> content(new (std::nothrow) char[size + 1]);
  if (!content) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(descriptor_, content.get() + done, size - done, off_t(done));
    if (got <= 0) return;
    done += size_t(got);
  }
  oldContent_ = std::move(content);
  oldSize_ = size;
}

std::FILE* KeyFile::begin() {
  if (descriptor_ < 0) return nullptr;
  touched_ = true;
  if (regular_ && lseek(descriptor_, 0, SEEK_SET) != 0) return nullptr;
  // The stream has a descriptor of its own, as this one stays for restore() and commit().
  const int copy = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  std::FILE* stream = fdopen(copy, "wb");
  if (!stream) close(copy);
  return stream;
}

bool KeyFile::finish(std::FILE* stream, bool filled) {
  // A full disk may show only when the data leaves the cache.
  bool complete = filled && std::fflush(stream) == 0;
  complete = std::fclose(stream) == 0 && complete;
  if (!complete || !regular_) return complete;
  // An old file written in place is cut only after the new content, which leaves the old bytes
  // past what a failed write reached, and room for them.
  const off_t end = lseek(descriptor_, 0, SEEK_CUR);
  return end >= 0 && ftruncate(descriptor_, end) == 0 && fsync(descriptor_) == 0;
}

bool KeyFile::commit() {
  committed_ = written_ && (!isBeside() || std::rename(newPath_, target_) == 0);
  return committed_;
}

void KeyFile::restore() {
  if (descriptor_ < 0 || isBeside()) return;
  if (createdInPlace_) {
    unlink(target_);
    return;
  }
  if (touched_ && oldContent_) {
    // The bytes go where they were, so they need no room that they did not have.
    writeAll(descriptor_, oldContent_.get(), oldSize_);
    if (ftruncate(descriptor_, off_t(oldSize_)) == 0) fsync(descriptor_);
  }
  if (narrowedFrom_ != 0) fchmod(descriptor_, narrowedFrom_);
}

}  // namespace zev
