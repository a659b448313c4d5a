#include "zev/tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "utils/src/numeric.h"
#include "utils/src/plane.h"

namespace zev_utils {
namespace {

constexpr int kTableSize = 256;
constexpr int kApplied = 1;
constexpr int kRefused = 0;

constexpr int kMaxAdjustment = 100;
constexpr int kLowKnot = 40;
constexpr int kHighKnot = 216;
constexpr int kMaxKnotShift = (kHighKnot - kLowKnot) / 2;
constexpr int kShadowsEnd = 40;
constexpr int kHighlightsBegin = 210;

uint8_t toByte(double value) { return zev::clampToByte(zev::truncateToInt(value)); }

void fillIdentity(uint8_t* table) { std::iota(table, table + kTableSize, 0); }

template <typename Function>
void transformEntries(uint8_t* table, const Function& function) {
  std::transform(table, table + kTableSize, table, function);
}

float slope(int rise, int run) { return static_cast<float>(rise) / static_cast<float>(run); }

/// The curve is walked by repeated addition, and the rounding that gathers is part of its shape.
std::array<uint8_t, kTableSize> contrastCurve(int base, int contrast) {
  const int shift = std::clamp(contrast, -kMaxAdjustment, kMaxAdjustment) * kMaxKnotShift / 100;
  // More contrast moves the two inner knots together; less moves their levels together.
  const int narrowing = std::max(shift, 0), flattening = std::max(-shift, 0);
  const int low = kLowKnot + narrowing, high = kHighKnot - narrowing;
  const int lowLevel = kLowKnot + flattening, highLevel = kHighKnot - flattening;
  const float shadows = slope(lowLevel, low);
  const float middle = slope(highLevel - lowLevel, std::max(high - low, 1));
  const float highlights = slope(255 - highLevel, 255 - high);

  std::array<uint8_t, kTableSize> curve;
  auto level = static_cast<float>(base);
  for (int i = 0; i < kTableSize; ++i) {
    curve[i] = toByte(level);
    level += i < low ? shadows : i <= high ? middle : highlights;
  }
  return curve;
}

}  // namespace

int CalAdjustTableByBrightness(unsigned char* table, int offset) {
  if (offset < -kMaxAdjustment || offset > kMaxAdjustment) return kRefused;
  transformEntries(table, [&](int t) { return zev::clampToByte(t + offset); });
  return kApplied;
}

int CalAdjustTableByContrast(unsigned char* table, int base, int contrast) {
  const auto curve = contrastCurve(base, contrast);
  transformEntries(table, [&](int t) { return curve[t]; });
  return kApplied;
}

int CalAdjustTableByGamma(unsigned char* table, float gamma, int maximum) {
  const float power = 1 / std::clamp(gamma, 0.1f, 5.0f);
  const auto scale = static_cast<float>(maximum);
  transformEntries(table,
                   [&](float t) { return toByte(scale * std::pow(t / scale, power) + 0.5); });
  return kApplied;
}

void CalAdjustImageByManuallyMatrix(unsigned char* table, int referenceIndex, int base,
                                    int contrast, float gamma) {
  fillIdentity(table);
  CalAdjustTableByContrast(table, base, contrast);
  if (gamma != 1) CalAdjustTableByGamma(table, gamma, table[zev::clampToByte(referenceIndex)]);
}

void CalContrast(unsigned char* table, float factor) {
  if (factor > 0) {
    transformEntries(table, [&](float t) { return toByte((t - 128) * factor + 128); });
  }
}

void CalSaturation(unsigned char* firstChroma, unsigned char* secondChroma, float factor) {
  CalContrast(firstChroma, factor);
  CalContrast(secondChroma, factor);
}

void CalBrighness(unsigned char* table, float brightness) {
  if (brightness == 0) return;
  const double bottom = zev::truncateToInt(brightness + kShadowsEnd);
  const double top = std::min(zev::truncateToInt(brightness + kHighlightsBegin), 255);
  const auto shadowStep = static_cast<float>(bottom / kShadowsEnd);
  const auto highlightStep =
      static_cast<float>((kTableSize - top) / (kTableSize - kHighlightsBegin));

  int i = 0;
  for (; i < kShadowsEnd; ++i) table[i] = toByte(i * shadowStep);
  for (; i < kHighlightsBegin; ++i) table[i] = toByte(table[i] + brightness);
  for (; i < kTableSize; ++i) {
    table[i] = toByte(static_cast<float>(top) + (i - kHighlightsBegin) * highlightStep);
  }
}

void CalImageTables(unsigned char* luma, unsigned char* firstChroma, unsigned char* secondChroma,
                    int brightness, float contrast, float saturation, int /*unused*/) {
  for (uint8_t* table : {luma, firstChroma, secondChroma}) fillIdentity(table);
  CalSaturation(firstChroma, secondChroma, saturation);
  CalBrighness(luma, static_cast<float>(brightness));
  CalContrast(luma, contrast);
}

void ImgAdjuestByTables(unsigned char* lumaTable, unsigned char* firstChromaTable,
                        unsigned char* secondChromaTable, unsigned char* luma,
                        unsigned char* chroma, int width, int height) {
  const size_t lumaBytes = zev::areaOf(width, height), chromaBytes = lumaBytes / 2;
  for (size_t i = 0; i < lumaBytes; ++i) luma[i] = lumaTable[luma[i]];
  for (size_t i = 0; i < chromaBytes; i += 2) {
    chroma[i] = firstChromaTable[chroma[i]];
    if (i + 1 < chromaBytes) chroma[i + 1] = secondChromaTable[chroma[i + 1]];
  }
}

int getAverageLightFast(void* plane, int width, int height, int columnStep, int rowStep) {
  if (std::min({width, height, columnStep, rowStep}) < 1) return 0;
  const zev::ConstPlane samples{static_cast<const uint8_t*>(plane), width, height};
  uint64_t sum = 0, count = 0;
  for (ptrdiff_t y = 0; y < height; y += rowStep) {
    for (ptrdiff_t x = 0; x < width; x += columnStep, ++count) sum += samples.at(x, y);
  }
  return static_cast<int>(zev::divideOrZero(sum, count));
}

}  // namespace zev_utils
