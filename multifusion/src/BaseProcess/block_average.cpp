/*
 * Averages 8-bit planes over boxes around each pixel and reports figures of the source beside the
 * averages. BlockAverage() leaves the work to boxFilter(), which can split it into jobs, while the
 * others read their boxes row by row from an integral image. That image is built here, or comes
 * from the caller when several workers share it. The functions that build one set the source mean
 * first, so it is valid even if they return early for lack of memory.
 */
#include "zev/block_average.h"

#include <algorithm>
#include <cstdlib>

#include "multifusion/src/BaseProcess/box_filter.h"
#include "multifusion/src/BaseProcess/plane_statistics.h"
#include "platform/log.h"
#include "utils/src/jobs.h"

using namespace zev;

namespace {

// The longer side decides, so a plane of 1080 by 10 is also split into jobs.
constexpr int kParallelSide = 1080;
constexpr int kJobCount = 4;
constexpr int kMaxKernelDisagreement = 7;
constexpr int kMaxStrayCount = 20;  // A level with no more samples is not yet the first bin.

constexpr LogSite kJobSite{"multithreadEngineBaseProcess", 27};
constexpr char kLoggedSource[] = "multifusion/src/BaseProcess";

/// The box of these functions. An end before the plane, which only a kernel below 1 gives, moves
/// to its far side.
Reach boxReach(int kernel, int lowestEnd = 0) {
  Reach reach = centredReach(kernel);
  reach.lowestEnd = lowestEnd;
  reach.wrapsEnd = true;
  return reach;
}

}  // namespace

void BlockAverage(const unsigned char* source, unsigned char* target, int* mean, int width,
                  int stride, int height, int kernel) {
  const ConstPlane plane{source, width, height, stride};
  const int jobCount = std::max(width, height) >= kParallelSide ? kJobCount : 1;
  uint64_t sum = 0;
  // The filter sums the source on its way, which saves a second pass. When it fails, the sum is
  // not usable, but nothing has been written to the target yet, so planeMean() still reads the
  // source's own samples.
  const bool filtered = boxFilter(plane, boxReach(kernel), {target, width, height, stride},
                                  BoxDivision::kExact, jobCount, &sum);
  *mean = filtered ? meanOf(plane, sum) : planeMean(plane);
}

void BlockAverageX(const unsigned char* source, unsigned char* target, int* mean, int width,
                   int stride, int height, int kernel1, int kernel2) {
  const ConstPlane plane{source, width, height, stride};
  *mean = planeMean(plane);
  const OwnedIntegral integral(plane);
  if (!integral) return;
  const Buffer<uint8_t> rivalRow = allocate<uint8_t>(width);
  if (!rivalRow) return;

  for (int y = 0; y < height; ++y) {
    uint8_t* row = target + ptrdiff_t{y} * stride;
    boxFilterRow(integral.view(), y, boxReach(kernel1), row);
    boxFilterRow(integral.view(), y, boxReach(kernel2), rivalRow.get());
    // The first kernel wins unless the two are more than 7 apart: 100 and 107 give 100, but 100
    // and 108 give 108.
    std::transform(row, row + width, rivalRow.get(), row, [](uint8_t first, uint8_t second) {
      return std::abs(first - second) <= kMaxKernelDisagreement ? first : second;
    });
  }
}

void BlockAverage2(const unsigned char* source, unsigned char* targets, int* mean, int* firstBin,
                   int width, int stride, int height, const int* kernels, int kernelCount) {
  // BlockAverage3() does not clear the histogram it is given, so the counts must start at zero
  // here.
  int histogram[kLevelCount] = {};
  BlockAverage3(source, targets, mean, histogram, firstBin, width, stride, height, kernels,
                kernelCount);
}

void BlockAverage3(const unsigned char* source, unsigned char* targets, int* mean,
                   int histogram[256], int* firstBin, int width, int stride, int height,
                   const int* kernels, int kernelCount) {
  const ConstPlane plane{source, width, height, stride};
  *mean = planeMean(plane);
  addCounts(plane, histogram);
  int* const white = histogram + kLevelCount - 1;
  // The last level is left out of the search and marks that nothing was found; *firstBin then
  // keeps the caller's value. Counts of 3, 20 and 21 at levels 0, 1 and 2 give 2.
  const int* bin = std::find_if(histogram, white, [](int count) { return count > kMaxStrayCount; });
  if (bin != white) *firstBin = static_cast<int>(bin - histogram);

  const OwnedIntegral integral(plane);
  if (!integral) return;
  // The target planes lie one after another, each of height * stride bytes. The wide index keeps
  // that product from overflowing an int.
  for (ptrdiff_t i = 0; i < kernelCount; ++i) {
    const Reach reach = boxReach(kernels[i], 1);
    const Plane means{targets + i * height * stride, width, height, stride};
    for (int y = 0; y < height; ++y) boxFilterRow(integral.view(), y, reach, means.row(y));
  }
}

// Each worker fills the rows of its own band. The integral image must be complete before the first
// worker starts, as it is read without any waiting.
void BlockAverageByIntegralMultiThread(const uint32_t* integral, unsigned char* target, int width,
                                       int stride, int height, int kernel, int workerCount,
                                       int workerIndex) {
  const Plane means{target, width, height, stride};
  if (means.empty()) return;
  const RowBand band = rowBand(workerCount, workerIndex, height);
  for (int y = band.begin; y < band.end; ++y) {
    boxFilterRow({integral, width, height}, y, boxReach(kernel), means.row(y));
  }
}

// The worker's count and index choose the band of rows. A task of another type is logged and
// writes nothing.
void* multithreadEngineBaseProcess(CZEVParallelParam* worker, void* job) {
  const auto& task = *static_cast<const SBaseProcessJob*>(job);
  if (task.type == BASE_PROCESS_BOX_AVERAGE) {
    BlockAverageByIntegralMultiThread(task.integral, task.target, task.width, task.stride,
                                      task.height, task.kernel, worker->count, worker->index);
  } else {
    logUnknownTask(kJobSite, task.type, kLoggedSource);
  }
  return nullptr;
}
