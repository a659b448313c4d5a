/*
 * Paints a scene as a pure function of position, samples it into NV21 and derives shaken, noisy
 * shots from it. photograph() asks colourAt() about each pixel, which picks water, house, hill or
 * sky. Texture and noise come from hashing coordinates or counters with scramble(), so no
 * generator state is kept and results do not depend on the order of calls.
 */
#include "examples/scene.h"

#include <algorithm>
#include <cmath>

namespace scene {
namespace {

constexpr float kShoreline = 0.68f;  // Positions are fractions of the frame's height.

struct Colour {
  float y, u, v;
};

// Clamping lets callers pass an unbounded ramp: below 0 gives plain `a`, above 1 plain `b`.
Colour mix(Colour a, Colour b, float share) {
  share = std::clamp(share, 0.0f, 1.0f);
  return {a.y + (b.y - a.y) * share, a.u + (b.u - a.u) * share, a.v + (b.v - a.v) * share};
}

uint8_t toSample(float value) { return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.f, 255.f)); }

// Adding 1 keeps an input of 0 from staying 0, and the last shift folds high bits into the low
// ones that chance() uses.
uint64_t scramble(uint64_t bits) {
  for (int round = 0; round < 3; ++round) bits = (bits ^ (bits >> 31)) * 0xD1342543DE82EF95u + 1;
  return bits ^ (bits >> 32);
}

/// A fixed random value in [0, 1) for each lattice point.
float chance(int x, int y) {
  // Without the inner cast, a negative y would be sign-extended over the bits of x.
  const uint64_t point = uint64_t{static_cast<uint32_t>(x)} << 32 | static_cast<uint32_t>(y);
  return static_cast<float>(scramble(point) & 0xFFFF) / 65536;
}

/// Smooth random relief around 0, with `octaves` ever finer layers. Takes no negative positions.
float relief(float x, float y, int octaves) {
  const auto ease = [](float t) { return t * t * (3 - 2 * t); };
  float sum = 0;
  for (float weight = 1; octaves > 0; --octaves, weight *= 0.6f, x *= 2.3f, y *= 2.3f) {
    const int i = static_cast<int>(x), j = static_cast<int>(y);
    const float s = ease(x - i), t = ease(y - j);
    const float top = chance(i, j) * (1 - s) + chance(i + 1, j) * s;
    const float bottom = chance(i, j + 1) * (1 - s) + chance(i + 1, j + 1) * s;
    sum += weight * (top * (1 - t) + bottom * t - 0.5f);
  }
  return sum;
}

Colour sky(float x, float y) {
  const Colour clear = mix({70, 160, 116}, {190, 100, 158}, y * 2.1f);
  const float dx = x - 0.95f, dy = y - 0.17f;
  // The disc has a radius of 0.045, and its edge blends over 1/400 of the height: the share is 0
  // at 0.045 and 1 at 0.0475.
  const Colour lit = mix({232, 122, 130}, clear, (std::sqrt(dx * dx + dy * dy) - 0.045f) * 400);
  return mix(lit, {170, 122, 146}, 1.3f * relief(3 * x, 13 * y, 5));
}

Colour hills(float x, float y) {
  const float rock = relief(18 * x, 26 * y, 5);
  Colour colour = mix({92, 140, 126}, {56, 124, 120}, (y - 0.33f) * 5);
  colour.y += 34 * rock;
  return colour;
}

/// A house front, where x and y count windows from its top left corner.
Colour house(int number, float x, float y) {
  const int column = static_cast<int>(x), storey = static_cast<int>(y);
  if (std::abs(x - column - 0.5f) < 0.22f && std::abs(y - storey - 0.6f) < 0.27f) {
    return chance(number * 8 + column, storey) < 0.5f ? Colour{215, 84, 150} : Colour{38, 136, 124};
  }
  const float plaster = 22 * relief(9 * (x + number), 9 * y, 2) - (y < 0.15f ? 35 : 0);
  return {75 + 75 * chance(number, 1) + plaster, 106 + 34 * chance(number, 2),
          118 + 38 * chance(number, 3)};
}

