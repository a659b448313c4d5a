/*
 * Computes the taps of a linear resize and runs its two passes in fixed point, in vector code that
 * is compiled for several instruction sets and chosen at run time. resizeTaps() turns each target
 * position into two sources with their shares, and planSpread() regroups the column taps for byte
 * shuffles. RowResizer::makeRow() then spreads the source rows it does not hold yet and mixes two
 * of them into a target row. The `plain` functions finish what does not fill a vector, so both
 * forms must give the same values.
 */
#include "multifusion/src/row_resize_kernels.h"

#include <cmath>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again by this path for each further instruction set, so the
// path must follow the file if it moves.
#define HWY_TARGET_INCLUDE "multifusion/src/row_resize_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

void mixRows(const int16_t* first, const int16_t* second, const ResizeTap& row, uint8_t* target,
             size_t count) {
  const hn::ScalableTag<int16_t> d;
  const auto firstShare = Set(d, row.share[0]), secondShare = Set(d, row.share[1]);
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    // A sample of 255 is spread as 32640. With the full share of 2048 the high half of the product
    // is 1020, and (1020 + 2) >> 2 gives 255 again. Each product drops its low bits before the
    // sum, so adding first could change a byte.
    const auto sum =
        Add(MulHigh(LoadU(d, first + i), firstShare), MulHigh(LoadU(d, second + i), secondShare));
    storeAsBytes(hn::ShiftRight<2>(Add(sum, Set(d, 2))), target + i);
  }
  plain::mixRows(first + i, second + i, row, target + i, count - i);
}

