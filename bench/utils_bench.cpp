/*
 * Races the library's resizing, colour conversion and dictionary building against libyuv, OpenCV
 * or a plain memory copy. Each race function prepares its buffers and converters, then hands `run`
 * two lambdas, `ours` and `peer`, that do comparable work on the same picture. Setup stays outside
 * the lambdas, except in the dictionary races, where building is the work itself. NV21 resizing
 * and the converter race split libyuv's work into bands, so that both sides are given the same
 * number of threads.
 */
#include <libyuv.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <thread>
#include <vector>

#include "bench/race.h"
#include "zev/color.h"
#include "zev/resize.h"

namespace zev::bench {
namespace {

using namespace zev_utils;

constexpr int kSmallWidth = 1920;
constexpr int kSmallHeight = 1080;
constexpr size_t kDictionaryBytes = 48 << 20;
constexpr int kResizeThreads = 4;     ///< As many as the resizer starts.
constexpr int kConverterThreads = 8;  ///< As many as the colour converter starts.

/// The photograph in both forms, which the races may overwrite.
struct Picture {
  // Fills `rgb` at once, because `resizeRgb` and `colorToYuv` read it as their source.
  Picture() { toRgb(); }

  void toRgb() { YUV2RGB_slow(yuv.luma(), yuv.chroma(), width, height, rgb.data, IMG_FMT_NV21); }

  void toRgbByLibyuv() {
    // RAW is libyuv's name for R, G, B in memory order. Its RGB24 is the reverse.
    libyuv::NV21ToRAW(yuv.luma(), width, yuv.chroma(), width, rgb.data, 3 * width, width, height);
  }

  /// The same in bands of even rows on `threads` threads.
  void toRgbByLibyuv(int threads) {
    // Counts pairs of rows, since two luma rows share one chroma row and a band must not split
    // them. A band that starts at pair 100 begins at luma row 200 and chroma row 100.
    inBands(threads, height / 2, [&](int top, int rows) {
      top *= 2;
      libyuv::NV21ToRAW(yuv.luma() + top * width, width, yuv.chroma() + top / 2 * width, width,
                        rgb.ptr(top), 3 * width, width, 2 * rows);
    });
  }

