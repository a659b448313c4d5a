// Heap memory of the utilities and the engines. Nothing here throws: a failure is a null block.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace zev {

/// An uncleared block for free(), or null. A large one asks for huge pages, because faulting in a
/// fresh frame page by page costs more than processing it. Untouched pages cost nothing.
void* allocateBytes(size_t count, size_t elementSize = 1);

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

template <typename T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

/// `count` uncleared elements, or a null buffer.
template <typename T>
Buffer<T> allocate(size_t count) {
  static_assert(std::is_trivially_copyable_v<T>);
  return Buffer<T>(static_cast<T*>(allocateBytes(count, sizeof(T))));
}

}  // namespace zev