// A share is split at bit 4, so that every product and sum fits 16 bits: (s * share) summed over
// both sources and shifted by 4 is s * (share >> 4) summed, plus (s * (share & 15)) summed >> 4.
void spreadRow(const uint8_t* source, const ResizeTap* columns, const SpreadBlock* blocks,
               int16_t* spread, size_t count) {
  const hn::Full128<uint8_t> bytes;
  const hn::Full128<uint16_t> d;
  const hn::Full128<int16_t> signedD;
  const auto lowBits = Set(d, 15);
  const size_t blockCount = blocks ? count / SpreadBlock::kColumns : 0;
  for (size_t b = 0; b < blockCount; ++b) {
    const SpreadBlock& block = blocks[b];
    // Reads 16 bytes whatever the picks use, which is why planSpread() keeps the start at least 16
    // samples before the row's end.
    const auto window = LoadU(bytes, source + block.start);
    const auto first = BitCast(d, TableLookupBytesOr0(window, LoadU(bytes, block.picks[0])));
    const auto second = BitCast(d, TableLookupBytesOr0(window, LoadU(bytes, block.picks[1])));
    const auto firstShare = LoadU(d, block.shares[0]), secondShare = LoadU(d, block.shares[1]);
    // Samples 100 and 200 with shares 1229 and 819: the top parts give 100 * 76 + 200 * 51 =
    // 17800, the low ones (100 * 13 + 200 * 3) >> 4 = 118. Their sum, 17918, is also 286700 >> 4.
    const auto top =
        Add(Mul(first, hn::ShiftRight<4>(firstShare)), Mul(second, hn::ShiftRight<4>(secondShare)));
    const auto low =
        Add(Mul(first, And(firstShare, lowBits)), Mul(second, And(secondShare, lowBits)));
    StoreU(BitCast(signedD, Add(top, hn::ShiftRight<4>(low))), signedD,
           spread + b * SpreadBlock::kColumns);
  }
  const size_t done = blockCount * SpreadBlock::kColumns;
  // Taps hold positions in the whole source row, so `source` stays where it is.
  plain::spreadRow(source, columns + done, spread + done, count - done);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

void resizeTaps(int sourceCount, int targetCount, ResizeSide side, ResizeTap* taps) {
  // Taking the reciprocal of the ratio can differ in the last bit from sourceCount / targetCount,
  // and a share could then round differently.
  const double step = 1.0 / (static_cast<double>(targetCount) / sourceCount);
  for (int i = 0; i < targetCount; ++i) {
    const auto position = static_cast<float>((i + 0.5) * step - 0.5);
    int first = static_cast<int>(std::floor(position));
    float fraction = position - static_cast<float>(first);
    int second = first + 1;
    // From 4 samples to 8, target 0 lies at -0.25. Along the columns it takes sample 0 with shares
    // 2048 and 0; along the rows it takes row 0 twice, with shares 512 and 1536.
    if (side == ResizeSide::kColumns && (first < 0 || second >= sourceCount)) {
      first = second = first < 0 ? 0 : sourceCount - 1;
      fraction = 0;
    }
    // Where both products end in a half, rounding to even raises one and lowers the other, so the
    // shares still add up to 2048.
    taps[i] = {std::clamp(first, 0, sourceCount - 1),
               std::clamp(second, 0, sourceCount - 1),
               {static_cast<int16_t>(std::lrint((1.f - fraction) * kTapOne)),
                static_cast<int16_t>(std::lrint(fraction * kTapOne))}};
  }
}

bool planSpread(const ResizeTap* columns, size_t count, int sourceWidth, SpreadBlock* blocks) {
  if (sourceWidth < SpreadBlock::kReach) return false;
  for (size_t b = 0; b < count / SpreadBlock::kColumns; ++b) {
    const ResizeTap* taps = columns + b * SpreadBlock::kColumns;
    // Sources rise along the row, and a window that would pass its end is moved back.
    const int32_t start = std::min(taps[0].first, sourceWidth - SpreadBlock::kReach);
    SpreadBlock& block = blocks[b];
    block.start = start;
    for (int k = 0; k < SpreadBlock::kColumns; ++k) {
      const int32_t sources[2] = {taps[k].first, taps[k].second};
      for (int side = 0; side < 2; ++side) {
        const int32_t offset = sources[side] - start;
        // At a shrink of 3 to 1 the eighth column starts 21 samples after the first, so no window
        // holds the block. The blocks are then only partly filled and must not be used.
        if (offset < 0 || offset >= SpreadBlock::kReach) return false;
        block.picks[side][2 * k] = static_cast<uint8_t>(offset);
        block.picks[side][2 * k + 1] = 0x80;  // Reads as zero.
        block.shares[side][k] = static_cast<uint16_t>(taps[k].share[side]);
      }
    }
  }
  return true;
}

HWY_EXPORT(spreadRow);
void spreadRow(const uint8_t* source, const ResizeTap* columns, const SpreadBlock* blocks,
               int16_t* spread, size_t count) {
  HWY_DYNAMIC_DISPATCH(spreadRow)(source, columns, blocks, spread, count);
}

HWY_EXPORT(mixRows);
void mixRows(const int16_t* first, const int16_t* second, const ResizeTap& row, uint8_t* target,
             size_t count) {
  HWY_DYNAMIC_DISPATCH(mixRows)(first, second, row, target, count);
}

// Returns the spread form of a source row, making it if neither slot has it. `keep` is the other
// row of the same target row, whose slot must not be overwritten. Going from rows 0 and 1 to rows
// 1 and 2, row 1 is found in slot 1 and row 2 replaces row 0 in slot 0.
const int16_t* RowResizer::spreadOf(int sourceRow, int keep) {
  for (int slot = 0; slot < 2; ++slot) {
    if (spreadRows_[slot] == sourceRow) return spread_[slot];
  }
  const int slot = spreadRows_[0] == keep ? 1 : 0;
  spreadRow(source_.row(sourceRow), columns_, blocks_, spread_[slot], width_);
  spreadRows_[slot] = sourceRow;
  return spread_[slot];
}

void RowResizer::makeRow(int y, uint8_t* target) {
  const ResizeTap& row = rows_[y];
  const int16_t* first = spreadOf(row.first, row.second);
  // Naming row.first as the one to keep leaves the pointer just obtained valid. At a clamped edge
  // both rows are the same, and this call finds the slot at once.
  const int16_t* second = spreadOf(row.second, row.first);
  mixRows(first, second, row, target, width_);
}

}  // namespace zev
#endif
