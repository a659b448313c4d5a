#include "jpegcodec/src/encoder/entropy_kernels.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/encoder/geometry.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpegcodec/src/encoder/entropy_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr int kMaxDcSize = 11;
constexpr int kMaxAcSize = 10;

/// Bits of output, above a byte that counts them.
using Word = uint32_t;
constexpr int kMaxWordBits = 24;
constexpr int kMaxBlockWords = 2 * kBlockSize;
constexpr int kMaxWordBytes = 2 * kMaxWordBits / 8;  // With every byte stuffed.

/// The AC values from -32 to 31, which CommonWords covers.
constexpr int kCommonValues = 64;

HWY_INLINE int sizeOf(int value) { return 31 - __builtin_clz(2 * std::abs(value) + 1); }

/// A code, then the low `size` bits of a value, or of one less if that is negative.
HWY_INLINE Word wordOf(JpgHuffCode code, int value, int size) {
  const uint32_t amplitude = (value + (value >> 31)) & ((1U << size) - 1);
  return (uint32_t{code.code} << size | amplitude) << 8 | (code.length + size);
}

/// Turns a set of one column's coefficients, a bit per row, into bits at their zigzag positions.
constexpr auto kZigzagBits = [] {
  std::array<std::array<uint64_t, 256>, 8> table = {};
  int k = 0;
  for (int diagonal = 0; diagonal < 15; ++diagonal) {
    for (int i = std::max(diagonal - 7, 0); i <= std::min(diagonal, 7); ++i, ++k) {
      const int row = diagonal % 2 ? i : diagonal - i;
      for (uint64_t rows = 0; rows < 256; ++rows) {
        table[diagonal - row][rows] |= (rows >> row & 1) << k;
      }
    }
  }
  return table;
}();

/// Bit k tells whether the coefficient at zigzag position k is not zero.
HWY_INLINE uint64_t findNonZeros(const int16_t* block) {
  const hn::Full128<int16_t> d;
  auto rows = Zero(d);
  for (int y = 0; y < 8; ++y) {
    rows = Or(rows, IfThenZeroElse(LoadU(d, block + 8 * y) == Zero(d), Set(d, 1 << y)));
  }
  const uint64_t columns =
      GetLane(BitCast(hn::Full64<uint64_t>(), DemoteTo(hn::Full64<uint8_t>(), rows)));
  uint64_t bits = 0;
  for (int x = 0; x < 8; ++x) bits |= kZigzagBits[x][columns >> 8 * x & 0xFF];
  return bits;
}

// The add functions append words at `words` and return the new end, or null for a coefficient
// that is too large or has no code.

HWY_INLINE Word* addCode(Word* words, JpgHuffCode code) {
  *words = wordOf(code, 0, 0);
  return code.length != 0 ? words + 1 : nullptr;
}

/// `codes` are those of one run length, by size.
HWY_INLINE Word* addValue(Word* words, const JpgHuffCode* codes, int maxSize, int value) {
  const int size = sizeOf(value);
  if (HWY_UNLIKELY(size > maxSize || codes[size].length == 0)) return nullptr;
  const JpgHuffCode code = codes[size];
  if (HWY_LIKELY(code.length + size <= kMaxWordBits)) {
    *words = wordOf(code, value, size);
    return words + 1;
  }
  words[0] = wordOf(code, 0, 0);
  words[1] = wordOf({}, value, size);
  return words + 2;
}

HWY_INLINE Word* addRareAc(Word* words, const JpgHuffCode* codes, size_t run, int value) {
  for (; run >= 16 && words; run -= 16) words = addCode(words, codes[kSixteenZeros]);
  return words ? addValue(words, codes + 16 * run, kMaxAcSize, value) : nullptr;
}

template <bool kHasCommonWords>
HWY_INLINE Word* addBlock(Word* words, const JpgHufWriter& writer, const CommonWords* common,
                          const int16_t* block, uint64_t nonZeros, JpgEncCompInfo& component) {
  const int difference = block[0] - component.predictor;
  component.predictor = block[0];
  words = addValue(words, writer.dcCodes[component.dcId], kMaxDcSize, difference);
  if (HWY_UNLIKELY(!words)) return nullptr;

  const JpgHuffCode* codes = writer.acCodes[component.acId];
  size_t last = 0;
  for (nonZeros >>= 1; nonZeros != 0; nonZeros &= nonZeros - 1) {
    const size_t before = __builtin_ctzll(nonZeros), run = before - last;
    last = before + 1;
    const int value = block[jpg_natural_order[last]];
    if constexpr (kHasCommonWords) {
      const auto& commonWords = (*common)[component.acId];
      const size_t slot = ptrdiff_t{value} + kCommonValues / 2;
      if (HWY_LIKELY(run < 16 && slot < kCommonValues && commonWords[slot][run] != 0)) {
        *words++ = commonWords[slot][run];
        continue;
      }
    }
    if (words = addRareAc(words, codes, run, value); !words) return nullptr;
  }
  component.lastIndex = static_cast<int32_t>(last);
  return last == kLastCoefficient ? words : addCode(words, codes[kEndOfBlock]);
}

