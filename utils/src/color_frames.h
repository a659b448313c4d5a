// Colour conversion of a band of rows, by the formulas or through a dictionary.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utils/src/jobs.h"
#include "utils/src/plane.h"
#include "zev/image.h"

namespace zev {

inline constexpr size_t kDictionaryBytes = size_t{3} << 24;

constexpr size_t dictionaryOffset(size_t a, size_t b, size_t c) {
  return 3 * (a << 16 | b << 8 | c);
}

/// A two-plane 4:2:0 frame. Its chroma rows, and the pixels of its RGB form, have the luma's pitch.
template <typename Byte>
struct TwoPlaneFrame {
  PlaneOf<Byte> luma;
  Byte* chroma;
  uint32_t format;

  int uIndex() const { return format == IMG_FMT_NV21 ? 1 : 0; }
  Byte* chromaOfRow(int y) const { return chroma + y / 2 * luma.pitch; }
};

// A band begins on an even row. Without a dictionary the formulas are used.
void convertToRgb(const TwoPlaneFrame<const uint8_t>& yuv, uint8_t* rgb, RowBand rows,
                  const uint8_t* dictionary = nullptr);
void convertToYuv(const uint8_t* rgb, const TwoPlaneFrame<uint8_t>& yuv, RowBand rows,
                  const uint8_t* dictionary = nullptr);
void remapYuv(const TwoPlaneFrame<uint8_t>& yuv, RowBand rows, const uint8_t* dictionary);

}  // namespace zev
