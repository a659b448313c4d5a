/*
 * Times two plane operations on the photograph's luma against OpenCV: a bilinear resize to
 * 1920x1080 and a block average. The resize is a plain one-to-one race. For the average, OpenCV's
 * blur is split into bands on as many threads as our side has, and the same blur serves as the
 * peer for both kernel sizes.
 */
#include <opencv2/imgproc.hpp>
#include <string>

#include "bench/race.h"
#include "zev/block_average.h"
#include "zev/plane_resize.h"

namespace zev::bench {
namespace {

// This is a view of the shared photograph, not a copy, so it may only be read.
cv::Mat lumaPlane() {
  const scene::Frame& frame = photograph();
  return {frame.height, frame.width, CV_8UC1, const_cast<uint8_t*>(frame.luma())};
}

void resizePlane(benchmark::State& state) {
  const cv::Mat source = lumaPlane();
  // Both sides write here. cv::resize() keeps this buffer because its size and type already fit.
  cv::Mat target(1080, 1920, CV_8UC1);
  run(state, {.job = "ResizeImageBilinear to 1920x1080",
              .peerName = "cv::resize",
              .goal = 1.25,
              .ours =
                  [&] {
                    ResizeImageBilinear(source.data, source.cols, 0, source.rows, 0, target.data,
                                        target.cols, target.cols, target.rows);
                  },
              .peer = [&] { cv::resize(source, target, target.size()); }});
}
ZEV_RACE(resizePlane);

constexpr int kBlockAverageThreads = 4;  ///< As many as BlockAverage starts.

// The peer keeps the small kernel, because a larger one must cost us no more.
void raceBlockAverage(benchmark::State& state, int kernel) {
  const cv::Mat source = lumaPlane();
  cv::Mat target(source.size(), CV_8UC1);
  int mean = 0;
  run(state, {.job = "BlockAverage, kernel " + std::to_string(kernel),
              .peerName = "cv::blur, kernel 15",
              .goal = 1.5,
              .ours =
                  [&] {
                    BlockAverage(source.data, target.data, &mean, source.cols, source.cols,
                                 source.rows, kernel);
                  },
              .peer =
                  [&] {
                    // A band reads its neighbours' rows, so the bands give the whole plane's bytes.
                    inBands(kBlockAverageThreads, source.rows, [&](int top, int rows) {
                      const cv::Range band(top, top + rows);
                      // The band has the size and type of the result, so cv::blur() writes
                      // straight into `target` and allocates nothing. With 3000 rows and four
                      // threads each band has 750, and no two overlap.
                      cv::Mat into = target.rowRange(band);
                      cv::blur(source.rowRange(band), into, {15, 15});
                    });
                  },
              .threads = kBlockAverageThreads,
              .peerThreads = kBlockAverageThreads});
}

void blockAverageSmallKernel(benchmark::State& state) { raceBlockAverage(state, 15); }
ZEV_RACE(blockAverageSmallKernel);

// This window covers 10201 pixels against 225 for the small kernel, some 45 times as many, yet the
// goal of 1.5 stays.
void blockAverageLargeKernel(benchmark::State& state) { raceBlockAverage(state, 101); }
ZEV_RACE(blockAverageLargeKernel);

}  // namespace
}  // namespace zev::bench
