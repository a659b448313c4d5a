#include "utils/src/color_kernels.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "utils/src/color_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace zev::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Arithmetic runs on 16-bit lanes that hold the even or the odd bytes of a vector, so nothing has
// to be widened or narrowed across lanes.
constexpr hn::ScalableTag<uint8_t> d8;
constexpr hn::ScalableTag<int16_t> d16;
constexpr hn::ScalableTag<uint16_t> du16;
constexpr int kStep = hn::MaxLanes(d8);
using Bytes = hn::Vec<decltype(d8)>;
using Words = hn::Vec<decltype(d16)>;

HWY_INLINE Words words(int value) { return Set(d16, static_cast<int16_t>(value)); }
HWY_INLINE Words evenBytes(Bytes bytes) { return BitCast(d16, bytes) & words(0xFF); }
HWY_INLINE Words oddBytes(Bytes bytes) {
  return BitCast(d16, hn::ShiftRight<8>(BitCast(du16, bytes)));
}
HWY_INLINE Bytes mergeBytes(Words even, Words odd) {
  return BitCast(d8, even | hn::ShiftLeft<8>(odd));
}

// Each channel of rgbOf() is Y plus a whole number that depends on the chroma alone, limited to a
// byte. The one exception is this pair, whose green is whole on paper and rounds either way.
constexpr int kIrregularU = 30;
constexpr int kIrregularV = 238;

struct Offsets {
  Words r, g, b;
};

HWY_INLINE Offsets offsetsOf(Words u, Words v) {
  const Words du = u - words(128), dv = v - words(128);
  // Green needs more precision than a lane has. This estimate is right or one too low, and the
  // remainder, which is small enough to survive the wrap-around, tells which.
  const Words estimate = hn::ShiftRight<7>(du * words(-44) + dv * words(-92) - words(64));
  const Words remainder = du * words(-3455) + dv * words(-7169) - estimate * words(10000);
  return {dv + MulHigh(dv, words(26706)),  // 1.4075 = 1 + 26706 / 65536
          estimate - VecFromMask(d16, remainder > words(9999)),
          du + du + MulHigh(du, words(-14483))};  // 1.779 = 2 - 14483 / 65536
}

/// A signed offset per byte, as one amount to add and one to subtract.
struct Shift {
  Bytes up, down;

  HWY_INLINE Bytes operator()(Bytes luma) const {
    return SaturatedSub(SaturatedAdd(luma, up), down);
  }
};

HWY_INLINE Shift shiftOf(Words even, Words odd) {
  const Words evenUp = Max(even, Zero(d16)), oddUp = Max(odd, Zero(d16));
  return {mergeBytes(evenUp, oddUp), mergeBytes(evenUp - even, oddUp - odd)};
}

void convertYuvBlocks(YuvToRgbRow row, int width) {
  ptrdiff_t x = 0;
  for (; x + kStep <= width; x += kStep) {
    const Bytes pairs = LoadU(d8, row.chroma + x);
    const Words u = row.uIndex == 0 ? evenBytes(pairs) : oddBytes(pairs);
    const Words v = row.uIndex == 0 ? oddBytes(pairs) : evenBytes(pairs);
    if (HWY_UNLIKELY(!AllFalse(d16, And(u == words(kIrregularU), v == words(kIrregularV))))) {
      plain::convertBlocks(row, x, x + kStep, rgbOf);
      continue;
    }
    const Offsets offsets = offsetsOf(u, v);
    const Shift r = shiftOf(offsets.r, offsets.r), g = shiftOf(offsets.g, offsets.g),
                b = shiftOf(offsets.b, offsets.b);
    for (int i = 0; i < 2; ++i) {
      const Bytes luma = LoadU(d8, row.luma[i] + x);
      StoreInterleaved3(r(luma), g(luma), b(luma), d8, row.rgb[i] + 3 * x);
    }
  }
  plain::convertBlocks(row, x, width, rgbOf);
}

