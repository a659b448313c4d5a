// The sparse comparison at the heart of the global motion search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zev {

inline constexpr int kSpanPixels = 64;
inline constexpr int kSpanSamples = 16;

/// The pixel of a span that sample `i` holds: every fourth, in two groups that each run backwards.
constexpr int pixelOfSample(int i) { return 4 * (i ^ 7); }

/// The sum of absolute differences between the samples and the pixels of `spans` adjoining spans.
uint32_t sumSpanDifferences(const uint8_t* samples, const uint8_t* pixels, size_t spans);

namespace plain {

inline uint32_t sumSpanDifferences(const uint8_t* samples, const uint8_t* pixels, size_t spans) {
  uint32_t sum = 0;
  for (; spans > 0; --spans, samples += kSpanSamples, pixels += kSpanPixels) {
    for (int i = 0; i < kSpanSamples; ++i) sum += std::abs(samples[i] - pixels[pixelOfSample(i)]);
  }
  return sum;
}

}  // namespace plain
}  // namespace zev
