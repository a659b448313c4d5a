// Entropy-coded data as bits in a register.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "jpegcodec/src/decoder/huffman_lookup.h"
#include "jpegcodec/src/decoder/reader.h"

namespace zev::jpeg {

/// How the decoding of a block ended.
enum class Outcome { kDone, kMarker, kCorrupt };

/// Borrows a reader without a pending marker, whose record is stale until finish().
///
/// It reads ahead of the decoder, but a marker counts as met only when bits beyond it are needed.
/// The marker's FF still serves as data, so that the last code of a scan can be looked up.
/// The rare paths take and return copies, which lets the members stay in registers.
class Bits {
 public:
  /// What refill() provides, unless a marker comes first.
  static constexpr int kFull = 56;

  /// What symbol() gives for bits beyond a marker.
  static constexpr int kNoSymbol = -1;

  /// The bits of a marker's FF, which are held after all the data before it.
  static constexpr int kPrefixBits = 8;

  [[gnu::always_inline]] explicit Bits(JpgHufReader& reader)
      : next_(reader.cursor), end_(dataEnd(reader)), unstuffedFrom_(next_), reader_(&reader) {
    const int bitsRead = 8 - reader.bitsLeft;
    refill();
    skip(bitsRead);
  }

  [[gnu::always_inline]] void refill() {
    uint64_t bytes = 0;
    const bool inBuffer = end_ - next_ >= ptrdiff_t{sizeof bytes};
    if (inBuffer) std::memcpy(&bytes, next_, sizeof bytes);
    if (!inBuffer || count_ + bitsThroughPrefix(bytes) < 64) [[unlikely]] {
      *this = refilledByteByByte(*this);
      return;
    }
    // This also brings in part of the byte that no longer fits, which the next refill repeats.
    word_ |= __builtin_bswap64(bytes) >> count_;
    next_ += (63 - count_) >> 3;
    count_ |= kFull;
  }

  bool has(int count) const { return count_ >= count; }

  /// The next 1 to 32 bits.
  uint32_t peek(int count) const { return static_cast<uint32_t>(word_ >> (64 - count)); }

  void skip(int count) {
    word_ <<= count;
    count_ -= count;
  }

  /// The next bits, which has() has confirmed, as a number or as a coefficient.
  uint64_t take(int count) {
    const uint64_t field = word_ >> 1 >> (63 - count);
    skip(count);
    return field;
  }
  int takeValue(int size) {
    const int value = extendedValue(word_, size);
    skip(size);
    return value;
  }

  /// Decodes a symbol, after a refill that also covers the bits that belong to it.
  ///
  /// Bits that begin no code give symbol 0 and take none of them. That holds for data, but not for
  /// the ones of a marker's FF: there they stand for the marker, or the blocks after a cut or a
  /// stray marker would take no bits from it and never meet it.
  [[gnu::always_inline]] int symbol(const JpgHufLookup& table) {
    refill();
    const Code code = lookUp(table, word_);
    const int needed = code.length == 0 ? code.examined + kPrefixBits : code.examined;
    if (!has(needed)) [[unlikely]] {
      return kNoSymbol;
    }
    skip(code.length);
    return code.symbol;
  }

  /// Brings the reader's record up to date.
  /// @return 0, or JPG_ERR_STREAM when the data is corrupt or exhausted.
  [[gnu::always_inline]] int finish(Outcome outcome) const {
    JpgHufReader& reader = *reader_;
    if (outcome == Outcome::kMarker) [[unlikely]] {
      meetMarker(reader, next_);
      return JPG_OK;
    }
    giveBack();
    refillIfSpent(reader);
    return outcome == Outcome::kCorrupt || reader.remaining < 0 ? JPG_ERR_STREAM : JPG_OK;
  }

 private:
  /// The bits up to the end of the first FF in little-endian bytes, or all 64.
  static int bitsThroughPrefix(uint64_t bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    const uint64_t prefixes = (~bytes - kOnes) & bytes & (kOnes << 7);
    return std::countr_zero(prefixes | uint64_t{1} << 63) + 1;
  }

  /// Puts the reader's cursor on the first bit that has not been used.
  [[gnu::always_inline]] void giveBack() const {
    const int bytesHeld = (count_ + 7) >> 3;
    if (next_ - unstuffedFrom_ < bytesHeld || next_ >= end_) [[unlikely]] {
      return giveBackByteByByte(*this);
    }
    moveCursor(*reader_, next_ - bytesHeld - reader_->cursor);
    reader_->bitsLeft = ((count_ + 7) & 7) + 1;
  }

  static Bits refilledByteByByte(Bits bits);
  static void giveBackByteByByte(Bits bits);
  void appendByte();

  uint64_t word_ = 0;  ///< Left-aligned.
  int count_ = 0;
  const uint8_t* next_;
  const uint8_t* end_;
  const uint8_t* unstuffedFrom_;  ///< From here to next_, each byte of the stream was one of data.
  JpgHufReader* reader_;
  int padding_ = 0;        ///< Zero bytes supplied after data that ended without a marker.
  bool atMarker_ = false;  ///< next_ is a marker's code.
};

/// Decodes a DC difference into the component's predictor.
[[gnu::always_inline]] inline Outcome decodeDc(Bits& bits, const JpgHufLookup& table,
                                               JpgCompInfo& component) {
  constexpr int kLargestCategory = 15;
  const int size = bits.symbol(table);
  if (size > kLargestCategory) return Outcome::kCorrupt;
  if (size == Bits::kNoSymbol || !bits.has(size)) return Outcome::kMarker;
  component.predictor = static_cast<int16_t>(component.predictor + bits.takeValue(size));
  return Outcome::kDone;
}

}  // namespace zev::jpeg
