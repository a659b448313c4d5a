// Class maps by region, and their picture.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <numeric>

#include "multifusion/src/detail_class.h"
#include "multifusion/src/edge/engine.h"
#include "multifusion/src/regions.h"
#include "utils/src/buffer.h"
#include "zev/edge_enhance.h"
#include "zev/files.h"

using namespace zev;
using namespace zev::edge;

namespace {

constexpr RegionRule kStrongEdges{.lowest = 20};
constexpr uint64_t kLargestSmallRegion = 100;

struct Tally {
  uint64_t sum = 0;
  uint64_t size = 0;
};

// The mean is rounded down. With thresholds 8, 30 and 70, a mean below 8 is faint, 30 to 69 is
// medium, and 8 to 29 or 70 and above is fine. A region of 100 pixels still takes the small code,
// 41 in place of 21, and one of 101 does not. The size must not be zero.
uint8_t classOf(Tally region, const uint8_t* thresholds) {
  const uint64_t mean = region.sum / region.size;
  uint8_t code = kFineDetail;  // Also for the strongest regions.
  if (mean < thresholds[0]) {
    code = kFaintDetail;
  } else if (mean >= thresholds[1] && mean < thresholds[2]) {
    code = kMediumDetail;
  }
  return region.size <= kLargestSmallRegion ? inSmallRegion(code) : code;
}

/// @return False, with nothing written, for want of memory.
bool classifyRegions(ConstPlane edges, const uint8_t* thresholds, Plane classes) {
  Regions regions;
  if (!regions.find(edges, kStrongEdges)) return false;
  const int regionCount = regions.number();
  const Buffer<Tally> tallies = allocate<Tally>(regionCount);
  if (!tallies) return false;

  std::fill_n(tallies.get(), regionCount, Tally{});
  // A class depends on the mean of the whole region, so every run has to be added up before the
  // second pass can write any code.
  regions.forEachRun([&](int x, int y, int length, int region) {
    const uint8_t* values = &edges.at(x, y);
    tallies[region].sum += std::accumulate(values, values + length, 0);
    tallies[region].size += length;
  });
  // Nothing after this point can return false, which keeps the promise that a failure writes
  // nothing. Pixels in no run stay background.
  std::fill_n(classes.data, classes.area(), kBackground);
  regions.forEachRun([&](int x, int y, int length, int region) {
    std::fill_n(&classes.at(x, y), length, classOf(tallies[region], thresholds));
  });
  return true;
}

using Rgb = std::array<uint8_t, 3>;

// Small strong regions (43) share blue with medium ones (22), and small medium regions (42) share
// green with fine ones (21). Background, saturated and faint pixels come out black.
Rgb colourOf(uint8_t code) {
  switch (code) {
    case kFineDetail:
    case inSmallRegion(kMediumDetail):
      return {0, 255, 0};
    case kMediumDetail:
    case inSmallRegion(kStrongDetail):
      return {0, 0, 255};
    case kStrongDetail:
      return {255, 0, 0};
    case inSmallRegion(kFineDetail):
      return {255, 255, 255};
    default:
      return {0, 0, 0};
  }
}

}  // namespace

int CEdgeEnhance::EdgePostProcess() {
  if (!isInitialised(*this)) return kCannotServe;
  const ConstPlane edges = planeOf(edgeImg);
  if (classifyRegions(edges, aClassThresh, planeOf(classImg))) return kDone;

  // Without memory for the regions, the class plane gets a plain mask of 255 and 0 instead of
  // class codes, and the result still reports the failure.
  std::transform(edges.data, edges.data + edges.area(), classImg.plane[0],
                 [](uint8_t value) { return value >= kStrongEdges.lowest ? 255 : 0; });
  return kCannotServe;
}

void dumpFrequency(const unsigned char* map, int width, int height) {
  const size_t area = areaOf(width, height);
  // The size in bytes is passed on as an int, so three times the area must fit one.
  if (!map || width < 0 || height < 0 || area > INT_MAX / sizeof(Rgb)) return;
  const Buffer<Rgb> picture = allocate<Rgb>(area);
  if (!picture) return;
  std::transform(map, map + area, picture.get(), colourOf);

  char path[256];
  std::snprintf(path, sizeof path, "/data/vendor/camera_dump/Frequency-%dx%d.raw", width, height);
  zev_utils::dumpfile(path, picture.get(), static_cast<int>(area * sizeof(Rgb)));
}
