#include "multifusion/src/gaussian_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "multifusion/src/gaussian_kernels.h"
#include "multifusion/src/opencv_adapter.h"
#include "utils/src/buffer.h"

namespace zev {
namespace {

/// Weights have 8 fraction bits and add up to one exactly.
constexpr int kWeightBits = 8;
constexpr int kOne = 1 << kWeightBits;

/// The fixed-point taps of a side. The outer ones are rounded in turn from the edge inwards, each
/// taking the rounding error of the one before, and the middle tap takes what they leave.
Buffer<int32_t> fixedTaps(int size, double sigma) {
  auto exact = allocate<double>(size);
  auto taps = allocate<int32_t>(size);
  if (!exact || !taps || !opencv::gaussianKernel(size, sigma, exact.get())) return {};
  double error = 0;
  int32_t outer = 0;
  for (int i = 0; i < size / 2; ++i) {
    const double wanted = exact[i] * kOne + error;
    const double rounded = std::nearbyint(wanted);
    error = wanted - rounded;
    taps[i] = taps[size - 1 - i] = static_cast<int32_t>(rounded);
    outer += 2 * taps[i];
  }
  taps[size / 2] = kOne - outer;
  return taps;
}

/// The row `offset` away from `at`, borders replicated.
int64_t clampedRow(int64_t at, int64_t offset, int count) {
  return std::clamp<int64_t>(at + offset, 0, count - 1);
}

}  // namespace

bool smoothGaussian(ConstPlane source, Plane target, int kernelWidth, int kernelHeight,
                    double sigma) {
  if (kernelWidth < 1 || kernelHeight < 1 || kernelWidth % 2 == 0 || kernelHeight % 2 == 0 ||
      source.empty() || target.width != source.width || target.height != source.height) {
    return false;
  }
  const int width = source.width, height = source.height;
  const int64_t columnReach = kernelWidth / 2, rowReach = kernelHeight / 2;
  const auto columnTaps = fixedTaps(kernelWidth, sigma), rowTaps = fixedTaps(kernelHeight, sigma);
  // Each row blurred along itself, at 8 fraction bits: at most 255 * 256, so exact in 16 bits.
  // Then each column, at 16 fraction bits.
  const auto across = allocate<uint16_t>(source.area());
  const auto sums = allocate<uint32_t>(width);
  const auto padded = allocate<uint8_t>(width + 2 * columnReach);
  if (!columnTaps || !rowTaps || !across || !sums || !padded) return false;

  // 16-bit lanes where the values allow it, which every vector unit multiplies quickly.
  for (int y = 0; y < height; ++y) {
    const uint8_t* samples = source.row(y);
    std::fill_n(padded.get(), columnReach, samples[0]);
    std::memcpy(padded.get() + columnReach, samples, width);
    std::fill_n(padded.get() + columnReach + width, columnReach, samples[width - 1]);
    uint16_t* blurred = across.get() + static_cast<size_t>(y) * width;
    std::fill_n(blurred, width, 0);
    for (int i = 0; i < kernelWidth; ++i) {
      addTap(padded.get() + i, static_cast<uint16_t>(columnTaps[i]), blurred, width);
    }
  }
  for (int y = 0; y < height; ++y) {
    std::fill_n(sums.get(), width, 0);
    for (int j = 0; j < kernelHeight; ++j) {
      const uint16_t* blurred =
          across.get() + clampedRow(y, j - rowReach, height) * static_cast<int64_t>(width);
      addTap(blurred, static_cast<uint32_t>(static_cast<uint16_t>(rowTaps[j])), sums.get(), width);
    }
    uint8_t* out = target.row(y);
    constexpr uint32_t kHalf = 1u << (2 * kWeightBits - 1);
    for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((sums[x] + kHalf) >> 16);
  }
  return true;
}

}  // namespace zev
