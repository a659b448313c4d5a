/*
 * Resizes NV21 frames, whole or cut to a window, and packed RGB images, using the column and row
 * records that mapOf hands out. The YUV entry points check their input, pack the arguments into
 * one SResizeParam and start jobs on multithreadEngine, which calls the matching method for its
 * worker's share. That method turns the worker index into a band of rows, and resizeWindow resizes
 * the band. RGB images take a shorter path through resizePixels.
 */
#include "zev/resize.h"

#include <algorithm>

#include "platform/log.h"
#include "utils/src/jobs.h"
#include "utils/src/resize_planes.h"

namespace {

// The numbers are fixed text for the log messages and do not follow the code when it moves.
constexpr zev::LogSite kNoMapSite{"YUVResizeNV21Thread", 375};
constexpr zev::LogSite kRowsSite{"YUVResizeNV21Thread", 395};
constexpr zev::LogSite kPlanesSite{"YUVResizeNV21", 476};
constexpr zev::LogSite kTypeSite{"YUVResize", 501};
constexpr zev::LogSite kCutRowsSite{"YUVResizeNV21AndCutThread", 532};

constexpr int kMissingInput = -1;
constexpr int kWorkers = 4;
constexpr int kSmallestParallelSide = 640;
constexpr int kCutRowAlignment = 4;

void logStart(zev::LogSite site) { zev::logInfo("%s %d start for", site.name, site.line); }

// The longer output side decides: 640x360 asks for four workers, 638x480 for one. The workers get
// a pointer to job, so it has to live until they are done.
void runOnWorkers(SResizeParam job) {
  const int side = std::max(job.resizer->m_iDstWidth, job.resizer->m_iDstHeight);
  CZEVParallel parallel;
  zev::runJobs(parallel, multithreadEngine, &job, side >= kSmallestParallelSide ? kWorkers : 1);
}

/// Narrows `records` to those that the outputs [begin, end) use, when output 0 uses record
/// `origin`.
/// @return The first output that has a record.
int64_t clip(std::span<const Points>& records, int64_t origin, int begin, int end) {
  // Take origin -2, outputs 0 to 10 and 5 records: records 0 to 5 are kept and the result is 2,
  // because output 2 uses record 0. Having first as the lower limit of last gives a window beyond
  // the records an empty span instead of a negative length.
  const int64_t first = std::clamp<int64_t>(origin + begin, 0, std::ssize(records));
  const int64_t last = std::clamp<int64_t>(origin + end, first, std::ssize(records));
  records = records.subspan(first, last - first);
  return first - origin;
}

// Either chroma pointer may be null for a whole frame; resizeWindow then stops after luma.
struct Planes {
  const uint8_t* srcY;
  const uint8_t* srcUV;
  uint8_t* dstY;
  uint8_t* dstUV;
};

/// Writes a band of the window at (`left`, `top`). Both are even, and so is the band's first row.
void resizeWindow(zev::ResizeMap map, Planes planes, int left, int top, int width,
                  zev::RowBand band) {
  const int64_t x = clip(map.columns, left, 0, width);
  const int64_t y = clip(map.rows, top, band.begin, band.end);
  // A band that lies wholly outside the map leaves the output untouched.
  if (map.columns.empty() || map.rows.empty()) return;
  zev::resizeLuma(map, planes.srcY, planes.dstY + y * width + x, width);
  if (!planes.srcUV || !planes.dstUV || map.rows.size() < 2) return;
  // One chroma row serves two luma rows and is as long in bytes, so y is halved and x is not. For
  // y = 6, x = 2 and a width of 100, chroma starts at 3 * 100 + 2 = 302.
  zev::resizeChroma(map, planes.srcUV, planes.dstUV + y / 2 * width + x, width);
}

int resizePixels(const ZEVResize& resizer, const uint8_t* src, uint8_t* dst,
                 zev::ChannelOrder order) {
  const std::optional<zev::ResizeMap> map = zev::mapOf(resizer);
  if (!map) return kMissingInput;
  zev::resizeRgb(*map, src, dst, order);
  return 0;
}

}  // namespace

