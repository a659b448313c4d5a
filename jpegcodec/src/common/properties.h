// Numbered properties, which each side of the codec lists in a table.
#pragma once

#include <cstdint>
#include <cstring>

#include "zev/jpeg_common.h"

namespace zev::jpeg {

inline constexpr int64_t kAnySize = -1;
/// A number that the host may give as an int32_t or an int64_t. The accessor, which must be a
/// setter, receives it as an int64_t.
inline constexpr int64_t kEitherWidth = -2;

template <typename Context>
struct PropertyOf {
  int64_t id;
  int64_t size;
  int (*get)(Context& context, void* value) = nullptr;
  int (*set)(Context& context, const void* value) = nullptr;
};

/// A host's value need not be aligned.
template <typename Value>
int store(void* target, Value value) {
  std::memcpy(target, &value, sizeof value);
  return JPG_OK;
}

template <typename Value>
Value load(const void* source) {
  Value value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

/// Runs the `get` or `set` member of a property, if the table has one.
template <auto kAccessor>
int accessProperty(const auto& table, auto* context, int64_t id, auto* value, int64_t size) {
  if (!context || !value) return JPG_ERR_PARAM;
  for (const auto& property : table) {
    if (property.id != id || !(property.*kAccessor)) continue;
    if (property.size == kEitherWidth) {
      constexpr int64_t kNarrow = sizeof(int32_t), kWide = sizeof(int64_t);
      if (size != kNarrow && size != kWide) return JPG_ERR_PARAM;
      int64_t number = size == kNarrow ? load<int32_t>(value) : load<int64_t>(value);
      return (property.*kAccessor)(*context, &number);
    }
    if (property.size != kAnySize && property.size != size) return JPG_ERR_PARAM;
    return (property.*kAccessor)(*context, value);
  }
  return JPG_OK;
}

}  // namespace zev::jpeg
