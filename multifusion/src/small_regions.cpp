/*
 * Finds the connected regions of an 8-bit plane that a rule admits, and paints an output according
 * to which of them are small for the given limit. paintSmallRegions() does the work: it labels the
 * regions, selects the small ones, then walks both planes once and hands each pixel to a callback.
 * The exported functions differ in the rule and in the callback. Rows follow one another without
 * padding in both planes.
 */
#include "multifusion/src/detail_class.h"
#include "multifusion/src/regions.h"
#include "multifusion/src/results.h"
#include "zev/regions.h"

namespace zev {
namespace {

constexpr RegionRule kZeros{.highest = 0};
constexpr RegionRule kEdges{.lowest = 5};
constexpr RegionRule kClasses{.lowest = kNoClass + 1, .splitByValue = true};

Neighbours neighboursOf(int mode) {
  if (mode < 0) return Neighbours::kNone;
  return mode == 0 ? Neighbours::kFour : Neighbours::kEight;
}

/// Calls paint(output pixel, input value, small) for every pixel. `small` is 255 in a small region
/// and 0 elsewhere, so that it can serve as a mask.
template <typename Paint>
int paintSmallRegions(ConstPlane input, uint8_t* output, RegionRule rule, int limit, int mode,
                      const Paint& paint) {
  // Null is tested before the size, so a null plane is refused even when the image is empty.
  if (!input.data || !output) return kCannotServe;
  if (input.empty()) return kDone;

  rule.neighbours = neighboursOf(mode);
  Regions regions;
  if (!regions.find(input, rule)) return kCannotServe;
  regions.selectSmall(limit);

  const uint8_t* values = input.data;
  for (int y = 0; y < input.height; ++y) {
    for (int strip = 0; strip < stripsIn(input.width); ++strip) {
      uint8_t small[kWordBits];
      spreadBits(regions.selected(strip, y), small);
      const int count = stripWidth(input.width, strip);
      for (int i = 0; i < count; ++i) paint(*output++, *values++, small[i]);
    }
  }
  return kDone;
}

}  // namespace
}  // namespace zev

// Pixels that are not zero keep what the target held, so a separate target has to be filled
// beforehand if they matter; in place they keep their value. A zero becomes 255 in a small region
// and 0 in a large one.
int RemoveSmallRegion(int width, int height, unsigned char* plane, unsigned char* target, int limit,
                      int mode) {
  return zev::paintSmallRegions(
      {plane, width, height}, target ? target : plane, zev::kZeros, limit, mode,
      [](uint8_t& out, uint8_t value, uint8_t small) { out = value == 0 ? small : out; });
}

int GetNoiseByEdge(int width, int height, const unsigned char* edge, unsigned char* mask, int limit,
                   int mode) {
  // With `small` at 255 or 0, an edge value of 9 stays 9 in a small region and becomes 0 in a
  // large one.
  return zev::paintSmallRegions(
      {edge, width, height}, mask, zev::kEdges, limit, mode,
      [](uint8_t& out, uint8_t value, uint8_t small) { out = value & small; });
}

int ClassifyFrequency(int width, int height, const unsigned char* classIn, unsigned char* classOut,
                      int limit, int mode) {
  return zev::paintSmallRegions({classIn, width, height}, classOut, zev::kClasses, limit, mode,
                                [](uint8_t& out, uint8_t code, uint8_t small) {
                                  out = small ? zev::inSmallRegion(code) : code;
                                });
}

int GetNoiseByFrequency(int width, int height, const unsigned char* classIn, unsigned char* out,
                        int limit, int mode) {
  return zev::paintSmallRegions({classIn, width, height}, out, zev::kClasses, limit, mode,
                                [](uint8_t& noise, uint8_t code, uint8_t small) {
                                  noise = zev::inSmallRegion(code) & small;
                                });
}
