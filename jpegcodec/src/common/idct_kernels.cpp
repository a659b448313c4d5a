/*
 * Computes the 8x8 and 4x4 inverse transforms on vectors, as a pass down the columns, a
 * transposition and a pass along the rows. The last zigzag index picks a variant that takes all
 * but a corner of the block as zero, which saves loads and arithmetic. Highway compiles the
 * kernels once per CPU target, and the wrappers at the end choose among them at run time.
 */
#include "jpegcodec/src/common/idct_kernels.h"

#include "jpegcodec/src/common/blocks.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it has to name this file.
#define HWY_TARGET_INCLUDE "jpegcodec/src/common/idct_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

/// The last zigzag indices that stay inside the block's 2x2 and 4x4 corners.
constexpr int kLastOfCorner2 = 2;
// Indices 0 to 9 fill the first four diagonals, and index 10 is already in row 4. Likewise index 3
// is in row 2, so the 2x2 corner ends at 2 although index 4 lies inside it.
constexpr int kLastOfCorner4 = 9;

/// Multiplies by kFactor / 256.
template <int kFactor, typename V>
HWY_INLINE V times(V v) {
  // The shift rounds down, so the sign belongs in the factor: for v = 10, times<-51> gives -2 but
  // times<51> gives 1.
  return hn::ShiftRight<8>(Mul(v, Set(hn::DFromV<V>(), kFactor)));
}

template <typename V>
HWY_INLINE void butterfly(V a, V b, V& sum, V& difference) {
  sum = Add(a, b);
  difference = Sub(a, b);
}

/// The Arai-Agui-Nakajima flow graph, in place, for x[kInputs] and beyond taken as zero.
template <int kInputs, typename V>
HWY_INLINE void transform8(V* x) {
  if constexpr (kInputs == 2) {
    // With two inputs the odd half below shrinks to multiples of x1: 217 = 473 - 256, 145 = 362 -
    // 217 and -51 = 277 - 473 + 145. Rounding can differ by a unit from the general path, so the
    // variants are not interchangeable bit for bit.
    const V x0 = x[0], x1 = x[1];
    butterfly(x0, x1, x[0], x[7]);
    butterfly(x0, times<217>(x1), x[1], x[6]);
    butterfly(x0, times<145>(x1), x[2], x[5]);
    butterfly(x0, times<-51>(x1), x[4], x[3]);
  } else {
    V t10 = x[0], t11 = x[0], t12, t13 = x[2], z10, z11 = x[1], z12 = x[1], z13 = x[3];
    if constexpr (kInputs == 4) {
      // This is the general branch with x[4] to x[7] at zero, where 106 = 362 - 256. Those
      // elements may be uninitialised here, so they must not be read before the outputs overwrite
      // them.
      t12 = times<106>(x[2]);
      z10 = Neg(x[3]);
    } else {
      butterfly(x[0], x[4], t10, t11);
      butterfly(x[2], x[6], t13, t12);
      t12 = Sub(times<362>(t12), t13);
      butterfly(x[5], x[3], z13, z10);
      butterfly(x[1], x[7], z11, z12);
    }
    V e0, e1, e2, e3;
    butterfly(t10, t13, e0, e3);
    butterfly(t11, t12, e1, e2);

    const V z5 = times<473>(Add(z10, z12));
    const V o7 = Add(z11, z13);
    const V o6 = Sub(Add(times<-669>(z10), z5), o7);
    const V o5 = Sub(times<362>(Sub(z11, z13)), o6);
    const V o4 = Add(Sub(times<277>(z12), z5), o5);
    butterfly(e0, o7, x[0], x[7]);
    butterfly(e1, o6, x[1], x[6]);
    butterfly(e2, o5, x[2], x[5]);
    // The sum goes to x[4] and the difference to x[3], the reverse of the other pairs, because o4
    // carries the opposite sign.
    butterfly(e3, o4, x[4], x[3]);
  }
}

