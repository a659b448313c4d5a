// Tables that decode up to two AC coefficients of a baseline scan, values and all, in one look-up.
#pragma once

#include <array>
#include <cstdint>

#include "jpegcodec/src/common/blocks.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

inline constexpr int kShortcutBits = 11;

/// What the next kShortcutBits bits hold. Positions count from the next zigzag index.
struct Shortcut {
  /// In place of a position. Both lie beyond any block, so one comparison finds them.
  static constexpr uint8_t kNone = kBlockSize, kEnd = kBlockSize + 1;

  uint8_t length = 0;
  uint8_t lastPosition = kNone;
  int8_t lastValue = 0;
  int8_t first = 0;  ///< value << 4 | position. Without a pair it is a harmless zero.

  int firstPosition() const { return first & 15; }
  int firstValue() const { return first >> 4; }
};

using ShortcutTable = std::array<Shortcut, 1 << kShortcutBits>;

void buildShortcuts(const JpgHufLookup& table, ShortcutTable& shortcuts);

}  // namespace zev::jpeg

/// A baseline decoder's shortcuts by AC table id. Each is built when it is first needed.
struct JpgDecShortcuts {
  const zev::jpeg::ShortcutTable& of(int id, const JpgHufLookup& table) {
    if (sources[id] != &table) [[unlikely]] {
      zev::jpeg::buildShortcuts(table, tables[id]);
      sources[id] = &table;
    }
    return tables[id];
  }

  /// A redefined table has a new address, since the old one lives as long as the decoder.
  std::array<const JpgHufLookup*, zev::jpeg::kTableCount> sources;
  std::array<zev::jpeg::ShortcutTable, zev::jpeg::kTableCount> tables;
};
