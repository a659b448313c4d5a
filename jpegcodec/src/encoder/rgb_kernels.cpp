#include "jpegcodec/src/encoder/rgb_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "jpegcodec/src/encoder/rgb_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::jpeg::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

/// An MCU is read from more rows than the hardware prefetches.
constexpr int kPrefetchDistance = 192;

template <class D>
HWY_INLINE void storeSamples(D, hn::Vec<D> samples, uint8_t* target) {
  const hn::Rebind<uint8_t, D> bytes;
  StoreU(DemoteTo(bytes, samples), bytes, target);
}

/// Stores the even lanes.
template <class D>
HWY_INLINE void storeEvenSamples(D, hn::Vec<D> samples, uint8_t* target) {
  const hn::RepartitionToWide<D> pairs;
  storeSamples(pairs, And(BitCast(pairs, samples), Set(pairs, 0xFFFF)), target);
}

// With r and b as differences from green, green needs no weight of its own: those of luma add up
// to 1, and those of chroma to 0.

/// (19595 * r + 7471 * b + 32768) >> 16, with the weights split at 256 so that no sum leaves 16
/// bits.
template <class D>
HWY_INLINE hn::Vec<D> lumaOverGreen(D d, hn::Vec<D> r, hn::Vec<D> b) {
  const auto high = r * Set(d, 77) + b * Set(d, 29) + Set(d, 128);
  const auto low = r * Set(d, 19595 - 77 * 256) + b * Set(d, 7471 - 29 * 256);
  return hn::ShiftRight<8>(high + hn::ShiftRight<8>(low));
}

/// (32768 * own - kWeight * other + 32767) >> 16.
template <int kWeight, class D>
HWY_INLINE hn::Vec<D> chroma(D d, hn::Vec<D> own, hn::Vec<D> other) {
  return hn::ShiftRight<1>(own - MulHigh(other, Set(d, 2 * kWeight)));
}

/// Stores the luma of a vector of pixels, and adds their chroma, less 128, to `cb` and `cr`.
template <class D>
HWY_INLINE void convertPixels(D d, const RgbPixels& pixels, ptrdiff_t at, uint8_t* luma,
                              hn::Vec<D>& cb, hn::Vec<D>& cr) {
  const hn::Rebind<uint8_t, D> bytes;
  hn::Vec<decltype(bytes)> red, green, blue;
  __builtin_prefetch(pixels.red + at + kPrefetchDistance);
  if (pixels.step == 3) {
    LoadInterleaved3(bytes, pixels.red + at, red, green, blue);
  } else {
    red = LoadU(bytes, pixels.red + at);
    green = LoadU(bytes, pixels.green + at);
    blue = LoadU(bytes, pixels.blue + at);
  }
  const auto g = PromoteTo(d, green), r = PromoteTo(d, red) - g, b = PromoteTo(d, blue) - g;
  storeSamples(d, g + lumaOverGreen(d, r, b), luma);
  cb += chroma<11059>(d, b, r);
  cr += chroma<5329>(d, r, b);
}

/// Stores the means of chroma sums over 1 << kShiftY rows and 1 << kShiftX lanes.
template <int kShiftX, int kShiftY, class D>
HWY_INLINE void storeChroma(D d, hn::Vec<D> sums, uint8_t* target) {
  constexpr int kShift = kShiftX + kShiftY;
  const auto bias = Set(d, (128 << kShift) + (1 << kShift) / 2);
  if constexpr (kShiftX == 0) {
    storeSamples(d, hn::ShiftRight<kShift>(sums + bias), target);
  } else {
    const auto odd = BitCast(d, hn::ShiftRight<16>(BitCast(hn::RepartitionToWide<D>(), sums)));
    storeEvenSamples(d, hn::ShiftRight<kShift>(sums + odd + bias), target);
  }
}

template <int kShiftX, int kShiftY, class D>
void convertSubsampled(D d, const RgbPixels pixels, const McuPlanes mcu) {
  for (int x = 0; x < mcu.width; x += Lanes(d)) {
    for (int y = 0; y < mcu.height; y += 1 << kShiftY) {
      auto cb = Zero(d), cr = Zero(d);
      for (int row = y; row <= y + kShiftY; ++row) {
        convertPixels(d, pixels, row * pixels.pitch + x * pixels.step, mcu.y + row * mcu.width + x,
                      cb, cr);
      }
      if (!mcu.cb) continue;
      const int at = ((y >> kShiftY) * mcu.width + x) >> kShiftX;
      storeChroma<kShiftX, kShiftY>(d, cb, mcu.cb + at);
      storeChroma<kShiftX, kShiftY>(d, cr, mcu.cr + at);
    }
  }
}

void convertRgb(const RgbPixels& pixels, const McuPlanes& mcu) {
  const hn::CappedTag<int16_t, 16> wide;
  const hn::CappedTag<int16_t, 8> narrow;
  if (mcu.chromaShiftX) {
    mcu.chromaShiftY ? convertSubsampled<1, 1>(wide, pixels, mcu)
                     : convertSubsampled<1, 0>(wide, pixels, mcu);
  } else {
    mcu.chromaShiftY ? convertSubsampled<0, 1>(narrow, pixels, mcu)
                     : convertSubsampled<0, 0>(narrow, pixels, mcu);
  }
}

void convertRgb565(const uint8_t* pixels, ptrdiff_t pitch, const McuPlanes& mcu) {
  const hn::CappedTag<int16_t, 16> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  const hn::Repartition<uint8_t, decltype(d)> bytes;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; x += Lanes(d)) {
      const auto value = BitCast(du, LoadU(bytes, pixels + y * pitch + 2 * x));
      const auto r = BitCast(d, hn::ShiftRight<11>(value));
      const auto g = And(BitCast(d, hn::ShiftRight<5>(value)), Set(d, 63));
      const auto b = And(BitCast(d, value), Set(d, 31));
      // Every weight is a multiple of 8, which is taken out to stay within 16 bits.
      const auto luma = r * Set(d, 77) + g * Set(d, 75) + b * Set(d, 29);
      storeSamples(d, hn::ShiftRight<5>(luma), mcu.y + 16 * y + x);
      if (y & 1) continue;
      const auto cb = hn::ShiftLeft<7>(b) - (r + g) * Set(d, 42);
      const auto cr = hn::ShiftLeft<7>(r) - g * Set(d, 53) - b * Set(d, 20);
      storeEvenSamples(d, hn::ShiftRight<5>(cb) + Set(d, 128), mcu.cb + 4 * y + x / 2);
      storeEvenSamples(d, hn::ShiftRight<5>(cr) + Set(d, 128), mcu.cr + 4 * y + x / 2);
    }
  }
}

}  // namespace
}  // namespace zev::jpeg::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev::jpeg {

HWY_EXPORT(convertRgb);
void convertRgb(const RgbPixels& pixels, const McuPlanes& mcu) {
  HWY_DYNAMIC_DISPATCH(convertRgb)(pixels, mcu);
}

HWY_EXPORT(convertRgb565);
void convertRgb565(const uint8_t* pixels, ptrdiff_t pitch, const McuPlanes& mcu) {
  HWY_DYNAMIC_DISPATCH(convertRgb565)(pixels, pitch, mcu);
}

}  // namespace zev::jpeg
#endif