/// The four-point flow graph, likewise.
template <int kInputs, typename V>
HWY_INLINE void transform4(V* x) {
  for (int i = kInputs; i < 4; ++i) x[i] = Zero(hn::DFromV<V>());
  V e0, e1;
  butterfly(x[0], x[2], e0, e1);
  const V difference = Sub(times<106>(x[1]), times<618>(x[3]));
  butterfly(e0, Add(x[1], x[3]), x[0], x[3]);
  butterfly(e1, difference, x[1], x[2]);
}

/// Transposes the 4x4 lanes in each 128 bits of four vectors.
template <typename V>
HWY_INLINE void transpose4(V* x) {
  const hn::DFromV<V> d;
  const hn::RepartitionToWide<decltype(d)> pairs;
  const auto low01 = BitCast(pairs, InterleaveLower(d, x[0], x[1]));
  const auto low23 = BitCast(pairs, InterleaveLower(d, x[2], x[3]));
  const auto high01 = BitCast(pairs, InterleaveUpper(d, x[0], x[1]));
  const auto high23 = BitCast(pairs, InterleaveUpper(d, x[2], x[3]));
  x[0] = BitCast(d, InterleaveLower(pairs, low01, low23));
  x[1] = BitCast(d, InterleaveUpper(pairs, low01, low23));
  x[2] = BitCast(d, InterleaveLower(pairs, high01, high23));
  x[3] = BitCast(d, InterleaveUpper(pairs, high01, high23));
}

template <int kRows, typename D>
HWY_INLINE void dequantise(D d, const int16_t* block, const int32_t* multipliers, hn::Vec<D>* x) {
  const hn::Rebind<int16_t, D> narrow;
  for (int row = 0; row < kRows; ++row) {
    const auto values = PromoteTo(d, LoadU(narrow, block + row * kBlockSide));
    x[row] = hn::ShiftRight<kDequantShift>(Mul(values, LoadU(d, multipliers + row * kBlockSide)));
  }
}

template <int kCorner>
HWY_INLINE void clearCorner(int16_t* block) {
  const hn::FixedTag<int16_t, kCorner> d;
#pragma GCC unroll 8
  for (int row = 0; row < kCorner; ++row) StoreU(Zero(d), d, block + row * kBlockSide);
}

/// Transforms and stores rows of samples, given as columns with one lane per row.
template <int kInputs, typename V>
HWY_INLINE void finishRows(V* columns, uint8_t* target, ptrdiff_t pitch) {
  const hn::DFromV<V> d;
  const hn::Repartition<int16_t, decltype(d)> words;
  const hn::Rebind<uint8_t, decltype(words)> bytes;
  // The first input reaches each output with weight 1, so one addition here raises all eight
  // samples of a row by 128.
  columns[0] = Add(columns[0], Set(d, kLevel));
  transform8<kInputs>(columns);
  for (int i = 0; i < 8; ++i) columns[i] = hn::ShiftRight<kSampleShift>(columns[i]);

  // Narrowing first halves the transposition. On our targets it packs each 128 bits in order.
  V rows[4];
  for (int i = 0; i < 2; ++i) {
    const auto even = ReorderDemote2To(words, columns[4 * i], columns[4 * i + 2]);
    const auto odd = ReorderDemote2To(words, columns[4 * i + 1], columns[4 * i + 3]);
    rows[2 * i] = BitCast(d, InterleaveLower(words, even, odd));
    rows[2 * i + 1] = BitCast(d, InterleaveUpper(words, even, odd));
  }
  // Each 32-bit lane now holds two neighbouring samples: rows[0] has columns 0 and 1 of four rows,
  // rows[1] columns 2 and 3. Transposing the pairs completes the rows.
  transpose4(rows);
  const hn::Full64<uint8_t> oneRow;
  for (int i = 0; i < 4; ++i) {
    // Both narrowings saturate and so replace a clamp: 300 becomes 255 and -5 becomes 0.
    const auto samples = DemoteTo(bytes, BitCast(words, rows[i]));
    if constexpr (MaxLanes(d) == 8) {
      StoreU(LowerHalf(oneRow, samples), oneRow, target + i * pitch);
      StoreU(UpperHalf(oneRow, samples), oneRow, target + (i + 4) * pitch);
    } else {
      StoreU(samples, oneRow, target + i * pitch);
    }
  }
}