int ZEVResize::YUVResizeNV21(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                             unsigned char* dstUV) {
  // The map is checked before the jobs start because multithreadEngine returns null whatever
  // happens and could not report a failure.
  if (!srcY || !dstY || !zev::mapOf(*this)) {
    zev::logError("%s %d srcY UV %p %p Out Y UV %p %p ", kPlanesSite.name, kPlanesSite.line,
                  static_cast<void*>(srcY), static_cast<void*>(srcUV), static_cast<void*>(dstY),
                  static_cast<void*>(dstUV));
    return kMissingInput;
  }
  runOnWorkers({this, srcY, srcUV, dstY, dstUV, SResizeParam::kWholeFrame, 0, 0, 0, 0});
  return 0;
}

int ZEVResize::YUVResize(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                         unsigned char* dstUV, int type) {
  zev::logError("%s %d iType= %d", kTypeSite.name, kTypeSite.line, type);
  return type == SResizeParam::kWholeFrame ? YUVResizeNV21(srcY, srcUV, dstY, dstUV) : 0;
}

int ZEVResize::YUVResizeNV21AndCut(unsigned char* srcY, unsigned char* srcUV, unsigned char* dstY,
                                   unsigned char* dstUV, int x, int y, int width, int height) {
  if (!srcY || !srcUV || !dstY || !dstUV || !zev::mapOf(*this)) return kMissingInput;
  runOnWorkers({this, srcY, srcUV, dstY, dstUV, SResizeParam::kCut, x, y, width, height});
  return 0;
}

int ZEVResize::YUVResizeNV21Thread(int workerCount, int workerIndex, unsigned char* srcY,
                                   unsigned char* srcUV, unsigned char* dstY,
                                   unsigned char* dstUV) {
  const std::optional<zev::ResizeMap> map = zev::mapOf(*this);
  if (!map) {
    zev::logError("%s %d m_pMapping == NULL", kNoMapSite.name, kNoMapSite.line);
    return kMissingInput;
  }
  logStart(kRowsSite);
  zev::RowBand band = zev::rowBand(workerCount, workerIndex, m_iDstHeight);
  // Clears the lowest bit, so a band that ends at 1081 stops at 1080 and its luma rows pair up
  // with chroma rows.
  band.end &= ~1;
  resizeWindow(*map, {srcY, srcUV, dstY, dstUV}, 0, 0, m_iDstWidth, band);
  return 0;
}

int ZEVResize::YUVResizeNV21AndCutThread(int workerCount, int workerIndex, unsigned char* srcY,
                                         unsigned char* srcUV, unsigned char* dstY,
                                         unsigned char* dstUV, int x, int y, int width,
                                         int height) {
  const std::optional<zev::ResizeMap> map = zev::mapOf(*this);
  if (!srcY || !srcUV || !dstY || !dstUV || !map) return kMissingInput;
  logStart(kCutRowsSite);
  // The start is rounded toward zero to an even number: 5 becomes 4 and -3 becomes -2. An odd
  // start would separate the two bytes of a chroma pair.
  resizeWindow(*map, {srcY, srcUV, dstY, dstUV}, x / 2 * 2, y / 2 * 2, width,
               zev::rowBand(workerCount, workerIndex, height, kCutRowAlignment));
  return 0;
}

int ZEVResize::RGBToRGBResize(unsigned char* src, unsigned char* dst) {
  return resizePixels(*this, src, dst, zev::ChannelOrder::kKept);
}

int ZEVResize::BGRToRGBResize(unsigned char* src, unsigned char* dst) {
  return resizePixels(*this, src, dst, zev::ChannelOrder::kReversed);
}

void* multithreadEngine(CZEVParallelParam* worker, void* job) {
  const SResizeParam& param = *static_cast<const SResizeParam*>(job);
  if (!param.resizer) return nullptr;
  if (param.type == SResizeParam::kWholeFrame) {
    param.resizer->YUVResizeNV21Thread(worker->count, worker->index, param.srcY, param.srcUV,
                                       param.dstY, param.dstUV);
  } else if (param.type == SResizeParam::kCut) {
    param.resizer->YUVResizeNV21AndCutThread(worker->count, worker->index, param.srcY, param.srcUV,
                                             param.dstY, param.dstUV, param.x, param.y, param.width,
                                             param.height);
  }
  return nullptr;
}
