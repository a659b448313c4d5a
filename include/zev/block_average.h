/// @file
/// Box averages of an 8-bit plane, whose cost does not grow with the kernel.
///
/// The box of a kernel k is the k x k square around the pixel; for an even k it reaches one pixel
/// further up and left. It is clipped to the plane without row 0 and column 0, which enter no box.
/// Averages are truncated, and an empty box gives 0.
///
/// The box runs from the entry of the integral image `(k + 2) >> 1` before the pixel to the one
/// `(k - 1) >> 1` after it. A kernel below 1 crosses them over, and the box lies between them: an
/// end before the plane moves to its last column or row, a start beyond the plane gives 0, and a
/// box crossed in one direction only gives the low byte of minus its sum.
///
/// A target has the source's stride and may be the source. The BlockAverage functions take up to 4
/// bytes of heap per pixel; without them they leave the target untouched, but still give their
/// other results. `mean` receives the mean of the whole plane, 0 for an empty one.
#pragma once

#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

struct CZEVParallelParam;

/// The tasks of multithreadEngineBaseProcess().
enum { BASE_PROCESS_BOX_AVERAGE = 0 };

/// A task with the arguments of BlockAverageByIntegralMultiThread().
typedef struct SBaseProcessJob {
  int32_t type;
  const uint32_t* integral;
  unsigned char* target;
  int32_t width;
  int32_t stride;
  int32_t height;
  int32_t kernel;
} SBaseProcessJob;

/// Gives every pixel its box average. From a side of 1080 pixels, four threads share the rows.
ZEV_API void BlockAverage(const unsigned char* source, unsigned char* target, int* mean, int width,
                          int stride, int height, int kernel);

/// Gives every pixel its average with `kernel1`, or that with `kernel2` where the two differ by
/// more than 7.
ZEV_API void BlockAverageX(const unsigned char* source, unsigned char* target, int* mean, int width,
                           int stride, int height, int kernel1, int kernel2);

/// Fills one plane per kernel, `height * stride` bytes apart. Here a box always reaches row 1 and
/// column 1, so a kernel of 1 or 2 leaves no black border.
/// @param firstBin Receives the lowest value below 255 that occurs more than 20 times, if any does.
ZEV_API void BlockAverage2(const unsigned char* source, unsigned char* targets, int* mean,
                           int* firstBin, int width, int stride, int height, const int* kernels,
                           int kernelCount);

/// As BlockAverage2(), but adds the plane's counts to `histogram` and reads `firstBin` from that.
ZEV_API void BlockAverage3(const unsigned char* source, unsigned char* targets, int* mean,
                           int histogram[256], int* firstBin, int width, int stride, int height,
                           const int* kernels, int kernelCount);

/// Writes one worker's rows of BlockAverage().
/// @param integral `width * height` packed entries; (x, y) sums columns 0 to x of rows 0 to y.
ZEV_API void BlockAverageByIntegralMultiThread(const uint32_t* integral, unsigned char* target,
                                               int width, int stride, int height, int kernel,
                                               int workerCount, int workerIndex);

/// A job for CZEVParallel::Run(), with an SBaseProcessJob as its argument. Logs an unknown type.
/// @return Null.
ZEV_API void* multithreadEngineBaseProcess(struct CZEVParallelParam* worker, void* job);

/// Writes the mean and the variance of the box around each pixel of one square block. Pixels whose
/// box would be clipped are not written. A kernel below 0 crosses the box's entries over, which
/// gives the box of the opposite kernel where both entries lie in the columns and rows that it
/// sums, and 0 and 0 elsewhere. A kernel of 0 gives 0 and 0 throughout.
/// @param means May be null.
/// @param variances Rows of `stride` entries, capped at 6400.
/// @param squares The square of each sample value.
/// @param sums,squareSums Work buffers: `blockSize + kernel` rows of one more entry than that.
ZEV_API void CalculateBlockMeanVar(const unsigned char* source, unsigned char* means,
                                   int16_t* variances, int width, int stride, int height,
                                   int kernel, int blockTop, int blockLeft, int blockSize,
                                   const int32_t squares[256], int unused, int32_t* sums,
                                   int32_t* squareSums);

ZEV_END_C
