// Memory that ends where an inaccessible page begins, so that touching a byte past it crashes even
// in a build without AddressSanitizer.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

namespace zev::test {

class GuardedBytes {
 public:
  explicit GuardedBytes(size_t size) : size_(size) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Whole pages for the bytes plus one for the guard: with 4096-byte pages a size of 5000 maps
    // 8192 + 4096 = 12288.
    mapped_ = (size + page - 1) / page * page + page;
    void* pages =
        mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) std::abort();
    pages_ = static_cast<uint8_t*>(pages);
    if (mprotect(pages_ + mapped_ - page, page, PROT_NONE) != 0) std::abort();
    // The block sits flush against the guard page, here at offset 3192, so its start is only as
    // aligned as the size allows. A size of 0 points straight at the guard.
    data_ = pages_ + mapped_ - page - size;
  }
  // Taking `pages_` leaves the other object nothing to unmap. Its size and data pointer stay
  // behind and must not be used.
  GuardedBytes(GuardedBytes&& other) noexcept
      : size_(other.size_),
        mapped_(std::exchange(other.mapped_, 0)),
        pages_(std::exchange(other.pages_, nullptr)),
        data_(other.data_) {}
  GuardedBytes& operator=(GuardedBytes&&) = delete;
  ~GuardedBytes() {
    if (pages_) munmap(pages_, mapped_);
  }

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<uint8_t> bytes() const { return {data_, size_}; }

 private:
  size_t size_;
  size_t mapped_;
  uint8_t* pages_;
  uint8_t* data_;
};

}  // namespace zev::test
