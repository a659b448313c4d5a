// The four block decoders of progressive scans: ITU-T T.81 G.1.2.

#include <algorithm>
#include <cstring>
#include <utility>

#include "jpegcodec/src/common/blocks.h"
#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/decoder/bits.h"

namespace zev::jpeg {
namespace {

/// What an AC scan codes of each block.
struct Band {
  explicit Band(const JpgHufReader& reader)
      : start(reader.spectralStart),
        end(std::min(reader.storeLimit, kLastCoefficient)),
        unit(1 << reader.approxLow) {}

  int start, end;  ///< Zigzag indices, both included.
  int unit;        ///< The value of the scan's lowest bit.
};

bool startsEobRun(int symbol) { return (symbol & 15) == 0 && symbol != kSixteenZeros; }

/// Reads the length of the run that a symbol starts, the current block included.
[[gnu::always_inline]] inline bool readEobRun(Bits& bits, int symbol, int32_t& eobRun) {
  const int size = symbol >> 4;
  if (!bits.has(size)) return false;
  eobRun = (1 << size) + static_cast<int32_t>(bits.take(size));
  return true;
}

[[gnu::always_inline]] inline Outcome decodeFirstAc(Bits& bits, const JpgHufLookup& table,
                                                    Band band, int32_t& eobRun, int16_t* block) {
  for (int k = band.start; k <= band.end; ++k) {
    const int symbol = bits.symbol(table);
    const int size = symbol & 15;
    if (symbol == Bits::kNoSymbol || !bits.has(size)) return Outcome::kMarker;
    if (startsEobRun(symbol)) {
      if (!readEobRun(bits, symbol, eobRun)) return Outcome::kMarker;
      --eobRun;
      break;
    }
    k += symbol >> 4;
    if (size > 0) {
      block[jpg_natural_order[k]] = static_cast<int16_t>(bits.takeValue(size) * band.unit);
    }
  }
  return Outcome::kDone;
}

/// A band's coefficients as earlier scans left them.
struct History {
  History(Band band, const int16_t* block) {
    // Each coefficient is written to both lists, and stays in one. That takes no branch.
    const ptrdiff_t length = band.end - band.start + 1;
    ptrdiff_t found = 0;
#pragma GCC unroll 8
    for (ptrdiff_t i = 0; i < length; ++i) {
      const uint8_t position = jpg_natural_order[band.start + i];
      zeros[i - found] = i;
      nonZeros[found] = position;
      found += block[position] != 0 ? 1 : 0;
    }
    nonZeroCount = static_cast<int>(found);
    zeroCount = static_cast<int>(length - found);
    zeros[zeroCount] = length;
  }

  uint8_t zeros[kBlockSize + 1];  ///< Their distances from the band's start, then its length.
  uint8_t nonZeros[kBlockSize];   ///< Their natural positions.
  int zeroCount, nonZeroCount;
};

/// Adds one bit of precision to a band. Runs count only the zeros, and each non-zero coefficient
/// that is passed takes a correction bit. Those bits are collected and applied at the end, since
/// walking the band for every symbol would cost a mispredicted branch or two each time.
class Refinement {
 public:
  Refinement(Band band, const History& history, int16_t* block)
      : band_(band), history_(history), block_(block) {}

  [[gnu::always_inline]] Outcome decode(Bits& bits, const JpgHufLookup& table, int32_t& eobRun) {
    Outcome outcome = eobRun == 0 ? decodeSymbols(bits, table, eobRun) : Outcome::kDone;
    if (outcome == Outcome::kDone && eobRun > 0) {
      if (readCorrections(bits, history_.nonZeroCount)) {
        --eobRun;
      } else {
        outcome = Outcome::kMarker;
      }
    }
    applyCorrections();
    return outcome;
  }

