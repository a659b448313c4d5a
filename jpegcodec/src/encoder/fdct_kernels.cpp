/*
 * Turns batches of 8x8 sample blocks into quantised DCT coefficients, one or two blocks to a
 * vector. A group is loaded as eight rows of 16-bit lanes, transformed down its columns,
 * transposed, transformed again, transposed back and multiplied by its table's reciprocals. The
 * arithmetic follows plain::transformBlock() step by step, rounding shifts included, so both must
 * change together to keep giving the same coefficients. Sample steps outside 1 to 4 go to that
 * plain function.
 */
#include "jpegcodec/src/encoder/fdct_kernels.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it has to name this same
// file.
#define HWY_TARGET_INCLUDE "jpegcodec/src/encoder/fdct_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

// No value of either pass exceeds 14000 in magnitude, so 16-bit lanes are exact. Each 128 bits of
// a vector hold one row of a block: a 256-bit vector transforms two blocks at once.
HWY_BEFORE_NAMESPACE();
namespace zev::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using OneBlock = hn::Full128<int16_t>;
using Widest = hn::CappedTag<int16_t, 16>;
using Row = hn::Vec<OneBlock>;

template <class D>
constexpr int kBlocksIn = hn::MaxLanes(D()) / 8;

/// A vector of the rows of its first and its last block, which are the same in 128 bits.
template <class D>
HWY_INLINE hn::Vec<D> join(D d, Row first, [[maybe_unused]] Row last) {
  if constexpr (kBlocksIn<D> == 1) {
    return first;
  } else {
    return Combine(d, last, first);
  }
}

/// Widens the bytes at the eight places kAt.
template <int... kAt>
HWY_INLINE Row pick(hn::Vec128<uint8_t> bytes) {
  const hn::Full128<uint16_t> d;
  // The low byte of each 16-bit place picks a sample. The high byte, 0x80, makes the lookup give
  // 0, so samples above 127 stay positive.
  alignas(16) static constexpr uint16_t kPlaces[8] = {(kAt | 0x8000)...};
  return BitCast(OneBlock(), TableLookupBytesOr0(BitCast(d, bytes), Load(d, kPlaces)));
}

/// Four samples from the start of the bytes, and four that end with them.
template <int kStep>
HWY_INLINE Row pickEnds(hn::Vec128<uint8_t> bytes) {
  return pick<0, kStep, 2 * kStep, 3 * kStep, 15 - 3 * kStep, 15 - 2 * kStep, 15 - kStep, 15>(
      bytes);
}

/// Eight samples that lie kStep apart. The second of two loads ends with the last sample, so that
/// nothing after it is read.
template <int kStep>
HWY_INLINE Row loadRow(const uint8_t* samples) {
  const hn::Full64<uint8_t> half;
  const hn::Full128<uint8_t> whole;
  if constexpr (kStep == 1) {
    return PromoteTo(OneBlock(), LoadU(half, samples));
  } else if constexpr (kStep == 2) {
    const auto bytes = Combine(whole, LoadU(half, samples + 7), LoadU(half, samples));
    return pick<0, 2, 4, 6, 9, 11, 13, 15>(bytes);
  } else {
    const Row head = pickEnds<kStep>(LoadU(whole, samples));
    // With a step of 3 the last sample is byte 21, so this load covers bytes 6 to 21 and its upper
    // half picks samples 12, 15, 18 and 21.
    const Row tail = pickEnds<kStep>(LoadU(whole, samples + 7 * kStep - 15));
    return ConcatUpperLower(OneBlock(), tail, head);
  }
}

template <int kStep, class D>
HWY_INLINE void loadRows(D d, const BlockSource& first, const BlockSource& last,
                         hn::Vec<D> (&rows)[8]) {
  for (int y = 0; y < 8; ++y) {
    rows[y] = join(d, loadRow<kStep>(first.samples + y * first.pitch),
                   loadRow<kStep>(last.samples + y * last.pitch));
  }
}

