/*
 * Computes the mean and the capped variance of the box around each pixel of one square block. The
 * block is widened by the reach of its boxes and cut to the plane, then integral images of its
 * samples and of their squares are built in the caller's buffers. Each box is read from both
 * images. Pixels whose boxes would leave the plane keep their old output.
 */
#include <algorithm>

#include "multifusion/src/BaseProcess/box_window.h"
#include "zev/block_average.h"

using namespace zev;

namespace {

constexpr int64_t kMaxVariance = 6400;

/// Columns or rows [begin, end).
struct Range {
  int begin;
  int end;

  int size() const { return end - begin; }
};

Range clipped(int64_t begin, int64_t end, int size) {
  const int64_t first = std::clamp<int64_t>(begin, 0, size);
  // The end is held at or after the beginning, so a block outside the plane becomes an empty
  // range: 120 to 130 in a size of 100 gives 100 to 100.
  return {static_cast<int>(first), static_cast<int>(std::clamp<int64_t>(end, first, size))};
}

/// One direction of the block.
struct Extent {
  Range summed;   ///< The block with the margins that its boxes reach.
  Range written;  ///< The pixels whose boxes are whole.
};

Extent extentOf(int64_t start, int blockSize, Reach reach, int size) {
  const int64_t end = start + blockSize;
  // With a reach of 2 on both sides and a size of 100, a block of 32 from 80 sums 78 to 100 and
  // writes 80 to 98.
  return {clipped(start - reach.before, end + reach.after, size),
          clipped(std::max(start, reach.before), std::min(end, size - reach.after), size)};
}

struct Moments {
  uint8_t mean = 0;
  int16_t variance = 0;
};

// The area must be at least 1, as it divides. Samples 1, 2, 4 and 4 have sum 11, mean 2 and
// remainder 3, so meanPart is 2 * 14 + 9 / 4 = 30 and the variance (37 - 30) / 4 = 1, both rounded
// down.
Moments momentsOf(Integral sums, Integral squareSums, Box box) {
  const int64_t area = box.area();
  const Span columns{box.left, box.right};
  const Span rows{box.top, box.bottom};
  const int64_t sum = bandOf(sums, rows).sum(columns);
  const int64_t squareSum = bandOf(squareSums, rows).sum(columns, kMaxSquaresPerSum);
  const int64_t mean = sum / area;
  const int64_t remainder = sum % area;
  // This is sum * sum / area, in terms that stay small.
  const int64_t meanPart = mean * (sum + remainder) + remainder * remainder / area;
  const int64_t variance = (squareSum - meanPart) / area;
  return {static_cast<uint8_t>(mean), static_cast<int16_t>(std::min(variance, kMaxVariance))};
}

}  // namespace

void CalculateBlockMeanVar(const unsigned char* source, unsigned char* means, int16_t* variances,
                           int width, int stride, int height, int kernel, int blockTop,
                           int blockLeft, int blockSize, const int32_t squares[256], int /*unused*/,
                           int32_t* sums, int32_t* squareSums) {
  const ConstPlane plane{source, width, height, stride};
  if (plane.empty()) return;
  const Reach reach = centredReach(kernel);
  const Extent columns = extentOf(blockLeft, blockSize, reach, width);
  const Extent rows = extentOf(blockTop, blockSize, reach, height);

  const ConstPlane region = plane.window(columns.summed.begin, rows.summed.begin,
                                         columns.summed.size(), rows.summed.size());
  auto sumPlane = asIntegral(sums, region.width, region.height);
  auto squareSumPlane = asIntegral(squareSums, region.width, region.height);
  // The pitch follows from the block and kernel alone, so the buffers keep one layout even where
  // the plane's edge cuts the region.
  sumPlane.pitch = squareSumPlane.pitch = ptrdiff_t{blockSize} + kernel + 1;
  buildIntegral(region, sumPlane);
  // The variance is right only if the caller's table holds the square of each level.
  buildIntegral(region, squareSumPlane, [squares](uint8_t sample) { return squares[sample]; });

  for (int y = rows.written.begin; y < rows.written.end; ++y) {
    for (int x = columns.written.begin; x < columns.written.end; ++x) {
      // The sums start at the region's corner, so the box is placed relative to it, while the
      // results below go to the pixel's position in the whole plane.
      const Box box = boxAround(region, x - columns.summed.begin, y - rows.summed.begin, reach);
      // A kernel below 0 crosses the box in both directions, which leaves its area right.
      const Moments moments = box.area() < 1 ? Moments{} : momentsOf(sumPlane, squareSumPlane, box);
      const ptrdiff_t offset = ptrdiff_t{y} * stride + x;
      if (means) means[offset] = moments.mean;
      variances[offset] = moments.variance;
    }
  }
}