 private:
  [[gnu::always_inline]] Outcome decodeSymbols(Bits& bits, const JpgHufLookup& table,
                                               int32_t& eobRun) {
    for (int zero = 0;; ++zero) {
      const int symbol = bits.symbol(table);
      if (symbol == Bits::kNoSymbol) return Outcome::kMarker;
      if (startsEobRun(symbol)) {
        return readEobRun(bits, symbol, eobRun) ? Outcome::kDone : Outcome::kMarker;
      }
      const int size = symbol & 15;
      if (size > 1) return Outcome::kCorrupt;
      if (!bits.has(size)) return Outcome::kMarker;
      const int value = bits.takeValue(size) * band_.unit;

      zero = std::min(zero + (symbol >> 4), history_.zeroCount);
      const int k = band_.start + history_.zeros[zero];
      if (!readCorrections(bits, history_.zeros[zero] - zero)) return Outcome::kMarker;
      if (k > band_.end) applyCorrections();  // A corrupt run may land on a corrected coefficient.
      if (value != 0) block_[jpg_natural_order[k]] = static_cast<int16_t>(value);
      if (k >= band_.end) return Outcome::kDone;
    }
  }

  /// Reads until the first `count` non-zero coefficients have their bits. False at a marker.
  [[gnu::always_inline]] bool readCorrections(Bits& bits, int count) {
    while (!bits.has(count - correctionCount_)) [[unlikely]] {
        bits.refill();
        if (!bits.has(1)) return false;
        corrections_ = corrections_ << 1 | bits.take(1);
        ++correctionCount_;
      }
    const int missing = count - std::exchange(correctionCount_, count);
    corrections_ = corrections_ << missing | bits.take(missing);
    return true;
  }

  [[gnu::always_inline]] void applyCorrections() {
    for (; correctionCount_ > 0; corrections_ >>= 1) {
      int16_t& value = block_[history_.nonZeros[--correctionCount_]];
      const int growth = -static_cast<int>(corrections_ & 1) & band_.unit & ~value;
      const int sign = value >> 15;
      value = static_cast<int16_t>(value + ((growth ^ sign) - sign));
    }
  }

  Band band_;
  const History& history_;
  int16_t* block_;
  uint64_t corrections_ = 0;
  int correctionCount_ = 0;
};

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecBlockDCFirst(JpgHufReader* reader, int16_t* block, JpgCompInfo* component) {
  std::memset(block, 0, kBlockSize * sizeof *block);
  if (reader->pendingMarker) return JPG_OK;
  Bits bits(*reader);
  const Outcome outcome = decodeDc(bits, *reader->dcTables[component->dcId], *component);
  if (outcome == Outcome::kDone) {
    block[0] = static_cast<int16_t>(component->predictor << reader->approxLow);
  }
  return bits.finish(outcome);
}

int JpgDecBlockDCRefine(JpgHufReader* reader, int16_t* block, JpgCompInfo* /*component*/) {
  if (reader->pendingMarker) return JPG_OK;
  Bits bits(*reader);
  if (!bits.has(1)) return bits.finish(Outcome::kMarker);
  block[0] = static_cast<int16_t>(block[0] | bits.take(1) << reader->approxLow);
  return bits.finish(Outcome::kDone);
}

int JpgDecBlockACFirst(JpgHufReader* reader, int16_t* block, JpgCompInfo* component) {
  if (reader->pendingMarker) return JPG_OK;
  if (reader->eobRun > 0) {
    --reader->eobRun;
    return JPG_OK;
  }
  Bits bits(*reader);
  const JpgHufLookup& table = *reader->acTables[component->acId];
  return bits.finish(decodeFirstAc(bits, table, Band(*reader), reader->eobRun, block));
}

int JpgDecBlockACRefine(JpgHufReader* reader, int16_t* block, JpgCompInfo* component) {
  const Band band(*reader);
  if (reader->pendingMarker || band.start > band.end) return JPG_OK;
  const History history(band, block);
  Bits bits(*reader);
  const JpgHufLookup& table = *reader->acTables[component->acId];
  return bits.finish(Refinement(band, history, block).decode(bits, table, reader->eobRun));
}