  // The order of these members matters: `width` and `height` read `yuv`, and `rgb` takes its size
  // from both. The constructor's body converts only after all four exist.
  scene::Frame yuv = photograph();
  const int width = yuv.width;
  const int height = yuv.height;
  cv::Mat rgb = cv::Mat(height, width, CV_8UC3);
};

/// libyuv scaling one band of rows on each of `kResizeThreads` threads. The bands' edges are
/// filtered within the band, which costs the same as filtering across them.
void resizeNv21ByLibyuv(const scene::Frame& from, scene::Frame& to) {
  // Hands out band numbers instead of rows, so the row count goes unused. A target of 1080 rows
  // gives bands of 270, and band 3 starts at luma row 810 and chroma row 405.
  inBands(kResizeThreads, kResizeThreads, [&](int band, int) {
    const int fromTop = from.height / kResizeThreads * band;
    const int fromRows = from.height / kResizeThreads;
    const int toTop = to.height / kResizeThreads * band;
    const int toRows = to.height / kResizeThreads;
    // The NV12 function serves NV21 too: it scales both chroma channels alike, so their order
    // passes through unchanged.
    libyuv::NV12Scale(from.luma() + fromTop * from.width, from.width,
                      from.chroma() + fromTop / 2 * from.width, from.width, from.width, fromRows,
                      to.luma() + toTop * to.width, to.width, to.chroma() + toTop / 2 * to.width,
                      to.width, to.width, toRows, libyuv::kFilterBilinear);
  });
}

void resizeNv21(benchmark::State& state) {
  scene::Frame from = photograph(), to(kSmallWidth, kSmallHeight);
  // Divisibility by 8 gives four equal bands of an even number of rows, such as 1080 / 4 = 270. A
  // remainder would leave rows unscaled, and an odd band would split a pair that shares chroma.
  static_assert(3000 % (2 * kResizeThreads) == 0 && kSmallHeight % (2 * kResizeThreads) == 0);
  ZEVResize resizer(from.width, from.height, to.width, to.height);
  run(state,
      {.job = "YUVResizeNV21 to 1920x1080",
       .peerName = "libyuv NV12Scale, bilinear",
       .goal = 1.0,
       .ours = [&] { resizer.YUVResizeNV21(from.luma(), from.chroma(), to.luma(), to.chroma()); },
       .peer = [&] { resizeNv21ByLibyuv(from, to); },
       .threads = kResizeThreads,
       .peerThreads = kResizeThreads});
}
ZEV_RACE(resizeNv21);

void resizeRgb(benchmark::State& state) {
  Picture from;
  // `cv::Mat` takes rows before columns, while the resizer takes width before height. As `to`
  // already has the requested size and type, `cv::resize` writes into it without allocating again.
  cv::Mat to(kSmallHeight, kSmallWidth, CV_8UC3);
  ZEVResize resizer(from.width, from.height, to.cols, to.rows);
  run(state, {.job = "RGBToRGBResize to 1920x1080",
              .peerName = "cv::resize",
              .goal = 1.25,
              .ours = [&] { resizer.RGBToRGBResize(from.rgb.data, to.data); },
              .peer = [&] { cv::resize(from.rgb, to, to.size()); }});
}
ZEV_RACE(resizeRgb);

void colorToRgb(benchmark::State& state) {
  Picture picture;
  run(state, {.job = "YUV2RGB_slow",
              .peerName = "libyuv NV21ToRAW",
              .goal = 2.0,
              .ours = [&] { picture.toRgb(); },
              .peer = [&] { picture.toRgbByLibyuv(); }});
}
ZEV_RACE(colorToRgb);

void colorToRgbWithConverter(benchmark::State& state) {
  Picture picture;
  _tag_utils_IMAGEINFO yuv = picture.yuv.describe(), rgb{};
  // Points the descriptor at the picture's own pixels, so both sides write the same buffer.
  setImginfo(rgb, yuv.width, yuv.width, yuv.height, IMG_FMT_RGB24, picture.rgb.data);
  ColorConvert converter;
  // Builds the dictionary before the race, which keeps its cost out of the conversion times.
  converter.getYUVToRGBDictionary();
  run(state, {.job = "NV21ToRGB, warm",
              .peerName = "libyuv NV21ToRAW",
              .goal = 2.0,
              .ours = [&] { converter.NV21ToRGB(yuv, rgb); },
              .peer = [&] { picture.toRgbByLibyuv(kConverterThreads); },
              .threads = kConverterThreads,
              .peerThreads = kConverterThreads});
}
ZEV_RACE(colorToRgbWithConverter);

void colorToRgbByLookUp(benchmark::State& state) {
  Picture p;
  // Must outlive the race, as the lambda reads the dictionary out of this converter on each call.
  ColorConvert converter;
  converter.getYUVToRGBDictionary();
  run(state, {.job = "YUV2RGBWithDictionary",
              .peerName = "libyuv NV21ToRAW",
              .ours =
                  [&] {
                    YUV2RGBWithDictionary(p.yuv.luma(), p.yuv.chroma(), p.width, p.height,
                                          p.rgb.data, IMG_FMT_NV21, converter.yuvToRgbDictionary);
                  },
              .peer = [&] { p.toRgbByLibyuv(); }});
}
ZEV_RACE(colorToRgbByLookUp);

void colorToYuv(benchmark::State& state) {
  Picture p;
  uint8_t* const luma = p.yuv.luma();
  uint8_t* const chroma = p.yuv.chroma();
  run(state,
      {.job = "RGB2NV21_slow",
       .peerName = "libyuv RAWToI420",
       .goal = 2.0,
       .ours = [&] { RGB2NV21_slow(p.rgb.data, p.width, p.height, luma, chroma, IMG_FMT_NV21); },
       .peer =
           [&] {
             // I420 has two chroma planes where NV21 has one interleaved plane, but they fill the
             // same space. At 1920x1080 each plane takes 960 * 540 = 518400 bytes, a quarter of
             // the area, so V starts that far after U. The two sides leave different layouts
             // behind, which does no harm because both read only `rgb`.
             libyuv::RAWToI420(p.rgb.data, 3 * p.width, luma, p.width, chroma, p.width / 2,
                               chroma + p.yuv.area() / 4, p.width / 2, p.width, p.height);
           }});
}
ZEV_RACE(colorToYuv);

/// Times a new converter from its construction to its destruction.
void raceDictionary(benchmark::State& state, const char* job, int (ColorConvert::*build)()) {
  // Both vectors are written in full here, so the timed copy does not pay for the first touch of
  // their pages.
  const std::vector<uint8_t> from(kDictionaryBytes, 1);
  std::vector<uint8_t> to(kDictionaryBytes);
  run(state, {.job = job,
              .peerName = "one copy of 48 MiB",
              .goal = 10,
              .ours = [&] { (ColorConvert().*build)(); },
              .peer = [&] { std::copy(from.begin(), from.end(), to.begin()); },
              .threads = 8});
}

void colorDictionaryToRgb(benchmark::State& state) {
  raceDictionary(state, "getYUVToRGBDictionary", &ColorConvert::getYUVToRGBDictionary);
}
ZEV_RACE(colorDictionaryToRgb);

void colorDictionaryToYuv(benchmark::State& state) {
  raceDictionary(state, "getRGBToYuvDictionary", &ColorConvert::getRGBToYuvDictionary);
}
ZEV_RACE(colorDictionaryToYuv);

}  // namespace
}  // namespace zev::bench
