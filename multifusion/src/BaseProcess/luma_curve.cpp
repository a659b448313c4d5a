// The tone curve of GetYEnhanceMatrix(). Every step is in single precision and in a fixed order,
// because the rounding shows in the curve.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "multifusion/src/BaseProcess/plane_statistics.h"
#include "zev/frame_statistics.h"

using namespace zev;

namespace {

constexpr int kWhite = 255;
constexpr int kMeanOfNothing = 128;
constexpr float kTailShare = 0.0005f;
constexpr float kEvenShare = 0.003906f;  // A level with less is compressed.
constexpr float kClippedPartOfTail = 0.6f;
constexpr float kLiftPower = 0.7692308f;

// The most that a little-used level loses of its step.
constexpr int kDarkMean = 45;
constexpr float kDarkCompression = 0.85f;
constexpr float kCompression = 0.5f;

// A bright frame that uses most levels gets a plain power curve.
constexpr int kBrightMean = 95;
constexpr int kBrightRange = 200;

// A frame of middling brightness has only its shadows lifted, and those within a limit.
constexpr int kMiddlingMean = 61;
constexpr int kMiddlingHigh = 121;
constexpr int kMiddlingPeak = 235;
constexpr int kLastShadow = 90;
constexpr int kMaxShadowLift = 25;

constexpr int kDimPeak = 200;

using Shares = std::array<float, kLevelCount>;

/// The histogram between its tails.
struct Body {
  int low;
  int high;
  int mean;
};

int meanOf(const int* histogram, float total) {
  int64_t sum = 0;
  for (int64_t level = 0; level < kLevelCount; ++level) sum += level * histogram[level];
  return clampToByte(truncateToInt(static_cast<float>(sum) / total));
}

/// Walks from `level` until it has passed the tail, or to `end`.
int endOfTail(const Shares& shares, int level, int end) {
  const int step = end > level ? 1 : -1;
  for (float sum = 0; level != end; level += step) {
    sum += shares[level];
    if (sum > kTailShare) break;
  }
  return level;
}

/// The levels with the tails removed and the little-used ones squeezed together.
class Compression {
 public:
  Compression(const Shares& shares, Body body)
      : low_(static_cast<float>(body.low)), clipped_(truncateToInt(low_ * kClippedPartOfTail)) {
    const float cap = body.mean < kDarkMean ? kDarkCompression : kCompression;
    for (int level = 1; level < kLevelCount; ++level) {
      float loss = 1;
      if (level > body.low && level <= body.high) {
        const float share = shares[level];
        loss = share >= kEvenShare ? 0 : std::min(cap, std::fma(-256.0f, share, 1.0f));
      }
      offsets_[level] = offsets_[level - 1] - loss;
    }
    range_ = std::min(kWhite, truncateToInt(position(kWhite)));
    divisor_ = static_cast<float>(body.low + range_ - clipped_);
  }

  /// How many of the darkest levels become black.
  int clipped() const { return clipped_; }

  /// Where white ends up.
  int range() const { return range_; }

  /// The power curve over the compressed levels, on a scale to `peak`.
  uint8_t lifted(int level, float peak) const {
    if (position(level) == 0) return 0;  // The divisor of a black frame is 0 as well.
    const float power = std::pow(position(level) / divisor_, kLiftPower);
    // The divisor is truncated, which lets the noise of a covered lens pass white. Wrapping around
    // would make those levels darker than the ones below them.
    return clampToByte(truncateToInt(std::fma(peak, power, 0.5f)));
  }

 private:
  float position(int level) const {
    return offsets_[level] + static_cast<float>(level) + low_ - static_cast<float>(clipped_);
  }

  std::array<float, kLevelCount> offsets_{};
  float low_;
  int clipped_;
  int range_;
  float divisor_;
};

/// Fills levels [begin, end) with a line from the level before, which meets `goal` in `steps`.
void ramp(uint8_t* curve, int begin, int end, int goal, int steps) {
  float value = begin > 0 ? static_cast<float>(curve[begin - 1]) : 0;
  const float step = (static_cast<float>(goal) - value) / static_cast<float>(steps);
  for (int level = begin; level < end; ++level) {
    value += step;
    curve[level] = clampToByte(truncateToInt(value + 0.5f));
  }
}

void drawPowerCurve(const Shares& shares, int mean, uint8_t* curve) {
  const float darkerShare = std::accumulate(shares.begin(), shares.begin() + mean + 1, 0.0f);
  const float exponent = darkerShare > 0.5f ? kLiftPower : 1;
  for (int level = 0; level < kLevelCount; ++level) {
    const float power = std::pow(static_cast<float>(level) / kWhite, exponent);
    curve[level] = clampToByte(truncateToInt(std::fma(float{kWhite}, power, 0.5f)));
  }
}

/// @return The first level that is left to draw.
int drawMiddlingBody(const Compression& compression, int high, uint8_t* curve) {
  int level = compression.clipped();
  for (; level <= kLastShadow; ++level) {
    curve[level] = compression.lifted(level, kMiddlingPeak);
    if (curve[level] - level > kMaxShadowLift) break;
  }
  if (high <= level) return level;
  ramp(curve, level, high, std::max(high, kMiddlingPeak), high - level);
  return high;
}

/// @return The first level that is left to draw.
int drawDimBody(const Compression& compression, int high, uint8_t* curve) {
  int level = compression.clipped();
  for (; level <= high; ++level) curve[level] = compression.lifted(level, kDimPeak);
  return level;
}

void drawCurve(const Shares& shares, Body body, uint8_t* curve) {
  const Compression compression(shares, body);
  if (compression.range() >= kBrightRange && body.mean >= kBrightMean) {
    return drawPowerCurve(shares, body.mean, curve);
  }
  std::fill_n(curve, compression.clipped(), 0);
  const int top = body.high >= kMiddlingHigh && body.mean >= kMiddlingMean
                      ? drawMiddlingBody(compression, body.high, curve)
                      : drawDimBody(compression, body.high, curve);
  ramp(curve, top, kLevelCount, kWhite, std::max(kWhite - body.high, 1));
}

}  // namespace

void GetYEnhanceMatrix(const int histogram[256], int* mean, unsigned char curve[256], int width,
                       int height) {
  const auto total = static_cast<float>(areaOf(width, height));
  Shares shares;
  std::transform(histogram, histogram + kLevelCount, shares.begin(),
                 [total](int count) { return divideOrZero(static_cast<float>(count), total); });

  const int low = endOfTail(shares, 0, kLevelCount);
  if (low == kLevelCount) {
    std::iota(curve, curve + kLevelCount, 0);
    *mean = kMeanOfNothing;
    return;
  }
  const Body body{low, endOfTail(shares, kWhite, 0), meanOf(histogram, total)};
  *mean = body.mean;
  drawCurve(shares, body, curve);
}
