// The per-pixel arithmetic of the edge engine.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "multifusion/src/detail_class.h"
#include "utils/src/numeric.h"

namespace zev {

using ClassThresholds = std::array<uint8_t, 4>;  ///< Of kFaintDetail to kStrongDetail.
using ClassGains = std::array<float, 4>;         ///< Likewise.

/// How much of a noise pixel's detail stays, in percent, by its edge value.
struct KeepPercentages {
  static constexpr uint8_t kMidFrom = 30;
  static constexpr uint8_t kHighFrom = 70;

  int low;
  int mid;
  int high;
};

/// The planes that tell noise from the picture.
struct NoiseMaps {
  const uint8_t* smooth;
  const uint8_t* edge;
  const uint8_t* mask;

  NoiseMaps from(size_t pixel) const { return {smooth + pixel, edge + pixel, mask + pixel}; }
};

/// edge = |luma - smooth|. `edge` may be `luma`.
void measureEdges(const uint8_t* luma, const uint8_t* smooth, uint8_t* edge, size_t count);

/// detail = luma - smooth, and `smooth` is replaced by the size of that.
void splitDetail(const uint8_t* luma, uint8_t* smooth, int16_t* detail, size_t count);

/// Gives each pixel the first class whose threshold its edge value is below.
void classifyEdges(const uint8_t* edge, ClassThresholds thresholds, uint8_t* classes, size_t count);

/// Adds to each pixel its detail times the gain of its class, if it has one.
void addDetail(uint8_t* luma, const int16_t* detail, const uint8_t* classes, ClassGains gains,
               size_t count);

/// Moves the pixels under the mask towards their smoothed values.
void blendNoise(uint8_t* luma, NoiseMaps maps, KeepPercentages keep, size_t count);

namespace plain {

inline void measureEdges(const uint8_t* luma, const uint8_t* smooth, uint8_t* edge, size_t count) {
  for (size_t i = 0; i < count; ++i) edge[i] = static_cast<uint8_t>(std::abs(luma[i] - smooth[i]));
}

inline void splitDetail(const uint8_t* luma, uint8_t* smooth, int16_t* detail, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    detail[i] = static_cast<int16_t>(luma[i] - smooth[i]);
    smooth[i] = static_cast<uint8_t>(std::abs(detail[i]));
  }
}

inline void classifyEdges(const uint8_t* edge, ClassThresholds thresholds, uint8_t* classes,
                          size_t count) {
  for (size_t i = 0; i < count; ++i) {
    size_t rank = 0;
    while (rank < thresholds.size() && edge[i] >= thresholds[rank]) ++rank;
    classes[i] = rank < thresholds.size() ? kFaintDetail + rank : size_t{kSaturatedDetail};
  }
}

inline void addDetail(uint8_t* luma, const int16_t* detail, const uint8_t* classes,
                      ClassGains gains, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (classes[i] < kFaintDetail || classes[i] > kStrongDetail) continue;
    const float gain = gains[classes[i] - kFaintDetail];
    luma[i] = clampToByte(truncateToInt(std::fmaf(gain, detail[i], luma[i])));
  }
}

/// The quotient is rounded to single precision, which shows in the result.
inline double keptShare(int percentage) { return static_cast<float>(percentage) / 100.0f; }

inline void blendNoise(uint8_t* luma, NoiseMaps maps, KeepPercentages keep, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (maps.mask[i] == 0) continue;
    int percentage = keep.low;
    if (maps.edge[i] >= KeepPercentages::kMidFrom) percentage = keep.mid;
    if (maps.edge[i] >= KeepPercentages::kHighFrom) percentage = keep.high;
    const double blended = std::fma(1 - keptShare(percentage), maps.smooth[i] - luma[i], luma[i]);
    luma[i] = clampToByte(truncateToInt(blended));
  }
}

}  // namespace plain
}  // namespace zev
