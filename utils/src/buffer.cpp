/*
 * Takes small blocks from malloc() and those of 2 MiB or more from posix_memalign(), aligned so
 * that huge pages can back them.
 */
#include "utils/src/buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace zev {
namespace {

constexpr size_t kHugePageSize = size_t{2} << 20;

}  // namespace

void* allocateBytes(size_t count, size_t elementSize) {
  size_t size = 0;
  if (__builtin_mul_overflow(count, elementSize, &size) || size > PTRDIFF_MAX) return nullptr;
  // At least one byte, because malloc(0) may return null, which would read as a failure.
  if (size < kHugePageSize) return std::malloc(std::max<size_t>(size, 1));

  void* block = nullptr;
  if (posix_memalign(&block, kHugePageSize, size) != 0) return nullptr;
  // Covers whole huge pages only: 4 MiB of a 5 MiB block.
  madvise(block, size - size % kHugePageSize, MADV_HUGEPAGE);  // Only a hint; it may be refused.
  return block;
}

}  // namespace zev
