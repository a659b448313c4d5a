/*
 * Finds a representative value around a pixel, either as the mean of a window in an integral image
 * or from four samples placed diagonally around it. The simpler functions return those values
 * directly. The GetProperSize functions also compare them, so that differing surroundings do not
 * blur the result.
 */
#include "zev/window_average.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

#include "multifusion/src/BaseProcess/box_window.h"

using namespace zev;

namespace {

constexpr int kNearRadius = 4;
constexpr int kFarRadius = 8;
constexpr int kMaxSpread = 20;  // Values further apart are not alike.
// The ratio is the stricter limit for small values: 10 and 14 are only 4 apart, but 10 * 1.3 = 13
// does not reach 14.
constexpr double kMaxRatio = 1.3;
constexpr int kMaxSeedSize = 6;

using Corners = std::array<int, 4>;

template <typename ValueAt>
Corners aroundPixel(int64_t x, int64_t y, int64_t radius, ValueAt valueAt) {
  // The order is top left, top right, bottom left, bottom right, and callers receive the values in
  // it.
  return {valueAt(x - radius, y - radius), valueAt(x + radius, y - radius),
          valueAt(x - radius, y + radius), valueAt(x + radius, y + radius)};
}

template <typename T>
Corners cornersOf(PlaneOf<const T> plane, int x, int y, int64_t radius) {
  // Clamping needs an upper bound that is not below 0, which an empty plane cannot give.
  if (plane.empty()) return {};
  return aroundPixel(x, y, radius, [plane](int64_t column, int64_t row) -> int {
    // Near an edge, positions outside the plane take the nearest sample on its border.
    return plane.at(std::clamp<int64_t>(column, 0, plane.width - 1),
                    std::clamp<int64_t>(row, 0, plane.height - 1));
  });
}

// The distance from the pixel to the centre of each quarter of the window: 2 for a size of 8,
// whose blocks are 4 wide.
int64_t quarterOf(int size) { return (int64_t{size} + 1) >> 2; }

int meanOf(const Corners& corners) {
  // The sum is in 64 bits, because four large int values would overflow.
  return static_cast<int>(std::accumulate(corners.begin(), corners.end(), int64_t{0}) >> 2);
}

/// A lowest corner of 0 is a window that had no mean, and passes.
bool areAlike(const Corners& corners) {
  const auto [lowest, highest] = std::minmax_element(corners.begin(), corners.end());
  const double high = *highest;
  const double low = *lowest == 0 ? high : *lowest;
  return low * kMaxRatio >= high && high - low <= kMaxSpread;
}

int windowMean(Integral integral, int64_t x, int64_t y, int64_t size) {
  if (integral.empty()) return 0;
  // An even window reaches one further on one side: a size of 6 gives 3 and 2, which with the
  // pixel itself make 6.
  const Box box = boxAround(integral, x, y, Reach{size >> 1, (size - 1) >> 1});
  // A window with less than a quarter of its area in the box counts as having no mean. For a size
  // of 6, that is fewer than 9 pixels.
  return box.area() < size * size / 4 ? 0 : boxMean(integral, box);
}

}  // namespace

int GetAverageInWindow(const int32_t* integral, int width, int height, int x, int y, int size) {
  return windowMean(asIntegral(integral, width, height), x, y, size);
}

void GetFourBlockAverage(const int32_t* integral, int means[4], int width, int height, int x, int y,
                         int size) {
  const Corners blocks = aroundPixel(x, y, quarterOf(size), [&](int64_t column, int64_t row) {
    return windowMean(asIntegral(integral, width, height), column, row, size >> 1);
  });
  std::copy(blocks.begin(), blocks.end(), means);
}

void GetFourBlockAverage2(const int32_t* values, int corners[4], int width, int height, int x,
                          int y, int size) {
  const Corners found = cornersOf<int32_t>({values, width, height}, x, y, quarterOf(size));
  std::copy(found.begin(), found.end(), corners);
}

void GetFourBlockAverage3(const unsigned char* plane, int corners[4], int width, int stride,
                          int height, int x, int y) {
  const Corners found = cornersOf<uint8_t>({plane, width, height, stride}, x, y, kNearRadius);
  std::copy(found.begin(), found.end(), corners);
}

int GetProperSizeAverage(const int32_t* values, int width, int height, int x, int y, int size) {
  const PlaneOf<const int32_t> plane{values, width, height};
  // Below a size of 8, samples at a radius of 4 would lie beyond the window. The pixel must be
  // inside the plane, as it is not clamped here.
  if (size < 2 * kNearRadius) return plane.at(x, y);
  const Corners near = cornersOf(plane, x, y, kNearRadius);
  if (!areAlike(near)) return plane.at(x, y);
  if (size < 2 * kFarRadius) return meanOf(near);
  const Corners far = cornersOf(plane, x, y, kFarRadius);
  return areAlike(far) ? plane.at(x, y) : meanOf(far);
}

int GetProperSizeAverage2(const int32_t* integral, int width, int height, int x, int y, int size) {
  int halvings = 0;
  // A size of 30 is halved to 15, 7 and 3. The loop below then widens it to 7, 15 and 31.
  for (; size > kMaxSeedSize; size /= 2) ++halvings;
  const int seedMean = GetAverageInWindow(integral, width, height, x, y, size);

  int mean = seedMean;
  for (; halvings > 0; --halvings) {
    size = 2 * size + 1;
    const int widerMean = GetAverageInWindow(integral, width, height, x, y, size);
    // Each wider mean is compared with the first one, so that a slow drift cannot add up
    // unnoticed. The last window that passed gives the result.
    if (std::abs(int64_t{widerMean} - seedMean) > kMaxSpread) break;
    mean = widerMean;
  }
  return mean;
}

int GetProperSizeAverage3(const unsigned char* plane, int width, int stride, int height, int x,
                          int y) {
  const ConstPlane samples{plane, width, height, stride};
  const Corners corners = cornersOf(samples, x, y, kNearRadius);
  const auto [lowest, highest] = std::minmax_element(corners.begin(), corners.end());
  // A spread of 20 still gives the mean, and 21 gives the pixel itself. The ratio plays no part
  // here, nor does a corner of 0 have a special meaning.
  return *highest - *lowest > kMaxSpread ? samples.at(x, y) : meanOf(corners);
}
