/*
 * Blends 8-bit samples in vectors of 16-bit lanes, for the two passes of a bilinear resize.
 * Highway includes the code again for each target, which puts the loops in a namespace per target,
 * while the part under HWY_ONCE is compiled once and picks a target at run time. Each loop takes
 * whole vectors and hands the remainder to its plain counterpart, so both must round alike.
 */
#include "multifusion/src/BaseProcess/bilinear_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multifusion/src/BaseProcess/bilinear_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "utils/src/lanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

using Words = hn::ScalableTag<int16_t>;

// The rounding multiply drops 15 bits, so with the difference scaled up it drops the fraction's.
HWY_INLINE hn::Vec<Words> blend(hn::Vec<Words> first, hn::Vec<Words> second,
                                hn::Vec<Words> fraction) {
  // A difference of at most 255 becomes at most 8160 and fits the lane. From 10 to 13 at fraction
  // 512, 96 * 512 / 2^15 is 1.5, which rounds to 2 and gives 12, as roundedBlend() does.
  const auto difference = hn::ShiftLeft<15 - kFractionBits>(Sub(second, first));
  return Add(first, MulFixedPoint15(difference, fraction));
}

void blendPairsByFraction(const uint16_t* pairs, const int16_t* fractions, uint8_t* blends,
                          size_t count) {
  const Words d;
  const hn::RebindToUnsigned<Words> packed;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto both = LoadU(packed, pairs + i);
    const auto first = BitCast(d, And(both, Set(packed, 0xff)));
    // The shift is done unsigned, so a high byte of 128 or more stays positive.
    const auto second = BitCast(d, hn::ShiftRight<8>(both));
    storeAsBytes(blend(first, second, LoadU(d, fractions + i)), blends + i);
  }
  // With fewer samples than lanes, this call does all the work.
  plain::blendPairsByFraction(pairs + i, fractions + i, blends + i, count - i);
}

void blendRowsByFraction(const uint8_t* first, const uint8_t* second, int16_t fraction,
                         uint8_t* blends, size_t count) {
  const Words d;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto upper = loadWidened(d, first + i);
    const auto lower = loadWidened(d, second + i);
    storeAsBytes(blend(upper, lower, Set(d, fraction)), blends + i);
  }
  plain::blendRowsByFraction(first + i, second + i, fraction, blends + i, count - i);
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(blendPairsByFraction);
void blendPairsByFraction(const uint16_t* pairs, const int16_t* fractions, uint8_t* blends,
                          size_t count) {
  HWY_DYNAMIC_DISPATCH(blendPairsByFraction)(pairs, fractions, blends, count);
}

HWY_EXPORT(blendRowsByFraction);
void blendRowsByFraction(const uint8_t* first, const uint8_t* second, int16_t fraction,
                         uint8_t* blends, size_t count) {
  HWY_DYNAMIC_DISPATCH(blendRowsByFraction)(first, second, fraction, blends, count);
}

}  // namespace zev
#endif