template <class D>
HWY_INLINE void loadBlocks(D d, const BlockSource& first, const BlockSource& last,
                           hn::Vec<D> (&rows)[8]) {
  // Only the first step is looked at: transformAll() pairs blocks of equal steps and sends none
  // but 1 to 4 here.
  switch (first.step) {
    case 1:
      return loadRows<1>(d, first, last, rows);
    case 2:
      return loadRows<2>(d, first, last, rows);
    case 3:
      return loadRows<3>(d, first, last, rows);
    default:
      return loadRows<4>(d, first, last, rows);
  }
}

/// (v * kFactor) >> kShift.
template <int kFactor, int kShift, class V>
HWY_INLINE V scale(V v) {
  const hn::DFromV<V> d;
  // The factor in units of 1/0x10000. From 0x8000 on it does not fit a signed lane, so 0x10000 is
  // taken off and v added back: 45/64 becomes 46080 - 65536 = -19456, and v = 100 gives 100 - 30 =
  // 70, the same as 4500 >> 6.
  constexpr int kFraction = kFactor << (16 - kShift);
  if constexpr (kFraction < 0x8000) {
    return MulHigh(v, Set(d, kFraction));
  } else {
    return v + MulHigh(v, Set(d, kFraction - 0x10000));
  }
}

template <class V>
HWY_INLINE void transformColumns(V (&s)[8]) {
  const V t0 = s[0] + s[7], t1 = s[1] + s[6], t2 = s[2] + s[5], t3 = s[3] + s[4];
  const V t7 = s[0] - s[7], t6 = s[1] - s[6], t5 = s[2] - s[5], t4 = s[3] - s[4];

  const V a = t0 + t3, b = t1 + t2, d = t0 - t3, e = t1 - t2;
  const V z1 = scale<45, 6>(e + d);
  s[0] = a + b;
  s[4] = a - b;
  s[2] = d + z1;
  s[6] = d - z1;

  const V p = t4 + t5, q = t5 + t6, r = t6 + t7;
  const V z5 = scale<3, 3>(p - r);
  const V z2 = z5 + scale<17, 5>(p);
  const V z4 = z5 + r + scale<19, 6>(r);
  const V z3 = scale<45, 6>(q);
  const V z11 = t7 + z3, z13 = t7 - z3;
  s[5] = z13 + z2;
  s[3] = z13 - z2;
  s[1] = z11 + z4;
  s[7] = z11 - z4;
}

/// Three rounds of this transpose a block.
template <class D>
HWY_INLINE void interleaveHalves(D d, hn::Vec<D> (&rows)[8]) {
  hn::Vec<D> mixed[8];
  // An element's place, its row and column as six bits, rotates left by one, so three rounds swap
  // row and column: place 8 (row 1, column 0) moves to 16, 32 and then 1 (row 0, column 1).
  // Interleaving stays within 128 bits, which keeps two blocks apart.
  for (int i = 0; i < 4; ++i) {
    mixed[2 * i] = InterleaveLower(d, rows[i], rows[i + 4]);
    mixed[2 * i + 1] = InterleaveUpper(d, rows[i], rows[i + 4]);
  }
  for (int i = 0; i < 8; ++i) rows[i] = mixed[i];
}

template <class D>
HWY_INLINE void transpose(D d, hn::Vec<D> (&rows)[8]) {
  interleaveHalves(d, rows);
  interleaveHalves(d, rows);
  interleaveHalves(d, rows);
}

template <class D>
HWY_INLINE auto loadTableRow(D d, const uint16_t* first, const uint16_t* last) {
  const hn::Full128<uint16_t> row;
  return BitCast(hn::RebindToUnsigned<D>(), join(d, BitCast(OneBlock(), LoadU(row, first)),
                                                 BitCast(OneBlock(), LoadU(row, last))));
}

