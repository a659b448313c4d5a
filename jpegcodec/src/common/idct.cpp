/*
 * Turns a block of quantised coefficients into 8x8, 4x4, 2x2 or 1x1 samples and clears the
 * coefficients it reads. The three larger sizes share one path: adjacent samples go straight to
 * the target, while spread or duplicated ones pass through a small buffer. On that path a block
 * whose last index is 0 becomes a flat fill, since the mean adds the same to every sample. The
 * multipliers must come from deriveMultipliers with the shift of the size in use.
 */
#include "jpegcodec/src/common/idct.h"

#include <algorithm>
#include <cstring>

#include "jpegcodec/src/common/blocks.h"
#include "jpegcodec/src/common/idct_kernels.h"

namespace zev::jpeg {
namespace {

/// Dequantises a coefficient and clears it. The product wraps, and the result has 26 bits.
int32_t takeCoefficient(int16_t* block, const int32_t* multipliers, int position) {
  // Unsigned arithmetic makes the wrap defined, and a negative coefficient still yields the right
  // low 32 bits. A multiplier of 16384 and a coefficient of -3 give -49152, which the shift turns
  // into -768.
  const uint32_t product = static_cast<uint32_t>(multipliers[position]) * block[position];
  block[position] = 0;
  return static_cast<int32_t>(product) >> kDequantShift;
}

uint8_t clip(int32_t sample) { return std::clamp(sample, 0, 255); }
uint8_t toSample(int32_t value) { return clip((value + kLevel) >> kSampleShift); }

// Reads and clears coefficients 0, 1, 8 and 9 whatever the last index is, and leaves the others in
// the block.
void inverseDct2(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                 int /*last*/) {
  const int32_t mean = takeCoefficient(block, multipliers, 0);
  const int32_t across = takeCoefficient(block, multipliers, 1);
  const int32_t down = takeCoefficient(block, multipliers, kBlockSide);
  const int32_t diagonal = takeCoefficient(block, multipliers, kBlockSide + 1);
  target[0] = toSample(mean + down + across + diagonal);
  target[1] = toSample(mean + down - across - diagonal);
  target[pitch] = toSample(mean - down + across - diagonal);
  target[pitch + 1] = toSample(mean - down - across + diagonal);
}

template <int kSide, auto kKernel>
void transformAdjacent(uint8_t* target, ptrdiff_t pitch, int16_t* block, const int32_t* multipliers,
                       int last) {
  if (last != 0) return kKernel(target, pitch, block, multipliers, last);
  const uint8_t flat = toSample(takeCoefficient(block, multipliers, 0));
  for (int row = 0; row < kSide; ++row) std::memset(target + row * pitch, flat, kSide);
}

/// The rare layouts, kept out of line so that the common one needs no stack frame.
template <int kSide, auto kKernel>
[[gnu::noinline]] void transformSpread(uint8_t* target, int16_t* block, ptrdiff_t step,
                                       ptrdiff_t pitch, const int32_t* multipliers, bool duplicate,
                                       int last) {
  uint8_t samples[kSide * kSide];
  transformAdjacent<kSide, kKernel>(samples, kSide, block, multipliers, last);
  for (int row = 0; row < kSide; ++row) {
    for (int copy = 0; copy <= (duplicate ? 1 : 0); ++copy) {
      // A duplicated row goes to two lines half a pitch apart, so pitch then spans two lines: at a
      // pitch of 64, row 1 lands at offsets 64 and 96.
      uint8_t* const line = target + row * pitch + copy * (pitch / 2);
      for (int x = 0; x < kSide; ++x) line[x * step] = samples[row * kSide + x];
    }
  }
}

template <int kSide, auto kKernel>
void transform(uint8_t* target, int16_t* block, int step, int pitch, const int32_t* multipliers,
               bool duplicate, int last) {
  if (step == 1 && !duplicate) {
    transformAdjacent<kSide, kKernel>(target, pitch, block, multipliers, last);
  } else {
    transformSpread<kSide, kKernel>(target, block, step, pitch, multipliers, duplicate, last);
  }
}

}  // namespace

void deriveMultipliers(const JpgQuantTable& table, int scaleShift, int32_t* multipliers) {
  for (int i = 0; i < kBlockSize; ++i) {
    // Entry i multiplies block[i], where index 8 starts the second row, so both tables are read in
    // row order, not zigzag.
    multipliers[i] = table.values[i] * jpg_idct_scale_tbl[scaleShift][i];
  }
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

void JpgDQIDCT8(uint8_t* target, int16_t* block, int32_t step, int32_t pitch,
                const int32_t* multipliers, int32_t duplicate, int32_t last, int32_t* /*work*/) {
  transform<8, inverseDct8>(target, block, step, pitch, multipliers, duplicate, last);
}

void JpgDQIDCT4(uint8_t* target, int16_t* block, int32_t step, int32_t pitch,
                const int32_t* multipliers, int32_t duplicate, int32_t last, int32_t* /*work*/) {
  transform<4, inverseDct4>(target, block, step, pitch, multipliers, duplicate, last);
}

void JpgDQIDCT2(uint8_t* target, int16_t* block, int32_t step, int32_t pitch,
                const int32_t* multipliers, int32_t duplicate, int32_t last, int32_t* /*work*/) {
  transform<2, inverseDct2>(target, block, step, pitch, multipliers, duplicate, last);
}

// A quantiser of 16 makes the multiplier 1024, so a coefficient of 10 gives 10240, then 160 after
// dequantising, and the sample is 20 + 128 = 148.
void JpgDQIDCT1(uint8_t* target, int16_t* block, int32_t /*step*/, int32_t pitch,
                const int32_t* multipliers, int32_t duplicate, int32_t /*last*/,
                int32_t* /*work*/) {
  // This scale's factor is 64 in place of 16384, which leaves 3 fractional bits.
  *target = clip((takeCoefficient(block, multipliers, 0) >> 3) + 128);
  if (duplicate) target[pitch / 2] = *target;
}
