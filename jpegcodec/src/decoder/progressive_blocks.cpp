// The four block decoders of progressive scans: ITU-T T.81 G.1.2.

#include <algorithm>
#include <bit>
#include <cstring>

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

/// A set of zigzag indices.
using Positions = uint64_t;

bool startsEobRun(int symbol) { return (symbol & 15) == 0 && symbol != kSixteenZeros; }

/// Reads the length of the run that a symbol starts, the current block included.
[[gnu::always_inline]] inline bool readEobRun(Bits& bits, int symbol, int32_t& eobRun) {
  const int size = symbol >> 4;
  if (!bits.has(size)) return false;
  eobRun = (1 << size) + bits.take(size);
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

/// Adds one bit of precision to a block's band.
class Refinement {
 public:
  Refinement(Band band, int16_t* block) : band_(band), block_(block) {
    for (int k = band.end; k >= band.start; --k) {
      nonZero_ = 2 * nonZero_ + (block[jpg_natural_order[k]] != 0 ? 1 : 0);
    }
    nonZero_ <<= band.start;
    zeros_ = ~nonZero_ & (kAll << band.start) & (kAll >> (kLastCoefficient - band.end));
  }

  [[gnu::always_inline]] Outcome decode(Bits& bits, const JpgHufLookup& table, int32_t& eobRun) {
    while (eobRun == 0) {
      const int symbol = bits.symbol(table);
      if (symbol == Bits::kNoSymbol) return Outcome::kMarker;
      if (startsEobRun(symbol)) {
        if (!readEobRun(bits, symbol, eobRun)) return Outcome::kMarker;
        break;
      }
      const int size = symbol & 15;
      if (size > 1) return Outcome::kCorrupt;
      if (!bits.has(size)) return Outcome::kMarker;
      const int value = bits.takeValue(size) * band_.unit;

      // The run counts only the coefficients that are still zero.
      for (int run = symbol >> 4; run > 0; --run) zeros_ &= zeros_ - 1;
      const int k = zeros_ ? std::countr_zero(zeros_) : band_.end + 1;
      if (!correct(bits, zeros_ ^ (zeros_ - 1))) return Outcome::kMarker;
      if (value != 0) block_[jpg_natural_order[k]] = static_cast<int16_t>(value);
      if (k >= band_.end) return Outcome::kDone;
      zeros_ &= zeros_ - 1;
    }
    if (!correct(bits, kAll)) return Outcome::kMarker;
    --eobRun;
    return Outcome::kDone;
  }

 private:
  static constexpr Positions kAll = ~Positions{0};

  /// Reads a bit for each non-zero coefficient that is passed. False at a marker.
  [[gnu::always_inline]] bool correct(Bits& bits, Positions passed) {
    for (Positions left = nonZero_ & passed; left != 0; left &= left - 1) {
      if (!bits.has(1)) bits.refill();
      if (!bits.has(1)) return false;
      int16_t& value = block_[jpg_natural_order[std::countr_zero(left)]];
      const int growth = -bits.take(1) & band_.unit & ~value;
      value = static_cast<int16_t>(value + (value < 0 ? -growth : growth));
    }
    nonZero_ &= ~passed;
    return true;
  }

  Band band_;
  int16_t* block_;
  Positions nonZero_ = 0;  ///< Both hold only what has not been passed yet.
  Positions zeros_;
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
  Bits bits(*reader);
  const JpgHufLookup& table = *reader->acTables[component->acId];
  return bits.finish(Refinement(band, block).decode(bits, table, reader->eobRun));
}
