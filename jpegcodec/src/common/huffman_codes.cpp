/*
 * Numbers the symbols in table order, giving those of one length consecutive codes and doubling
 * the code at each longer length.
 */
#include "jpegcodec/src/common/huffman_codes.h"

namespace zev::jpeg {

std::optional<int> assignCodes(const JpgHuffTable& table, uint8_t* lengths, uint16_t* codes) {
  int count = 0;
  int code = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length, code *= 2) {
    const int end = count + table.counts[length];
    if (end > kMaxSymbols) return std::nullopt;
    for (; count < end; ++count) {
      lengths[count] = length;
      codes[count] = code++;
    }
    // One code of length 1 passes, two fail.
    if (code >= 1 << length) return std::nullopt;  // The code of all ones is reserved too.
  }
  return count;
}

}  // namespace zev::jpeg
