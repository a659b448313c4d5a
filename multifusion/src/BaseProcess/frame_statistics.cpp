/*
 * Measures the brightness of byte planes as means, histograms and shares of dark or bright
 * samples, and has small helpers for integer lists and raw files. The finer measures count the
 * levels of a plane once and read everything else from that histogram. The functions take `stride`
 * and `height` in different orders, and as both are ints the compiler does not notice a swap.
 */
#include "zev/frame_statistics.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "multifusion/src/BaseProcess/plane_statistics.h"
#include "utils/src/file_handle.h"

using namespace zev;

namespace {

/// Sample values from `first` to `last`.
struct Levels {
  int first;
  int last;
};

constexpr Levels kAllLevels{0, 255};
constexpr Levels kUnclippedLevels{4, 244};
constexpr Levels kDarkLevels{0, 40};
constexpr Levels kBrightLevels{250, 255};

constexpr int kSamplingStep = 8;
constexpr float kBlackShare = 0.003f;
constexpr float kDarkShare = 0.4f;
constexpr int kDarkMean = 90;

constexpr int kNotSaved = -1;

// The 64-bit start value matters, because std::accumulate() adds in its type and not in that of
// the counts.
int64_t countOf(const Histogram& histogram, Levels levels) {
  return std::accumulate(histogram.begin() + levels.first, histogram.begin() + levels.last + 1,
                         int64_t{0});
}

int meanOf(const Histogram& histogram, Levels levels) {
  int64_t sum = 0;
  for (int level = levels.first; level <= levels.last; ++level) sum += level * histogram[level];
  return static_cast<int>(divideOrZero(sum, countOf(histogram, levels)));
}

/// The lowest level with more than `limit` samples at or below it, or 0.
int levelExceeding(const Histogram& histogram, int64_t limit) {
  int64_t count = 0;
  for (int level = 0; level < kLevelCount; ++level) {
    count += histogram[level];
    if (count > limit) return level;
  }
  return 0;
}

}  // namespace

int ImageAverage(const unsigned char* plane, int width, int stride, int height) {
  return planeMean({plane, width, height, stride});
}

int GetImageAverage(const unsigned char* plane, int width, int height, int stride) {
  int64_t sum = 0;
  int64_t count = 0;
  // A plane of 20 by 20 is read at 0, 8 and 16 in each direction, which makes 9 samples.
  for (ptrdiff_t y = 0; y < height; y += kSamplingStep) {
    for (ptrdiff_t x = 0; x < width; x += kSamplingStep) {
      sum += plane[y * stride + x];
      ++count;
    }
  }
  return static_cast<int>(divideOrZero(sum, count));
}

int GetImageAverageB(const unsigned char* plane, int width, int height, int stride) {
  const Histogram histogram = histogramOf({plane, width, height, stride});
  const int mean = meanOf(histogram, kUnclippedLevels);
  // A single sample from 4 to 244 makes the mean at least 4, so 0 means that there is none, and
  // the clipped levels have to count after all.
  return mean != 0 ? mean : meanOf(histogram, kAllLevels);
}

int GetImageAverageX(const unsigned char* plane, int width, int height, int stride) {
  return GetImageAverageB(plane, width, height, stride);
}

// The face is given as x, y, width and height. Nothing clips it here, so it must lie inside the
// plane.
int GetFaceAverage(const unsigned char* plane, int /*unused1*/, int /*unused2*/, int stride,
                   const int32_t face[4]) {
  const int x = face[0], y = face[1], width = face[2], height = face[3];
  if (width < 1 || height < 1) return 0;
  return planeMean({plane + ptrdiff_t{y} * stride + x, width, height, stride});
}

void ImageHistogram(const unsigned char* plane, int width, int stride, int height,
                    int histogram[256]) {
  std::fill_n(histogram, kLevelCount, 0);
  addCounts({plane, width, height, stride}, histogram);
}

// Sets `dark` when over 40% of the samples are at 40 or below, or when the mean is under 90.
int GetImageMinValue(const unsigned char* plane, int width, int stride, int height,
                     float* brightShare, int* dark) {
  const Histogram histogram = histogramOf({plane, width, height, stride});
  const auto total = static_cast<float>(areaOf(width, height));
  *brightShare = total > 0 ? static_cast<float>(countOf(histogram, kBrightLevels)) / total : 0;
  *dark = countOf(histogram, kDarkLevels) > static_cast<int64_t>(total * kDarkShare) ||
          meanOf(histogram, kAllLevels) < kDarkMean;
  // Of 1000 samples the three darkest are passed over and the level of the fourth is returned, so
  // a few stray black pixels do not set the minimum.
  return levelExceeding(histogram, static_cast<int64_t>(total * kBlackShare));
}

int MaxVector(const int32_t* values, int count) {
  // An empty range has no element to dereference.
  return count < 1 ? 0 : *std::max_element(values, values + count);
}

int MinVector(const int32_t* values, int count) {
  return count < 1 ? 0 : *std::min_element(values, values + count);
}

int SaveRawFile(const char* path, const void* data, int size) {
  // Checked before the file is opened, as opening it empties an existing one. A negative size
  // would also become a huge size_t.
  if (size < 0) return kNotSaved;
  File file = openFile(path, "w+b");
  if (!file) return kNotSaved;
  const FileChunk chunk{data, static_cast<size_t>(size)};
  return writeAndClose(std::move(file), {chunk}) == chunk.size ? 0 : kNotSaved;
}