void fillRgbEntries(int y, int u, uint8_t* entries) {
  const Bytes luma = Set(d8, static_cast<uint8_t>(y));
  Bytes vs = Iota(d8, 0);
  for (int v = 0; v < 256; v += kStep, vs += Set(d8, kStep)) {
    const Offsets even = offsetsOf(words(u), evenBytes(vs));
    const Offsets odd = offsetsOf(words(u), oddBytes(vs));
    StoreInterleaved3(shiftOf(even.r, odd.r)(luma), shiftOf(even.g, odd.g)(luma),
                      shiftOf(even.b, odd.b)(luma), d8, entries + 3 * v);
  }
  if (u == kIrregularU) entries[3 * kIrregularV + 1] = rgbOf(y, u, kIrregularV).g;
}

/// The weights of one channel of yuvOf(), and its zero level.
struct Weights {
  int r, g, b, level;
};

constexpr Weights kY{66, 129, 25, 16};
constexpr Weights kU{-38, -74, 112, 128};
constexpr Weights kV{112, -94, -18, 128};

struct Pixels {
  Bytes r, g, b;

  /// The even or odd pixels' channel, in the high byte of each lane.
  template <Words kHalf(Bytes)>
  HWY_INLINE Words weigh(Weights w) const {
    return kHalf(r) * words(w.r) + kHalf(g) * words(w.g) + kHalf(b) * words(w.b) +
           words(128 + 256 * w.level);
  }
};

HWY_INLINE Pixels loadPixels(const uint8_t* rgb) {
  Bytes r, g, b;
  LoadInterleaved3(d8, rgb, r, g, b);
  return {r, g, b};
}

HWY_INLINE Bytes mergeHighBytes(Words even, Words odd) {
  return BitCast(d8, OrAnd(oddBytes(BitCast(d8, even)), odd, words(0xFF00)));
}

HWY_INLINE Bytes channelOf(const Pixels& pixels, Weights weights) {
  return mergeHighBytes(pixels.weigh<evenBytes>(weights), pixels.weigh<oddBytes>(weights));
}

void convertRgbBlocks(RgbToYuvRow row, int width) {
  const Weights first = row.uIndex == 0 ? kU : kV, second = row.uIndex == 0 ? kV : kU;
  ptrdiff_t x = 0;
  for (; x + kStep <= width; x += kStep) {
    const Pixels top = loadPixels(row.rgb[0] + 3 * x);
    StoreU(channelOf(top, kY), d8, row.luma[0] + x);
    StoreU(mergeHighBytes(top.weigh<evenBytes>(first), top.weigh<evenBytes>(second)), d8,
           row.chroma + x);
    StoreU(channelOf(loadPixels(row.rgb[1] + 3 * x), kY), d8, row.luma[1] + x);
  }
  plain::convertBlocks(row, x, width, yuvOf);
}

void fillYuvEntries(int r, int g, uint8_t* entries) {
  Pixels pixels{Set(d8, static_cast<uint8_t>(r)), Set(d8, static_cast<uint8_t>(g)), Iota(d8, 0)};
  for (int b = 0; b < 256; b += kStep, pixels.b += Set(d8, kStep)) {
    StoreInterleaved3(channelOf(pixels, kY), channelOf(pixels, kU), channelOf(pixels, kV), d8,
                      entries + 3 * b);
  }
}

}  // namespace
}  // namespace zev::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace zev {

HWY_EXPORT(convertYuvBlocks);
void convertBlocks(const YuvToRgbRow& row, int width) {
  HWY_DYNAMIC_DISPATCH(convertYuvBlocks)(row, width);
}

HWY_EXPORT(convertRgbBlocks);
void convertBlocks(const RgbToYuvRow& row, int width) {
  HWY_DYNAMIC_DISPATCH(convertRgbBlocks)(row, width);
}

HWY_EXPORT(fillRgbEntries);
void fillRgbEntries(int y, int u, uint8_t* entries) {
  HWY_DYNAMIC_DISPATCH(fillRgbEntries)(y, u, entries);
}

HWY_EXPORT(fillYuvEntries);
void fillYuvEntries(int r, int g, uint8_t* entries) {
  HWY_DYNAMIC_DISPATCH(fillYuvEntries)(r, g, entries);
}

}  // namespace zev
#endif
