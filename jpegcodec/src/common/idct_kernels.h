// The dequantising inverse DCT to 8x8 and 4x4 adjacent samples, in wrapping 32-bit fixed point.
// The plain twins are the formulas of jpegcodec/tests/idct_model.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zev::jpeg {

/// A dequantised coefficient is its product with the multiplier, less this many bits.
inline constexpr int kDequantShift = 6;

/// A sample is the transform's output less this many bits, around a level of 128.
inline constexpr int kSampleShift = 11;
inline constexpr int32_t kLevel = 128 << kSampleShift;

/// For blocks with AC coefficients. Both read, and then clear, only the corner of the block that
/// the zigzag index `last` can reach.
void inverseDct8(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int last);
void inverseDct4(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int last);

}  // namespace zev::jpeg
