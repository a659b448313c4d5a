/*
 * Compares rectangular patches of 8-bit planes, and measures how strongly a patch varies within
 * itself. The public functions turn a pointer, a stride and a corner into a ConstPlane through
 * patchAt(), and then sum over its rows. Only the size of a patch is checked, so the caller must
 * keep its position inside the plane.
 */
#include "zev/patch_difference.h"

#include <cstdlib>

#include "multifusion/src/BaseProcess/sum_kernels.h"
#include "utils/src/plane.h"

using namespace zev;

namespace {

ConstPlane patchAt(const uint8_t* plane, int stride, int x, int y, int width, int height) {
  if (width < 1 || height < 1) return {};
  // The row offset is widened before the multiplication, so a large plane cannot overflow int.
  return {plane + ptrdiff_t{y} * stride + x, width, height, stride};
}

uint64_t totalDifference(ConstPlane a, ConstPlane b) {
  uint64_t sum = 0;
  for (int y = 0; y < a.height; ++y) sum += sumAbsoluteDifferences(a.row(y), b.row(y), a.width);
  return sum;
}

/// The mean difference between a pixel and the one (dx, dy) further on.
int meanStep(ConstPlane patch, int dx, int dy) {
  // The window shrinks by the step, so that each pixel has its partner inside the patch: with a
  // width of 8 and dx = 1, columns 0 to 6 meet columns 1 to 7.
  const ConstPlane from = patch.window(0, 0, patch.width - dx, patch.height - dy);
  // A patch one pixel wide has no horizontal pairs, and their area of 0 must not become a divisor.
  if (from.empty()) return 0;
  const ConstPlane to = patch.window(dx, dy, from.width, from.height);
  return static_cast<int>(totalDifference(from, to) / from.area());
}

}  // namespace

uint32_t get_diff_sum_v1(const unsigned char* a, const unsigned char* b, int stride, int /*unused*/,
                         int ax, int ay, int bx, int by, int width, int height) {
  return static_cast<uint32_t>(totalDifference(patchAt(a, stride, ax, ay, width, height),
                                               patchAt(b, stride, bx, by, width, height)));
}

uint32_t get_diff_sum_theta_v1(const unsigned char* a, const unsigned char* b, int stride,
                               int /*unused*/, int ax, int ay, int bx, int by, int width,
                               int height, int threshold) {
  const ConstPlane first = patchAt(a, stride, ax, ay, width, height);
  const ConstPlane second = patchAt(b, stride, bx, by, width, height);
  uint32_t sum = 0;
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) {
      const int difference = std::abs(first.at(x, y) - second.at(x, y));
      // The threshold itself does not count: at 10, a difference of 10 adds nothing and one of 11
      // adds 121.
      sum += difference > threshold ? difference * difference : 0;
    }
  }
  return sum;
}

int get_patch_gradient_v1(const unsigned char* plane, int stride, int /*unused*/, int x, int y,
                          int width, int height) {
  const ConstPlane patch = patchAt(plane, stride, x, y, width, height);
  // Each mean is truncated before the addition, so 1.9 and 1.9 make 2.
  return meanStep(patch, 1, 0) + meanStep(patch, 0, 1);
}
