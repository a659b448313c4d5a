/*
 * Averages and counts the samples of 8-bit planes, row by row so that bytes between rows stay out
 * of the result. Sums and counts are kept in 64 bits, and become int only in what is handed out.
 */
#include "multifusion/src/BaseProcess/plane_statistics.h"

#include "multifusion/src/BaseProcess/sum_kernels.h"

namespace zev {

int planeMean(ConstPlane plane) {
  if (plane.empty()) return 0;
  uint64_t sum = 0;
  for (int y = 0; y < plane.height; ++y) sum += sumSamples(plane.row(y), plane.width);
  return meanOf(plane, sum);
}

int meanOf(ConstPlane plane, uint64_t sum) {
  // An empty plane has no area to divide by.
  return plane.empty() ? 0 : static_cast<int>(sum / plane.area());
}

Histogram histogramOf(ConstPlane plane) {
  // Neighbours are often equal. With a bank each, an increment does not wait for the one before.
  constexpr int kBankCount = 4;
  std::array<Histogram, kBankCount> banks{};
  for (int y = 0; y < plane.height; ++y) {
    const uint8_t* samples = plane.row(y);
    ptrdiff_t x = 0;
    for (; x + kBankCount <= plane.width; x += kBankCount) {
      for (int bank = 0; bank < kBankCount; ++bank) ++banks[bank][samples[x + bank]];
    }
    // The rest of a row goes to the first bank: of 10 samples, the last 2.
    for (; x < plane.width; ++x) ++banks[0][samples[x]];
  }

  Histogram counts{};
  for (const Histogram& bank : banks) {
    for (int level = 0; level < kLevelCount; ++level) counts[level] += bank[level];
  }
  return counts;
}

void addCounts(ConstPlane plane, int* histogram) {
  const Histogram counts = histogramOf(plane);
  for (int level = 0; level < kLevelCount; ++level) {
    // The counts come on top of what the histogram holds, so several planes can share one.
    histogram[level] = static_cast<int>(histogram[level] + counts[level]);
  }
}

}  // namespace zev