/// (|v| * reciprocal + term) >> 15 with the sign of v. Doubling both summands makes that the high
/// half of the product, plus the carry out of its low half.
template <Rounding kRounding, class D>
HWY_INLINE hn::Vec<D> quantise(D d, hn::Vec<D> v, const JpgRecipTable& first,
                               const JpgRecipTable& last, int at) {
  const auto magnitude = BitCast(hn::RebindToUnsigned<D>(), Abs(v));
  const auto twice = magnitude + magnitude;
  const auto reciprocal = loadTableRow(d, first.reciprocal + at, last.reciprocal + at);
  auto quotient = MulHigh(twice, reciprocal);
  if constexpr (kRounding == Rounding::kNearest) {
    const auto term = loadTableRow(d, first.rounding + at, last.rounding + at);
    // Both summands are even, so the 1 that AverageRound() adds cannot cause a carry, and bit 15
    // of the average is the true carry. For 104 * 2048 with a term of 16384, the high half is 6,
    // the low half and the doubled term are 32768 each, and the carry makes it 7. A term must be
    // below 0x8000 for its double to fit.
    quotient += hn::ShiftRight<15>(AverageRound(twice * reciprocal, term + term));
  }
  const auto sign = BroadcastSignBit(v);
  return Xor(BitCast(d, quotient), sign) - sign;
}

template <Rounding kRounding, class D>
HWY_INLINE void transformGroup(D d, const BlockSource* sources, int16_t* HWY_RESTRICT blocks) {
  const BlockSource& first = sources[0];
  const BlockSource& last = sources[kBlocksIn<D> - 1];
  hn::Vec<D> rows[8];
  loadBlocks(d, first, last, rows);
  transformColumns(rows);
  // Has the effect of taking 128 off every sample: a constant cancels in the differences and
  // remains only in the sum of eight.
  rows[0] -= Set(d, 8 * 128);
  transpose(d, rows);
  transformColumns(rows);
  // The second pass leaves rows and columns swapped. The tables and the output are in natural
  // order, so they are swapped back before quantising.
  transpose(d, rows);
  for (int y = 0; y < 8; ++y) {
    const auto row = quantise<kRounding>(d, rows[y], *first.quantiser, *last.quantiser, 8 * y);
    if constexpr (kBlocksIn<D> == 1) {
      StoreU(row, d, blocks + 8 * y);
    } else {
      StoreU(LowerHalf(row), OneBlock(), blocks + 8 * y);
      StoreU(UpperHalf(OneBlock(), row), OneBlock(), blocks + 64 + 8 * y);
    }
  }
}

template <Rounding kRounding>
void transformAll(const BlockSource* sources, int count, int16_t* blocks) {
  for (int i = 0; i < count;) {
    // Blocks pair up only when neighbours share a step: with two blocks to a vector, steps of 1, 1
    // and 2 make a pair and then a single block. Pitch and quantiser may differ within a pair.
    const ptrdiff_t step = sources[i].step;
    if (step < 1 || step > 4) {
      plain::transformBlock(sources[i], kRounding, blocks + 64 * i);
      ++i;
    } else if (kBlocksIn<Widest> == 2 && i + 1 < count && sources[i + 1].step == step) {
      transformGroup<kRounding>(Widest(), sources + i, blocks + 64 * i);
      i += 2;
    } else {
      transformGroup<kRounding>(OneBlock(), sources + i, blocks + 64 * i);
      ++i;
    }
  }
}

void transformBlocks(const BlockSource* sources, int count, Rounding rounding, int16_t* blocks) {
  if (rounding == Rounding::kNearest) {
    transformAll<Rounding::kNearest>(sources, count, blocks);
  } else {
    transformAll<Rounding::kTowardZero>(sources, count, blocks);
  }
}

}  // namespace
}  // namespace zev::jpeg::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::jpeg {

// The kernels above are compiled once per target, but this table and its wrapper exist once. The
// call picks a target at run time by what the CPU supports.
HWY_EXPORT(transformBlocks);
void transformBlocks(const BlockSource* sources, int count, Rounding rounding, int16_t* blocks) {
  HWY_DYNAMIC_DISPATCH(transformBlocks)(sources, count, rounding, blocks);
}

}  // namespace zev::jpeg
#endif
