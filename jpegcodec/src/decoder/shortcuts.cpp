#include "jpegcodec/src/decoder/shortcuts.h"

#include <optional>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/decoder/huffman_lookup.h"

namespace zev::jpeg {
namespace {

/// The largest sizes whose values fit a shortcut's two fields.
constexpr int kLargestFirstSize = 3;
constexpr int kLargestLastSize = 7;

struct Coefficient {
  int run, size, value;
  int end;  ///< The bits of the pattern used up to here.
};

/// The coefficient that begins `start` bits into a left-aligned pattern, if a shortcut can hold it.
std::optional<Coefficient> coefficientAt(const JpgHufLookup& table, uint64_t pattern, int start) {
  const Code code = lookUp(table, pattern << start);
  const int size = code.symbol & 15, end = start + code.length + size;
  if (size == 0 || size > kLargestLastSize || end > kShortcutBits) return std::nullopt;
  return Coefficient{code.symbol >> 4, size, extendedValue(pattern << (end - size), size), end};
}

Shortcut shortcutOf(int length, int lastPosition, int lastValue = 0, int first = 0) {
  return {static_cast<uint8_t>(length), static_cast<uint8_t>(lastPosition),
          static_cast<int8_t>(lastValue), static_cast<int8_t>(first)};
}

Shortcut shortcutFor(const JpgHufLookup& table, uint64_t pattern) {
  const auto first = coefficientAt(table, pattern, 0);
  if (!first) {
    const Code code = lookUp(table, pattern);
    const bool ends = code.symbol == kEndOfBlock && code.examined <= kShortcutBits;
    return ends ? shortcutOf(code.length, Shortcut::kEnd) : Shortcut{};
  }
  const auto second = coefficientAt(table, pattern, first->end);
  if (!second || first->size > kLargestFirstSize) {
    return shortcutOf(first->end, first->run, first->value);
  }
  return shortcutOf(second->end, first->run + 1 + second->run, second->value,
                    first->value * 16 + first->run);
}

}  // namespace

void buildShortcuts(const JpgHufLookup& table, ShortcutTable& shortcuts) {
  for (uint64_t pattern = 0; pattern < shortcuts.size(); ++pattern) {
    shortcuts[pattern] = shortcutFor(table, pattern << (64 - kShortcutBits));
  }
}

}  // namespace zev::jpeg
