// Numbered properties, which each side of the codec lists in a table.
#pragma once

#include <cstdint>
#include <cstring>

#include "zev/jpeg_common.h"

namespace zev::jpeg {

inline constexpr int64_t kAnySize = -1;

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
    if (property.size != kAnySize && property.size != size) return JPG_ERR_PARAM;
    return (property.*kAccessor)(*context, value);
  }
  return JPG_OK;
}

}  // namespace zev::jpeg
