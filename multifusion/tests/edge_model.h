// The edge engine, one pixel at a time and sharing no code with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "examples/scene.h"
#include "testing/bytes.h"
#include "zev/edge_enhance.h"

namespace zev::test {

/// A noisy photograph of any size, with black and white specks that reach the strongest classes.
inline cv::Mat1b speckledPhotograph(cv::Size size) {
  // The scene is made with even sides and then cropped, so 101 by 75 comes from 102 by 76. The
  // clone has no gaps between rows, which lets plane[0][i] reach every pixel.
  const int width = (size.width + 1) / 2 * 2, height = (size.height + 1) / 2 * 2;
  scene::Frame frame = scene::noisy(scene::photograph(width, height), 3, 1);
  cv::Mat1b plane = cv::Mat1b(height, width, frame.luma())(cv::Rect({}, size)).clone();
  const Bytes dice = randomBytes(size.area(), 2);
  for (int i = 0; i < size.area(); ++i) {
    // Four dice values in 256 make a speck, about one pixel in 64. Even values give black and odd
    // ones white.
    if (dice[i] < 4) plane[0][i] = dice[i] % 2 * 255;
  }
  return plane;
}

inline Bytes bytesOf(const cv::Mat1b& plane) { return {plane.begin(), plane.end()}; }

// The record borrows the plane's memory, so the plane must outlive it.
inline _tag_utils_IMAGEINFO describe(cv::Mat1b& plane) {
  _tag_utils_IMAGEINFO image{};
  zev_utils::setImginfo(image, plane.cols, plane.cols, plane.rows, IMG_FMT_GRAY8, plane.data);
  return image;
}

namespace model {

inline cv::Mat1b resized(const cv::Mat1b& plane, cv::Size size) {
  cv::Mat1b result;
  cv::resize(plane, result, size, 0, 0, cv::INTER_LINEAR);
  return result;
}

inline cv::Mat1b blurred(const cv::Mat1b& plane, int taps, double sigma) {
  cv::Mat1b result;
  // With a sigma of 0, OpenCV derives it from the taps: 7 taps give 1.4.
  cv::GaussianBlur(plane, result, {taps, taps}, sigma, sigma, cv::BORDER_REPLICATE);
  return result;
}

// Reduces both sides to an eighth, blurs there and enlarges again. Sides below 8 would leave an
// empty plane, so callers must pass at least 8 by 8.
inline cv::Mat1b smoothed(const cv::Mat1b& plane, int taps, double sigma) {
  const cv::Mat1b small = resized(plane, {plane.cols / 8, plane.rows / 8});
  return resized(blurred(small, taps, sigma), plane.size());
}

// Keeps the difference where more than 4 levels separate luma from smooth, but just in connected
// regions of up to limit pixels. Larger regions count as real structure and become 0.
inline cv::Mat1b noiseMask(const cv::Mat1b& luma, const cv::Mat1b& smooth, int64_t limit) {
  cv::Mat1b edge;
  cv::absdiff(luma, smooth, edge);
  cv::Mat1i labels, stats;
  cv::Mat centres;
  cv::connectedComponentsWithStats(edge > 4, labels, stats, centres, 8);
  for (size_t i = 0; i < edge.total(); ++i) {
    if (labels[0][i] == 0 || stats(labels[0][i], cv::CC_STAT_AREA) > limit) edge[0][i] = 0;
  }
  return edge;
}

inline void sharpen(cv::Mat1b& plane, const SEdgeEnhanceParam& param) {
  const cv::Mat1b smooth = smoothed(plane, 7, 0);
  for (size_t i = 0; i < plane.total(); ++i) {
    uint8_t& pixel = plane[0][i];
    const int detail = pixel - smooth[0][i], edge = std::abs(detail);
    // A difference of 255 has no gain and stays as it is, whatever the parameters.
    if (edge == 255) continue;
    const int gain = edge < 8    ? param.iGainClass20
                     : edge < 30 ? param.iGainClass21
                     : edge < 70 ? param.iGainClass22
                                 : param.iGainClass23;
    // Rounds once in single precision, clamps and drops the fraction: a pixel of 100 with detail
    // -3 and gain 25 gives 98.5, stored as 98.
    pixel = std::clamp(std::fmaf(static_cast<float>(gain) / 50, detail, pixel), 0.0f, 255.0f);
  }
}

inline void denoise(cv::Mat1b& plane, const SEdgeEnhanceParam& param) {
  const cv::Mat1b smooth = smoothed(plane, 3, 1);
  // The sum is taken in 64 bits, as a level of INT_MAX plus 40 would overflow an int.
  const cv::Mat1b mask = noiseMask(plane, smooth, int64_t{param.iDenoiseLevel} + 40);
  for (size_t i = 0; i < plane.total(); ++i) {
    uint8_t& pixel = plane[0][i];
    const int edge = mask[0][i];
    if (edge == 0) continue;
    const int keep = edge >= 70 ? param.iKeepHigh : edge >= 30 ? param.iKeepMid : param.iKeepLow;
    // Keeping 100 percent leaves the pixel alone and 0 puts the smooth value in its place. The
    // division is in float and the rest in double, and the last bit of that can decide a level.
    const double factor = 1.0 - static_cast<float>(keep) / 100;
    pixel = std::clamp(std::fma(factor, smooth[0][i] - pixel, pixel), 0.0, 255.0);
  }
}

inline Bytes processed(const cv::Mat1b& input, const SEdgeEnhanceParam& param) {
  cv::Mat1b plane = input.clone();
  // Sharpening comes first, so denoising smooths and measures the sharpened pixels.
  if (param.iEELevel >= 1) sharpen(plane, param);
  if (param.iDenoiseLevel >= 1) denoise(plane, param);
  return bytesOf(plane);
}

}  // namespace model
}  // namespace zev::test
