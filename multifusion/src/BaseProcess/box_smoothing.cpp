/*
 * Blurs planes in place with the means of boxes that are clipped at the edges, and fills integral
 * images for callers. Byte planes and separated pairs go through boxFilter(), while the 16-bit and
 * the stepped version first build an integral image, so that samples can be overwritten while
 * later boxes still read the old sums. When memory runs out, the samples stay as they were.
 */
#include "zev/box_smoothing.h"

#include <algorithm>

#include "multifusion/src/BaseProcess/box_filter.h"
#include "utils/src/pair_kernels.h"
#include "zev/yuv_packing.h"

using namespace zev;

namespace {

// The limits of smoothimgAverage_neon().
constexpr int kMaxFastKernel = 250;
constexpr int kMinFastWidth = 8;
constexpr size_t kMaxFastArea = size_t{1} << 24;

// Kernels of 4 and 5 both reach 2 each way. As the start is exclusive, the box of column 10 holds
// the four columns 9 to 12.
Reach reachOf(int kernel) { return {kernel / 2, kernel / 2}; }

/// @return Whether the plane was smoothed.
bool smooth(Plane plane, int kernel, BoxDivision division = BoxDivision::kExact) {
  return boxFilter(plane, reachOf(kernel), plane, division);
}

}  // namespace

int countGrayRegonSum(int width, int height, const unsigned char* plane, int32_t* integral) {
  return countGrayRegonSumUint32(width, height, plane, asIntegral(integral, width, height).data);
}

int countGrayRegonSumUint32(int width, int height, const unsigned char* plane, uint32_t* integral) {
  buildIntegral<const uint8_t, uint32_t>({plane, width, height}, {integral, width, height});
  return 0;
}

// Sums of 16-bit samples need 64 bits: 65538 samples of 65535 already exceed 32.
int countGrayRegonSumShort(int width, int height, const uint16_t* plane, uint64_t* integral) {
  buildIntegral<const uint16_t, uint64_t>({plane, width, height}, {integral, width, height});
  return 0;
}

void smoothimgAverage(unsigned char* plane, int width, int height, int kernel) {
  smooth({plane, width, height}, kernel);
}

void smoothimgAverageShort(uint16_t* plane, int width, int height, int kernel) {
  const PlaneOf<uint16_t> samples{plane, width, height};
  const OwnedIntegral<uint64_t> integral(samples);
  if (!integral) return;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A box crossed in both directions has the sum and the area of the box between its ends.
      const Box box = boxAround(samples, x, y, reachOf(kernel));
      const int64_t area = box.area();
      samples.at(x, y) = area < 1 ? 0 : boxSum(integral.view(), box) / area;
    }
  }
}

void smoothimgAverage_neon(unsigned char* plane, int width, int height, int kernel) {
  // A kernel of 250 gives boxes of at most 62500 pixels, within the 2^16 that division by
  // reciprocal allows. Outside these limits the plane is left as it is.
  if (kernel > kMaxFastKernel || width < kMinFastWidth || areaOf(width, height) > kMaxFastArea) {
    return;
  }
  smooth({plane, width, height}, kernel, BoxDivision::kByReciprocal);
}

void smoothimgAverageWithStep(unsigned char* plane, int width, int height, int kernel, int step) {
  if (step < 1) return;
  const Plane samples{plane, width, height};
  const OwnedIntegral integral(samples);
  if (!integral) return;
  for (int y = 0; y < height; ++y) {
    // The row above is already finished, since rows go downwards and row 0 is computed. For a step
    // of 3, rows 1 and 2 repeat row 0.
    if (y % step != 0) {
      std::copy_n(samples.row(y - 1), width, samples.row(y));
      continue;
    }
    for (int64_t x = 0; x < width; x += step) {
      const int mean = boxMean(integral.view(), boxAround(samples, x, y, reachOf(kernel)));
      std::fill_n(&samples.at(x, y), std::min<int64_t>(step, width - x), mean);
    }
  }
}

void smoothimgUV(unsigned char* pairs, int rowBytes, int frameHeight, int kernel) {
  const int width = rowBytes / 2;
  const int height = frameHeight / 2;
  const size_t area = areaOf(width, height);
  if (area == 0) return;
  const Buffer<uint8_t> components = allocate<uint8_t>(2 * area);
  if (!components) return;
  const Plane first{components.get(), width, height};
  const Plane second{components.get() + area, width, height};

  splitUV(pairs, first.data, second.data, rowBytes, frameHeight);
  // Both components are smoothed before any pair is written, so a failure cannot leave one
  // smoothed and the other not.
  if (!smooth(first, kernel) || !smooth(second, kernel)) return;
  for (ptrdiff_t y = 0; y < height; ++y) {
    interleavePairs(first.row(y), second.row(y), pairs + y * rowBytes, width);
  }
}
