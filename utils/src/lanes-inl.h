// Small vector steps that several kernels share. Include it after <hwy/highway.h>: like a kernel
// file it is compiled once per instruction set, which is what the unusual guard is for.
#if defined(ZEV_LANES_INL_H) == defined(HWY_TARGET_TOGGLE)
#ifdef ZEV_LANES_INL_H
#undef ZEV_LANES_INL_H
#else
#define ZEV_LANES_INL_H
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

/// Loads narrow samples, one into each lane of `d`.
template <class D, typename T>
HWY_INLINE hn::Vec<D> loadWidened(D d, const T* samples) {
  return PromoteTo(d, LoadU(hn::Rebind<T, D>(), samples));
}

/// Stores each lane as a byte, clamped to 0..255. Lanes must not exceed 32767: on AVX2, Highway
/// gets larger ones wrong.
template <class V>
HWY_INLINE void storeAsBytes(V values, uint8_t* bytes) {
  const hn::RebindToSigned<hn::DFromV<V>> wide;
  const hn::Rebind<uint8_t, decltype(wide)> narrow;
  StoreU(DemoteTo(narrow, BitCast(wide, values)), narrow, bytes);
}

template <class V>
HWY_INLINE V absoluteDifference(V a, V b) {
  return Sub(Max(a, b), Min(a, b));
}

}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
