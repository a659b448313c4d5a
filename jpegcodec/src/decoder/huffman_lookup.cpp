#include "jpegcodec/src/decoder/huffman_lookup.h"

#include <algorithm>
#include <iterator>

#include "jpegcodec/src/common/blocks.h"
#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/common/memory.h"

namespace zev::jpeg {
namespace {

uint16_t entryOf(int value, int count) { return value << kEntryValueShift | count; }

/// Gives a symbol every entry that begins with its code, in a level indexed by `levelBits` bits.
void spread(uint16_t* level, int levelBits, int code, int length, int symbol) {
  const int spare = levelBits - length;
  std::fill_n(level + (code << spare), 1 << spare, entryOf(symbol, length));
}

/// Fills a table of zeros. False when the sub-tables do not fit.
bool fillLookup(JpgHufLookup& lookup, const uint8_t* symbols, const uint8_t* lengths,
                const uint16_t* codes, int count) {
  // Codes come by rising length, so each prefix is left with the extra bits of its longest.
  for (int i = 0; i < count; ++i) {
    const int extra = lengths[i] - kFirstLevelBits;
    if (extra > 0) {
      lookup.entries[codes[i] >> extra] = extra;
    } else {
      spread(lookup.entries, kFirstLevelBits, codes[i], lengths[i], symbols[i]);
    }
  }
  int nextFree = 1 << kFirstLevelBits;
  for (int i = 0; i < count; ++i) {
    const int extra = lengths[i] - kFirstLevelBits;
    if (extra <= 0) continue;
    uint16_t& prefix = lookup.entries[codes[i] >> extra];
    const int levelBits = prefix & kEntryCountMask;
    if (prefix < kFirstPrefixEntry) {
      prefix = entryOf(nextFree, levelBits);
      nextFree += 1 << levelBits;
    }
    const int offset = prefix >> kEntryValueShift, code = codes[i] & ((1 << extra) - 1);
    if (offset + (1 << levelBits) > std::ssize(lookup.entries)) return false;
    spread(lookup.entries + offset, levelBits, code, extra, symbols[i]);
  }
  return true;
}

/// A table of zeros that the decoder's list owns, or null.
JpgHufLookup* appendLookup(JpgDecContext& decoder) {
  auto* const node = allocateZeroed<JpgHufLookupNode>(decoder.hooks);
  if (!node) return nullptr;
  (decoder.lastLookup ? decoder.lastLookup->next : decoder.lookups) = node;
  decoder.lastLookup = node;
  return node->table = allocateZeroed<JpgHufLookup>(decoder.hooks);
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

const int32_t jpg_extend_tbl[16] = {0,    -1,   -3,    -7,    -15,   -31,   -63,    -127,
                                    -255, -511, -1023, -2047, -4095, -8191, -16383, -32767};

int JpgDecSetHuffTable(JpgDecContext* decoder, int32_t id, int32_t tableClass) {
  if (id < 0 || id >= kTableCount) return JPG_ERR_PARAM;
  const bool isDc = tableClass == kDcClass;
  const JpgHuffTable& table = *(isDc ? decoder->dcTables : decoder->acTables)[id];
  const JpgHufLookup*& inUse = (isDc ? decoder->reader->dcTables : decoder->reader->acTables)[id];
  inUse = nullptr;

  JpgHufLookup* const lookup = appendLookup(*decoder);
  if (!lookup) return JPG_ERR_NOMEM;
  const std::optional<int> count = assignCodes(table, decoder->codeLengths, decoder->codes);
  if (!count || !fillLookup(*lookup, table.values, decoder->codeLengths, decoder->codes, *count)) {
    return JPG_ERR_PARAM;
  }
  inUse = lookup;
  return JPG_OK;
}
