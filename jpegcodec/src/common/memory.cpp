#include "jpegcodec/src/common/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace zev::jpeg {
namespace {

constexpr int kAlignment = 16;

/// What is stored before each block: how far it lies from the raw block.
using Distance = int64_t;

Distance distanceToAligned(const void* raw) {
  return kAlignment - static_cast<Distance>(reinterpret_cast<uintptr_t>(raw) % kAlignment);
}

void** findSlot(JpgMemSlotTable* slots, const void* raw) {
  if (!slots) return nullptr;
  void** const slot = std::find(std::begin(slots->blocks), std::end(slots->blocks), raw);
  return slot == std::end(slots->blocks) ? nullptr : slot;
}

void* takeFromHook(uint32_t size, JpgAllocFunc hook, JpgMemSlotTable* slots, void* userData) {
  void** const slot = hook ? findSlot(slots, nullptr) : nullptr;
  if (!slot) return nullptr;
  *slot = hook(size, userData);
  // A misaligned block has no room for the distance. It waits in its slot for closeSlots().
  return distanceToAligned(*slot) >= Distance{sizeof(Distance)} ? *slot : nullptr;
}

bool isSizeValid(int64_t size) { return size >= 0 && size <= INT32_MAX - kAlignment; }

/// Puts the distance to the raw block in front of the aligned bytes that it holds.
void* alignedIn(void* raw) {
  if (!raw) return nullptr;
  const Distance distance = distanceToAligned(raw);
  uint8_t* const block = static_cast<uint8_t*>(raw) + distance;
  std::memcpy(block - sizeof distance, &distance, sizeof distance);
  return block;
}

/// What stands before the bytes of a memory copy. Its size keeps the bytes aligned.
struct alignas(kAlignment) CopyHead {
  int32_t capacity;
};

CopyHead* headOf(const uint8_t* copy) {
  return reinterpret_cast<CopyHead*>(const_cast<uint8_t*>(copy)) - 1;
}

}  // namespace

FreshBlock allocateFresh(const JpgHooks& hooks, int64_t size) {
  if (!isSizeValid(size)) return {nullptr, false};
  const auto request = static_cast<uint32_t>(size + kAlignment);
  if (void* const raw = takeFromHook(request, hooks.allocate, hooks.slots, hooks.userData)) {
    return {alignedIn(raw), false};
  }
  // The heap clears a large block by mapping fresh pages.
  void* const raw = std::calloc(request, 1);
  return {alignedIn(raw), raw != nullptr};
}

uint8_t* allocateCopy(int32_t capacity) {
  auto* const head = reinterpret_cast<CopyHead*>(
      allocate<uint8_t>({}, int64_t{sizeof(CopyHead)} + std::max(capacity, 0)));
  if (!head) return nullptr;
  head->capacity = std::max(capacity, 0);
  return reinterpret_cast<uint8_t*>(head + 1);
}

int32_t copyCapacity(const uint8_t* copy) { return copy ? headOf(copy)->capacity : 0; }

void releaseCopy(uint8_t* copy) {
  if (copy) release({}, headOf(copy));
}

bool openSlots(JpgHooks& hooks) {
  hooks.slots = hooks.allocate ? allocateZeroed<JpgMemSlotTable>({}) : nullptr;
  return hooks.slots || !hooks.allocate;
}

void closeSlots(const JpgHooks& hooks) {
  if (!hooks.slots) return;
  for (void* const unused : hooks.slots->blocks) {
    if (unused && hooks.release) hooks.release(unused, hooks.userData);
  }
  release({}, hooks.slots);
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

void* JpgMemAlloc(int32_t size, JpgAllocFunc allocate, JpgMemSlotTable* slots, void* userData) {
  if (!isSizeValid(size)) return nullptr;
  const uint32_t request = size + kAlignment;
  void* const raw = takeFromHook(request, allocate, slots, userData);
  return alignedIn(raw ? raw : std::malloc(request));
}

void JpgMemFree(void* block, JpgFreeFunc release, JpgMemSlotTable* slots, void* userData) {
  if (!block) return;
  Distance distance;
  std::memcpy(&distance, static_cast<uint8_t*>(block) - sizeof distance, sizeof distance);
  void* const raw = static_cast<uint8_t*>(block) - distance;

  if (void** const slot = release ? findSlot(slots, raw) : nullptr) {
    *slot = nullptr;
    release(raw, userData);
  } else {
    std::free(raw);
  }
}

void* JpgMemSet(void* block, int32_t value, int32_t count) {
  return count > 0 ? std::memset(block, value, count) : block;
}

void* JpgMemCopy(void* target, const void* source, int32_t count) {
  return count > 0 ? std::memcpy(target, source, count) : target;
}
