/*
 * Holds the tables and the row memory of one resize, and runs the row code over the whole target
 * or over bands on a pool. The constructor makes the taps and the block plan once. After that
 * makeRows() only reads them, and each worker writes to spread rows of its own, so bands can be
 * made at the same time. Both resizeLinear() functions check for empty planes and for memory
 * before the first row is written.
 */
#include "multifusion/src/linear_resize.h"

#include <algorithm>

namespace zev {
namespace {

struct BandJob {
  LinearResize& resize;
  ConstPlane source;
  Plane target;
  int jobCount;
};

void* resizeBand(CZEVParallelParam* worker, void* argument) {
  auto& job = *static_cast<BandJob*>(argument);
  const RowBand band = rowBand(job.jobCount, worker->index, job.target.height, 1);
  // The spread memory has room for `jobCount` workers, so one with a higher index leaves without
  // writing.
  if (worker->index < job.jobCount) {
    const Plane rows = job.target.window(0, band.begin, job.target.width, band.size());
    job.resize.makeRows(job.source, rows, band, worker->index);
  }
  return nullptr;
}

}  // namespace

LinearResize::LinearResize(int sourceWidth, int sourceHeight, int width, int height, int workers)
    : width_(width),
      columns_(allocate<ResizeTap>(width)),
      blocks_(allocate<SpreadBlock>(width / SpreadBlock::kColumns)),
      rows_(allocate<ResizeTap>(height)),
      spread_(allocate<int16_t>(2 * static_cast<size_t>(width) * std::max(workers, 1))) {
  // The functions below write straight into these buffers, so all of them must exist first.
  if (!valid()) return;
  resizeTaps(sourceWidth, width, ResizeSide::kColumns, columns_.get());
  hasBlocks_ = planSpread(columns_.get(), width, sourceWidth, blocks_.get());
  resizeTaps(sourceHeight, height, ResizeSide::kRows, rows_.get());
}

RowResizer LinearResize::rowsOf(ConstPlane source, int worker) {
  // The rooms lie end to end: at a width of 100, worker 3 has elements 600 to 799.
  int16_t* spread = spread_.get() + 2 * static_cast<size_t>(width_) * worker;
  return {source,      columns_.get(), hasBlocks_ ? blocks_.get() : nullptr,
          rows_.get(), width_,         spread};
}

void LinearResize::makeRows(ConstPlane source, Plane rows, RowBand band, int worker) {
  RowResizer resizer = rowsOf(source, worker);
  for (int y = band.begin; y < band.end; ++y) resizer.makeRow(y, rows.row(y - band.begin));
}

bool resizeLinear(ConstPlane source, Plane target) {
  if (source.empty() || target.empty()) return false;
  LinearResize resize(source.width, source.height, target.width, target.height);
  if (!resize.valid()) return false;
  resize.makeRows(source, target, {0, target.height});
  return true;
}

bool resizeLinear(ConstPlane source, Plane target, CZEVParallel& pool, int jobCount) {
  // Clamped before the constructor sizes the spread memory by it.
  jobCount = std::clamp(jobCount, 1, CZEVPThreadPool::kMaxWorkers);
  if (source.empty() || target.empty()) return false;
  LinearResize resize(source.width, source.height, target.width, target.height, jobCount);
  if (!resize.valid()) return false;
  BandJob job{resize, source, target, jobCount};
  runJobs(pool, resizeBand, &job, jobCount);
  return true;
}

}  // namespace zev
