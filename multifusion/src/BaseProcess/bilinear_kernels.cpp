#include "multifusion/src/BaseProcess/bilinear_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "multifusion/src/BaseProcess/bilinear_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

using Words = hn::ScalableTag<int16_t>;
using Samples = hn::Rebind<uint8_t, Words>;

// The rounding multiply drops 15 bits, so with the difference scaled up it drops the fraction's.
HWY_INLINE hn::Vec<Samples> blend(hn::Vec<Words> first, hn::Vec<Words> second,
                                  hn::Vec<Words> fraction) {
  const auto difference = hn::ShiftLeft<15 - kFractionBits>(Sub(second, first));
  return DemoteTo(Samples(), Add(first, MulFixedPoint15(difference, fraction)));
}

void blendPairsByFraction(const uint16_t* pairs, const int16_t* fractions, uint8_t* blends,
                          size_t count) {
  const Words d;
  const hn::RebindToUnsigned<Words> packed;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto both = LoadU(packed, pairs + i);
    const auto first = BitCast(d, And(both, Set(packed, 0xff)));
    const auto second = BitCast(d, hn::ShiftRight<8>(both));
    StoreU(blend(first, second, LoadU(d, fractions + i)), Samples(), blends + i);
  }
  plain::blendPairsByFraction(pairs + i, fractions + i, blends + i, count - i);
}

void blendRowsByFraction(const uint8_t* first, const uint8_t* second, int16_t fraction,
                         uint8_t* blends, size_t count) {
  const Words d;
  const Samples d8;
  size_t i = 0;
  for (; i + Lanes(d) <= count; i += Lanes(d)) {
    const auto upper = PromoteTo(d, LoadU(d8, first + i));
    const auto lower = PromoteTo(d, LoadU(d8, second + i));
    StoreU(blend(upper, lower, Set(d, fraction)), d8, blends + i);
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
