/*
 * Builds, checks and frees the records that tell a resize which source samples to blend for an
 * output column or row. One block holds the column records, then the row records, then a closing
 * record. initMappingWithPadding has setMappingBuff reuse or rebuild the block and then stores the
 * sizes, and mapOf checks the records against those sizes before it hands them out as spans.
 */
#include "utils/src/resize_map.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "platform/log.h"
#include "utils/src/buffer.h"

namespace {

constexpr zev::LogSite kInitSite{"initMappingWithPadding", 168};
constexpr int kNoMap = -1;

/// Follows the row records, whose number is stored nowhere else. It fits no source.
constexpr Points kEndOfRows{-1, -1, 0, 0, 0, 0};

/// One direction of a resize.
struct Axis {
  // Lengths in samples; before and after are the padding cut off the two ends of the source.
  int source, target, before, after;

  bool mappable() const {
    // A blend reads a position and the one after it, so the source needs two samples. The highest
    // position, source - 2, has to fit the 16-bit field, and the padding must leave at least one
    // sample.
    return source >= 2 && source - 2 <= INT16_MAX && before >= 0 && after >= 0 &&
           after < source - before;
  }

  size_t records() const { return std::max(target, 0); }

  /// Hands `store` each record's index, source position and the weight of the next position.
  /// The axis must be mappable.
  template <typename Store>
  void map(const Store& store) const {
    if (target < 1) return;
    const auto scale = static_cast<float>(static_cast<double>(source - before - after) / target);
    for (int i = 0; i < target; ++i) {
      // From 100 to 40 samples the scale is 2.5, so record 1 is position 2 with weight 128. From 4
      // to 8 it is 0.5, and record 7 would be at 3.5; the cap makes it 2 with weight 0, so that
      // the next sample, 3, still exists.
      const float position = std::min<float>(before + scale * i, source - 2);
      const auto whole = static_cast<int16_t>(position);
      store(i, whole, static_cast<int16_t>((position - whole) * 256));
    }
  }
};

/// Stops at the first record that does not fit, and so never passes kEndOfRows.
bool allFit(const Points* records, int count, int16_t Points::*position, int sourceSize) {
  for (int i = 0; i < count; ++i) {
    if (records[i].*position < 0 || records[i].*position + 1 >= sourceSize) return false;
  }
  return true;
}

// The tuple holds references, so assigning to it writes the fields. Its order must match the
// tuples built from the arguments in initMappingWithPadding and setMappingBuff.
auto storedValues(ZEVResize& r) {
  return std::tie(r.m_iSrcWidth, r.m_iSrcHeight, r.m_iDstWidth, r.m_iDstHeight, r.m_iPaddingLeft,
                  r.m_iPaddingRight, r.m_iPaddingTop, r.m_iPaddingBottom);
}

void releaseMap(ZEVResize& resizer) {
  // The row and column pointers point into this same block, so one free covers them and they must
  // be cleared with it.
  std::free(resizer.m_pMapping);
  resizer.m_pMapping = resizer.m_pRowMap = resizer.m_pColMap = nullptr;
}

}  // namespace

std::optional<zev::ResizeMap> zev::mapOf(const ZEVResize& resizer) {
  const int width = std::max(resizer.m_iDstWidth, 0), height = std::max(resizer.m_iDstHeight, 0);
  // The fields are public and may have changed since the map was built, so the records are checked
  // on each call. The distance between the two pointers is the number of column records. The spans
  // point into the resizer's block and end with it.
  if (!resizer.m_pMapping || resizer.m_pRowMap - resizer.m_pColMap < width ||
      !allFit(resizer.m_pColMap, width, &Points::x, resizer.m_iSrcWidth) ||
      !allFit(resizer.m_pRowMap, height, &Points::y, resizer.m_iSrcHeight)) {
    return std::nullopt;
  }
  return ResizeMap{resizer.m_iSrcWidth, resizer.m_iSrcHeight, std::span(resizer.m_pColMap, width),
                   std::span(resizer.m_pRowMap, height)};
}

int getMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Points* rows,
               Points* columns, int left, int right, int top, int bottom) {
  if (!rows || !columns) return 0;
  const Axis across{srcWidth, dstWidth, left, right}, down{srcHeight, dstHeight, top, bottom};
  // Both directions are checked before the first write, so a refusal leaves both arrays untouched.
  if (!across.mappable() || !down.mappable()) return kNoMap;
  across.map([&](int i, int16_t x, int16_t weightNext) {
    columns[i].x = x;
    columns[i].weightX = 256 - weightNext;
    columns[i].weightNextX = weightNext;
  });
  down.map([&](int i, int16_t y, int16_t weightNext) {
    rows[i].y = y;
    rows[i].weightY = 256 - weightNext;
    rows[i].weightNextY = weightNext;
  });
  return 0;
}

ZEVResize::ZEVResize() = default;

ZEVResize::ZEVResize(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  initMapping(srcWidth, srcHeight, dstWidth, dstHeight);
}

ZEVResize::~ZEVResize() { releaseMap(*this); }

void ZEVResize::init() {
  m_iSrcWidth = m_iSrcHeight = m_iDstWidth = m_iDstHeight = 0;
  m_pMapping = nullptr;
}

void ZEVResize::initMapping(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  initMappingWithPadding(srcWidth, srcHeight, dstWidth, dstHeight, 0, 0, 0, 0);
}

void ZEVResize::initMappingWithPadding(int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                                       int left, int right, int top, int bottom) {
  zev::logError(
      "%s %d iSrcWidth=%d, iSrcHeight=%d, iDstWdith=%d, iDstHeight=%d, "
      "iPaddingLeft=%d,iPaddingRight=%d,iPaddingTop=%d, iPaddingBottom=%d",
      kInitSite.name, kInitSite.line, srcWidth, srcHeight, dstWidth, dstHeight, left, right, top,
      bottom);
  // This has to run before the new values are stored, because it compares them with the old ones
  // to decide whether the map can stay.
  setMappingBuff(srcWidth, srcHeight, dstWidth, dstHeight, left, right, top, bottom);
  storedValues(*this) =
      std::tie(srcWidth, srcHeight, dstWidth, dstHeight, left, right, top, bottom);
}

void ZEVResize::setMappingBuff(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int left,
                               int right, int top, int bottom) {
  const auto values = std::tie(srcWidth, srcHeight, dstWidth, dstHeight, left, right, top, bottom);
  // Equal sizes are not enough: an earlier attempt may have left no map, and then it is built
  // again.
  if (values == storedValues(*this) && zev::mapOf(*this)) return;

  // The old map goes before the new sizes are checked, so sizes that cannot be mapped leave the
  // resizer without one.
  releaseMap(*this);
  const Axis across{srcWidth, dstWidth, left, right}, down{srcHeight, dstHeight, top, bottom};
  if (!across.mappable() || !down.mappable()) return;
  // A 640x360 output needs 640 + 360 + 1 = 1001 records: rows start at 640 and the closing record
  // is number 1000. The resizer owns the block from here until releaseMap frees it.
  m_pMapping = zev::allocate<Points>(across.records() + down.records() + 1).release();
  if (!m_pMapping) return;
  m_pColMap = m_pMapping;
  m_pRowMap = m_pMapping + across.records();
  m_pRowMap[down.records()] = kEndOfRows;
  getMapping(srcWidth, srcHeight, dstWidth, dstHeight, m_pRowMap, m_pColMap, left, right, top,
             bottom);
}