Colour aboveWater(float x, float y) {
  const int number = static_cast<int>(x * 14);
  // Roofs lie between 0.47 and 0.61, so at 42 storeys per frame height a front has about 3 to 9.
  const float roof = kShoreline - 0.07f - 0.14f * chance(number, 0);
  if (y > roof) return house(number, (x * 14 - number) * 4, (y - roof) * 42);
  return y > 0.38f + 0.13f * relief(2.5f * x, 7, 5) ? hills(x, y) : sky(x, y);
}

Colour colourAt(float x, float y) {
  if (y < kShoreline) return aboveWater(x, y);
  const float ripple = relief(22 * x, 170 * y, 3);
  // Reflects y at the shoreline: 0.75 reads 0.61. Near the left edge a ripple can push x below 0,
  // which relief() does not take, hence abs().
  const Colour mirrored = aboveWater(std::abs(x + 0.012f * ripple), 2 * kShoreline - y);
  return mix(mirrored, {48, 146, 118}, 0.45f + 0.3f * ripple);
}

}  // namespace

// area() needs width and height, which are set first because Frame declares them before `bytes`.
Frame::Frame(int columns, int rows) : width(columns), height(rows), bytes(area() * 3 / 2) {}

_tag_utils_IMAGEINFO Frame::describe() {
  return {IMG_FMT_NV21, width, height, {luma(), chroma()}, {width, width}, 0, 0, 0, 0};
}

Frame photograph(int width, int height) {
  Frame frame(width, height);
  const float step = 1.0f / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour colour = colourAt(x * step, y * step);
      frame.luma()[y * width + x] = toSample(colour.y);
      if (x % 2 != 0 || y % 2 != 0) continue;
      frame.chroma()[y / 2 * width + x] = toSample(colour.v);
      frame.chroma()[y / 2 * width + x + 1] = toSample(colour.u);
    }
  }
  return frame;
}

Frame shaken(const Frame& frame, int dx, int dy) {
  const int width = frame.width;
  Frame moved(width, frame.height);
  for (int y = 0; y < frame.height; ++y) {
    const int row = std::clamp(y - dy, 0, frame.height - 1);
    for (int x = 0; x < width; ++x) {
      const int column = std::clamp(x - dx, 0, width - 1);
      moved.luma()[y * width + x] = frame.luma()[row * width + column];
      if (y % 2 != 0) continue;
      // Whole V/U pairs move, and x % 2 keeps each sample in its half. The division truncates
      // toward zero: a dx of 3 moves one pair right, -5 two pairs left.
      const int pair = std::clamp(x / 2 - dx / 2, 0, width / 2 - 1);
      moved.chroma()[y / 2 * width + x] = frame.chroma()[row / 2 * width + 2 * pair + x % 2];
    }
  }
  return moved;
}

Frame noisy(Frame frame, float sigma, unsigned seed) {
  // The sum of four uniform 16-bit values is close to a normal distribution.
  constexpr float kMean = 2 * 65535, kDeviation = 37837;
  // The seed fills the upper half, so different seeds share no counter value in frames below 2^32
  // bytes.
  uint64_t counter = uint64_t{seed} << 32;
  for (uint8_t& sample : frame.bytes) {
    const uint64_t bits = scramble(counter++);
    const auto sum = static_cast<int>((bits & 0xFFFF) + (bits >> 16 & 0xFFFF) +
                                      (bits >> 32 & 0xFFFF) + (bits >> 48));
    sample = toSample(sample + (sum - kMean) * (sigma / kDeviation));
  }
  return frame;
}

std::vector<Frame> burst(const Frame& still, int count, float sigma) {
  constexpr SCoordinate kShakes[] = {{3, -2}, {-5, 1}, {2, 5}, {-1, -4}, {4, 3}, {-3, -5}, {5, 0}};
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i) {
    // With 5 shots, the third stays still and its table entry is passed over. From the eighth shot
    // on, the shakes repeat, but each shot has its own noise seed.
    const SCoordinate shake = i == count / 2 ? SCoordinate{} : kShakes[i % std::size(kShakes)];
    frames.push_back(noisy(shaken(still, shake.x, shake.y), sigma, i + 1));
  }
  return frames;
}

double psnr(std::span<const uint8_t> samples, std::span<const uint8_t> truth) {
  int64_t squaredError = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    squaredError += (samples[i] - truth[i]) * (samples[i] - truth[i]);
  }
  return 10 * std::log10(255.0 * 255.0 * samples.size() / squaredError);
}

}  // namespace scene
