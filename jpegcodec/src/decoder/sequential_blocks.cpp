/*
 * Turns entropy-coded bits into coefficient blocks, for a whole MCU or for a single block. Both
 * entry points do nothing while a marker is pending; otherwise they open a Bits on the reader, run
 * decodeBlock() and let finish() make the result code from the outcome. A block is its DC value
 * followed by two AC passes: one that stores coefficients and one that merely consumes the rest,
 * so that the next block begins at the right bit. The AC passes share one position and prefer
 * table shortcuts, falling back to single symbols.
 */
#include "jpegcodec/src/decoder/sequential_blocks.h"

#include <algorithm>
#include <cstring>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/decoder/bits.h"
#include "jpegcodec/src/decoder/shortcuts.h"

namespace zev::jpeg {
namespace {

/// The shortcuts that one refill pays for, with a first-level look-up to spare.
constexpr int kShortcutsPerRefill = (Bits::kFull - kFirstLevelBits) / kShortcutBits;

/// The zigzag index after an end of block, which no limit reaches.
constexpr int kEnded = 2 * kBlockSize;

/// Decodes the AC coefficients of one block, a stretch at a time.
class AcDecoder {
 public:
  AcDecoder(const JpgHufLookup& table, const Shortcut* shortcuts, int16_t* block)
      : table_(table), shortcuts_(shortcuts), block_(block) {}

  /// Decodes until a coefficient or a run of zeros reaches `limit`. False at a marker.
  template <bool kStore>
  [[gnu::always_inline]] bool decodeUpTo(Bits& bits, int limit) {
    // The position is kept between calls, so a second call with a higher limit goes on where the
    // first stopped. After an end of block it returns true at once.
    while (next_ <= limit) {
      if (shortcuts_ && takeShortcuts<kStore>(bits, limit)) continue;
      if (!takeSymbol<kStore>(bits)) return false;
    }
    return true;
  }

  int lastStored() const { return lastStored_; }

 private:
  /// False when the next symbol needs takeSymbol().
  template <bool kStore>
  [[gnu::always_inline]] bool takeShortcuts(Bits& bits, int limit) {
    bits.refill();
    // The look-ups below do not check for bits, so they need a full refill. Near the end of the
    // data takeSymbol() does the work, as it checks each size.
    if (!bits.has(Bits::kFull)) return false;
#pragma GCC unroll 4
    for (int i = 0; i < kShortcutsPerRefill; ++i) {
      const Shortcut& shortcut = shortcuts_[bits.peek(kShortcutBits)];
      const int last = next_ + shortcut.lastPosition;
      // kNone and kEnd land here too: even from index 1 they give 65 and 66, above the highest
      // limit of 63.
      if (last > limit) {
        // This test must come before the next ones: once index 63 is filled, the block has no
        // end-of-block code, and the bits ahead belong to the next block.
        if (next_ > limit) return true;
        // A pair that crosses the limit is left to takeSymbol(), since its first coefficient may
        // already end the stretch, and the second must then not be stored.
        if (shortcut.lastPosition != Shortcut::kEnd) return false;
        bits.skip(shortcut.length);
        next_ = kEnded;
        return true;
      }
      bits.skip(shortcut.length);
      if constexpr (kStore) {
        // The first value goes in before the last. Without a pair it is a zero at next_, which the
        // last value overwrites if it has no run. With next_ 1 and a pair of runs 2 and 0,
        // lastPosition is 3: indices 3 and 4 are filled and next_ becomes 5.
        block_[jpg_natural_order[next_ + shortcut.firstPosition()]] = shortcut.firstValue();
        block_[jpg_natural_order[last]] = int16_t{shortcut.lastValue};
        lastStored_ = last;
      }
      next_ = last + 1;
    }
    return true;
  }

  template <bool kStore>
  [[gnu::always_inline]] bool takeSymbol(Bits& bits) {
    const int symbol = bits.symbol(table_);
    const int size = symbol & 15;
    if (symbol == Bits::kNoSymbol || !bits.has(size)) return false;
    if (size == 0) {
      // A symbol of size 0 other than sixteen zeros ends the block, whatever its run.
      next_ = symbol == kSixteenZeros ? next_ + 16 : kEnded;
      return true;
    }
    next_ += symbol >> 4;
    const int value = bits.takeValue(size);
    if constexpr (kStore) {
      block_[jpg_natural_order[next_]] = static_cast<int16_t>(value);
      lastStored_ = next_;
    }
    ++next_;
    return true;
  }

  const JpgHufLookup& table_;
  const Shortcut* shortcuts_;  ///< May be null.
  int16_t* block_;
  int next_ = 1;
  int lastStored_ = 0;
};

/// The one decoder of sequential blocks. `shortcuts` may be null.
[[gnu::always_inline]] inline Outcome decodeBlock(Bits& bits, const JpgHufReader& reader,
                                                  JpgDecShortcuts* shortcuts, int storeLimit,
                                                  int16_t* block, JpgCompInfo& component) {
  const JpgHufLookup* const dcTable = reader.dcTables[component.dcId];
  const JpgHufLookup* const acTable = reader.acTables[component.acId];
  if (!dcTable || !acTable) return Outcome::kCorrupt;
  const Outcome dc = decodeDc(bits, *dcTable, component);
  if (dc != Outcome::kDone) return dc;
  block[0] = static_cast<int16_t>(component.predictor);

  AcDecoder ac(*acTable, shortcuts ? shortcuts->of(component.acId, *acTable).data() : nullptr,
               block);
  // A limit above 63 would read on into the next block. A limit of 0 stores no AC coefficient and
  // leaves lastIndex at 0.
  if (!ac.decodeUpTo<true>(bits, std::min(storeLimit, kLastCoefficient))) return Outcome::kMarker;
  component.lastIndex = ac.lastStored();
  return ac.decodeUpTo<false>(bits, kLastCoefficient) ? Outcome::kDone : Outcome::kMarker;
}

}  // namespace

int decodeMcu(JpgDecContext& decoder, int storeLimit, DecodedMcu& mcu) {
  const int count = decoder.blocksPerScanMcu;
  std::memset(mcu.blocks, 0, count * sizeof mcu.blocks[0]);
  mcu.complete = 0;
  JpgHufReader& reader = *decoder.reader;
  JpgDecShortcuts* const shortcuts = decoder.shortcuts;
  if (!shortcuts) return JPG_ERR_UNSUPPORTED;
  if (reader.pendingMarker) return JPG_OK;

  Bits bits(reader);
  Outcome outcome = Outcome::kDone;
  // The count rises after a block is whole, so a break leaves out the block that failed, which may
  // hold some coefficients.
  for (int i = 0; i < count; mcu.complete = ++i) {
    JpgCompInfo& component = *decoder.blockComponents[i];
    outcome = decodeBlock(bits, reader, shortcuts, storeLimit, mcu.blocks[i], component);
    if (outcome != Outcome::kDone) break;
    mcu.lastIndex[i] = component.lastIndex;
  }
  const int result = bits.finish(outcome);
  if (result != JPG_OK) decoder.positionLost = true;
  return result;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecBlock(JpgHufReader* reader, int16_t* block, JpgCompInfo* component) {
  // The block stays as it was. Decoding does not clear it either: it writes the DC value and the
  // coded coefficients, so the caller must supply zeros.
  if (reader->pendingMarker) return JPG_OK;
  Bits bits(*reader);
  return bits.finish(decodeBlock(bits, *reader, nullptr, reader->storeLimit, block, *component));
}
