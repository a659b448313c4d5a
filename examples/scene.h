// A synthetic camera for the demo, the tests and the benchmarks: the same bytes on every machine.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zev/image.h"

namespace scene {

/// A packed NV21 frame of even width and height that owns its pixels.
struct Frame {
  Frame(int columns, int rows);

  size_t area() const { return static_cast<size_t>(width) * height; }
  uint8_t* luma() { return bytes.data(); }
  uint8_t* chroma() { return bytes.data() + area(); }
  const uint8_t* luma() const { return bytes.data(); }
  const uint8_t* chroma() const { return bytes.data() + area(); }
  _tag_utils_IMAGEINFO describe();

  int width;
  int height;
  std::vector<uint8_t> bytes;
};

/// A harbour town at dusk, with a photograph's mix of gradients, texture and hard edges.
Frame photograph(int width, int height);

/// The frame with its content moved right and down, and its edge pixels repeated.
Frame shaken(const Frame& frame, int dx, int dy);

/// The frame with bell-shaped sensor noise on every sample.
Frame noisy(Frame frame, float sigma, unsigned seed);

/// `count` noisy shots of `still` from a hand that shakes by up to 5 pixels. The middle one, which
/// is fusion's default key frame, is not shaken.
std::vector<Frame> burst(const Frame& still, int count, float sigma);

/// Peak signal-to-noise ratio in dB.
double psnr(std::span<const uint8_t> samples, std::span<const uint8_t> truth);

}  // namespace scene