/// Puts a zero behind each 0xFF before `cursor`, moves the open byte along, and returns its place.
HWY_INLINE uint8_t* stuff(uint8_t* bytes, uint8_t* cursor) {
  while ((bytes = static_cast<uint8_t*>(std::memchr(bytes, 0xFF, cursor - bytes)))) {
    std::memmove(bytes + 2, bytes + 1, cursor++ - bytes);
    bytes[1] = 0;
    bytes += 2;
  }
  return cursor;
}

/// Appends words to the writer's buffer, two at a time. Up to 8 bytes past them are overwritten.
HWY_INLINE void pack(JpgHufWriter& writer, const Word* words, Word* end) {
  const Word following = std::exchange(*end, 0);  // An empty word completes the last pair.
  uint8_t* cursor = writer.cursor;
  uint32_t count = writer.pendingBits;
  uint64_t bits = *cursor >> (8 - count);
  for (; words < end; words += 2) {
    const Word first = words[0], second = words[1];
    const uint32_t length = (first + second) & 63;
    bits = bits << length | (uint64_t{first >> 8} << (second & 63) | second >> 8);
    count += length;
    const uint64_t bigEndian = __builtin_bswap64(bits << (-count & 63));
    std::memcpy(cursor, &bigEndian, sizeof bigEndian);
    cursor += count >> 3;
    count &= 7;
  }
  *end = following;
  cursor = stuff(writer.cursor, cursor);
  writer.bytesFree -= static_cast<int32_t>(cursor - writer.cursor);
  writer.cursor = cursor;
  writer.pendingBits = static_cast<int32_t>(count);
}

// Three short loops in turn measured faster than one that does it all.
template <bool kHasCommonWords>
int encodeBlocksWith(JpgHufWriter& writer, const CommonWords* common, const int16_t* blocks,
                     JpgEncCompInfo* const* components, int count) {
  uint64_t nonZeros[kMaxMcuBlocks];
  for (int i = 0; i < count; ++i) nonZeros[i] = findNonZeros(blocks + kBlockSize * i);

  Word words[kMaxMcuBlocks * kMaxBlockWords + 1];
  Word* starts[kMaxMcuBlocks + 1];
  starts[0] = words;
  int good = 0;
  for (Word* end = words; good < count; starts[++good] = end) {
    end = addBlock<kHasCommonWords>(end, writer, common, blocks + kBlockSize * good, nonZeros[good],
                                    *components[good]);
    if (!end) break;
  }
  *starts[good] = 0;  // pack() reads one word ahead.

  // The buffer goes to the stream right after the block that fills it.
  if ((starts[good] - words) * kMaxWordBytes < writer.bytesFree) {
    pack(writer, words, starts[good]);
  } else {
    for (int i = 0; i < good; ++i) {
      pack(writer, starts[i], starts[i + 1]);
      if (writer.bytesFree > 0) continue;
      if (const int result = JpgHufFlush(&writer)) return result;
    }
  }
  return good == count ? JPG_OK : JPG_ERR_OVERFLOW;
}

int encodeBlocks(JpgHufWriter& writer, const CommonWords* common, const int16_t* blocks,
                 JpgEncCompInfo* const* components, int count) {
  return common ? encodeBlocksWith<true>(writer, common, blocks, components, count)
                : encodeBlocksWith<false>(writer, common, blocks, components, count);
}

void deriveCommonWords(uint32_t (&words)[64][16], const JpgHuffCode* codes) {
  for (int slot = 0; slot < kCommonValues; ++slot) {
    const int value = slot - kCommonValues / 2, size = sizeOf(value);
    for (int run = 0; run < 16; ++run) {
      const JpgHuffCode code = codes[16 * run + size];
      words[slot][run] = code.length != 0 ? wordOf(code, value, size) : 0;
    }
  }
}

}  // namespace
}  // namespace zev::jpeg::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::jpeg {

HWY_EXPORT(encodeBlocks);
int encodeBlocks(JpgHufWriter& writer, const CommonWords* common, const int16_t* blocks,
                 JpgEncCompInfo* const* components, int count) {
  return HWY_DYNAMIC_DISPATCH(encodeBlocks)(writer, common, blocks, components, count);
}

HWY_EXPORT(deriveCommonWords);
void deriveCommonWords(uint32_t (&words)[64][16], const JpgHuffCode* codes) {
  HWY_DYNAMIC_DISPATCH(deriveCommonWords)(words, codes);
}

}  // namespace zev::jpeg
#endif
