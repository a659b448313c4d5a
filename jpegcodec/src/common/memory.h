// A handle's memory: typed blocks through its hooks, and the life of its context.
#pragma once

#include <cstdint>

#include "zev/jpeg_core.h"

namespace zev::jpeg {

/// Uncleared room for `count` objects, or null.
template <typename T>
T* allocate(const JpgHooks& hooks, int64_t count = 1) {
  if (count < 0 || count > INT32_MAX / int64_t{sizeof(T)}) return nullptr;
  const auto size = static_cast<int32_t>(count * sizeof(T));
  return static_cast<T*>(JpgMemAlloc(size, hooks.allocate, hooks.slots, hooks.userData));
}

template <typename T>
T* allocateZeroed(const JpgHooks& hooks, int64_t count = 1) {
  T* const block = allocate<T>(hooks, count);
  if (block) JpgMemSet(block, 0, static_cast<int32_t>(count * sizeof(T)));
  return block;
}

/// A block that nothing has touched yet, and whether it reads as zeros.
struct FreshBlock {
  void* block;
  bool cleared;
};

/// Room for `size` bytes, or a null block. The heap's comes zero-filled, in pages that stay
/// untouched until written, so a large block that stays mostly unwritten costs little. A memory
/// hook's comes as the hook gave it: clearing it would touch every page.
FreshBlock allocateFresh(const JpgHooks& hooks, int64_t size);

inline void release(const JpgHooks& hooks, void* block) {
  JpgMemFree(block, hooks.release, hooks.slots, hooks.userData);
}

/// A writer's memory copy: room for `capacity` bytes from the heap, or null. The block keeps its
/// capacity in front of the bytes, so that a writer's record needs no field for it.
uint8_t* allocateCopy(int32_t capacity);
int32_t copyCapacity(const uint8_t* copy);
void releaseCopy(uint8_t* copy);

/// Gives hooks that allocate their slot table. False without memory.
bool openSlots(JpgHooks& hooks);
void closeSlots(const JpgHooks& hooks);

/// A zero-filled context whose `hooks` member holds `hooks` and their slot table, or null.
template <typename Context>
Context* createContext(JpgHooks hooks) {
  if (!openSlots(hooks)) return nullptr;
  auto* const context = allocateZeroed<Context>(hooks);
  if (context) {
    context->hooks = hooks;
  } else {
    closeSlots(hooks);
  }
  return context;
}

/// Releases a context of createContext(), after all of its other blocks.
template <typename Context>
void destroyContext(Context* context) {
  const JpgHooks hooks = context->hooks;
  release(hooks, context);
  closeSlots(hooks);
}

}  // namespace zev::jpeg