template <int kCorner, typename D = hn::CappedTag<int32_t, 8>>
HWY_INLINE void transformTo8x8(uint8_t* target, ptrdiff_t pitch, int16_t* block,
                               const int32_t* multipliers) {
  constexpr D d;
  constexpr int kLanes = MaxLanes(d);
  // With four lanes these are the columns' upper and lower halves. Eight lanes end up in `upper`.
  hn::Vec<D> upper[8], lower[8];
  for (int first = 0; first < kCorner; first += kLanes) {
    hn::Vec<D> x[8];
    dequantise<kCorner>(d, block + first, multipliers + first, x);
    transform8<kCorner>(x);
    transpose4(x);
    transpose4(x + 4);
    for (int i = 0; i < 4; ++i) {
      if constexpr (kLanes == 8) {
        // transpose4 works within 128 bits, so column i of rows 0 to 3 is in x[i] and of rows 4 to
        // 7 in x[i + 4]. Joining the halves completes the 8x8 transposition.
        upper[i] = ConcatLowerLower(d, x[i + 4], x[i]);
        upper[i + 4] = ConcatUpperUpper(d, x[i + 4], x[i]);
      } else {
        upper[first + i] = x[i];
        lower[first + i] = x[i + 4];
      }
    }
  }
  // Clearing waits for the loop to end, because with four lanes a full block needs a second turn
  // that still loads columns 4 to 7.
  clearCorner<kCorner>(block);
  finishRows<kCorner>(upper, target, pitch);
  if constexpr (kLanes == 4) finishRows<kCorner>(lower, target + 4 * pitch, pitch);
}

template <int kCorner>
HWY_INLINE void transformTo4x4(uint8_t* target, ptrdiff_t pitch, int16_t* block,
                               const int32_t* multipliers) {
  const hn::Full128<int32_t> d;
  const hn::Full32<uint8_t> oneRow;
  hn::Vec<decltype(d)> x[4];
  dequantise<kCorner>(d, block, multipliers, x);
  clearCorner<kCorner>(block);
  transform4<kCorner>(x);
  transpose4(x);
  x[0] = Add(x[0], Set(d, kLevel));
  transform4<kCorner>(x);
  // Turns the columns of samples back into rows, which the 8x8 path does while packing.
  transpose4(x);
  for (int i = 0; i < 4; ++i) {
    StoreU(DemoteTo(oneRow, hn::ShiftRight<kSampleShift>(x[i])), oneRow, target + i * pitch);
  }
}

void inverseDct8(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int last) {
  if (last > kLastOfCorner4) return transformTo8x8<8>(target, pitch, block, multipliers);
  if (last > kLastOfCorner2) return transformTo8x8<4>(target, pitch, block, multipliers);
  transformTo8x8<2>(target, pitch, block, multipliers);
}

void inverseDct4(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int last) {
  // Coefficients beyond the 4x4 corner are neither read nor cleared, however large the last index
  // is.
  if (last > kLastOfCorner2) return transformTo4x4<4>(target, pitch, block, multipliers);
  transformTo4x4<2>(target, pitch, block, multipliers);
}

}  // namespace
}  // namespace zev::jpeg::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::jpeg {

HWY_EXPORT(inverseDct8);
void inverseDct8(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int last) {
  HWY_DYNAMIC_DISPATCH(inverseDct8)(target, pitch, block, multipliers, last);
}

HWY_EXPORT(inverseDct4);
void inverseDct4(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int last) {
  HWY_DYNAMIC_DISPATCH(inverseDct4)(target, pitch, block, multipliers, last);
}

}  // namespace zev::jpeg
#endif
