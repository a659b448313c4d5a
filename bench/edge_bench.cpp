/*
 * Times edge enhancement on the photograph's luma against a chain of OpenCV calls, first as a
 * whole and then for the noise regions alone. StockEngine keeps its planes between steps:
 * smoothing leaves the edge plane, a threshold turns that into a binary one, and the labelling
 * reads the binary one. Both full engines work in place, so the luma is restored before each turn.
 */
#include <opencv2/imgproc.hpp>

#include "bench/race.h"
#include "zev/edge_enhance.h"

namespace zev::bench {
namespace {

constexpr SEdgeEnhanceParam kParam = {1, 10, 35, 60, 45, 5, 80, 55, 30};

// The first Mat is only a view of the shared photograph. The clone keeps in-place work from
// changing what other races read.
cv::Mat lumaOfPhotograph() {
  const scene::Frame& frame = photograph();
  return cv::Mat(frame.height, frame.width, CV_8U, const_cast<uint8_t*>(frame.luma())).clone();
}

/// The engine's work from stock calls, less the choice of gain and percentage for each pixel.
struct StockEngine {
  // Blurring at an eighth of the size (500x375) stands in for a wide blur at full size. A sigma of
  // 0 makes OpenCV derive it from the taps: 7 taps give 1.4.
  void smoothFrom(const cv::Mat& luma, int taps, double sigma) {
    cv::resize(luma, small, luma.size() / 8);
    cv::GaussianBlur(small, small, {taps, taps}, sigma, sigma, cv::BORDER_REPLICATE);
    cv::resize(small, smooth, luma.size());
    cv::absdiff(luma, smooth, edge);
  }

  void findRegions() { cv::connectedComponentsWithStats(binary, labels, stats, centres, 8); }

  void process(cv::Mat& luma) {
    smoothFrom(luma, 7, 0);
    // This adds a fifth of the difference from the smooth plane: luma 110 over smooth 100 becomes
    // 112.
    cv::addWeighted(luma, 1.2, smooth, -0.2, 0, luma);  // The gain that most pixels get.
    // The luma has just changed, so the smooth and edge planes are made again before the
    // threshold.
    smoothFrom(luma, 3, 1);
    cv::compare(edge, 4, binary, cv::CMP_GT);
    findRegions();
    cv::addWeighted(luma, 0.3, smooth, 0.7, 0, luma);
  }

  cv::Mat small, smooth, edge, binary, labels, stats, centres;
};

void edgeProcess(benchmark::State& state) {
  const cv::Mat original = lumaOfPhotograph();
  cv::Mat luma = original.clone();
  _tag_utils_IMAGEINFO image{};
  // The descriptor keeps pointing at the right pixels because copyTo() reuses a buffer whose size
  // and type already match.
  zev_utils::setImginfo(image, luma.cols, luma.cols, luma.rows, IMG_FMT_GRAY8, luma.data);
  CEdgeEnhance engine;
  engine.Init(luma.cols, luma.rows);
  StockEngine stock;
  run(state, {.job = "CEdgeEnhance::process, both stages",
              .peerName = "OpenCV, stock calls",
              .goal = 0.5,
              .ours = [&] { engine.process(&image, &kParam); },
              .peer = [&] { stock.process(luma); },
              .prepare = [&] { original.copyTo(luma); },
              .threads = 8,
              .peerThreads = 8,
              .peerOnOpenCvPool = true});
}
ZEV_RACE(edgeProcess);

void edgeNoiseRegions(benchmark::State& state) {
  StockEngine stock;
  stock.smoothFrom(lumaOfPhotograph(), 3, 1);
  // Thresholding happens before the race, so the peer is timed on labelling alone, while our call
  // gets the plain edge plane.
  stock.binary = stock.edge > 4;
  cv::Mat mask = stock.edge.clone();
  run(state,
      {.job = "GetNoiseByEdge",
       .peerName = "connectedComponentsWithStats",
       .goal = 0.5,
       .ours = [&] { GetNoiseByEdge(mask.cols, mask.rows, stock.edge.data, mask.data, 45, 1); },
       .peer = [&] { stock.findRegions(); }});
}
ZEV_RACE(edgeNoiseRegions);

}  // namespace
}  // namespace zev::bench
