// Finds what moved between each aligned frame and the key frame, and makes a soft mask of it.

#include "zev/ghost_mask.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "multifusion/src/erosion.h"
#include "multifusion/src/fusion/engine.h"
#include "multifusion/src/gaussian_smoothing.h"
#include "multifusion/src/linear_resize.h"
#include "multifusion/src/regions.h"
#include "multifusion/src/step_timer.h"
#include "utils/src/buffer.h"
#include "utils/src/jobs.h"
#include "zev/regions.h"

using namespace zev;
using namespace zev::fusion;

namespace {

// Hands out two values only: 255 where a frame agrees with the key frame, 0 where it moved. Ghosts
// are therefore the dark cells, and eroding the grid widens them.
constexpr LogSite kOneMaskSite{"detectGhost", 866};

constexpr uint8_t kStill = 255;
constexpr int kSmoothingWidth = 13;
constexpr int kLargestSpeck = 25;

/// Fills a grid with every `scale`th pixel of a frame, and smooths it along the rows.
bool sample(ConstPlane frame, int scale, Plane grid) {
  // At scale 8 a frame 4000 wide fills 500 cells of a grid 512 wide; the last one samples pixel
  // 3992. The other 12 columns are padding.
  const Plane content = contentOf(grid, frame.width, frame.height, scale);
  for (int y = 0; y < content.height; ++y) {
    const uint8_t* pixels = frame.row(y * scale);
    uint8_t* cells = grid.row(y);
    for (int x = 0; x < content.width; ++x) cells[x] = pixels[x * scale];
    // The blur reaches 6 cells to each side, so the padding must hold values of this frame.
    // Repeating the last cell adds no false edge.
    std::fill(cells + content.width, cells + grid.width, cells[content.width - 1]);
  }
  // The content has at least one row, so there is always a row above to copy.
  for (int y = content.height; y < grid.height; ++y) {
    std::memcpy(grid.row(y), grid.row(y - 1), grid.width);
  }
  return smoothGaussian(grid, grid, kSmoothingWidth, 1, 0);
}

/// Cleans a raw grid and stretches its top-left `columns` x `rows` cells over `mask`.
bool cleanAndEnlarge(ConstPlane raw, int columns, int rows, Plane mask) {
  // Works on a copy because `raw` and `mask` may be the same memory, as in
  // doGhostPostprocessThread(), where stretching in place would overwrite cells still to be read.
  const auto cells = allocate<uint8_t>(raw.area());
  if (!cells || raw.empty() || mask.empty()) return false;
  const Plane grid{cells.get(), raw.width, raw.height};
  std::memcpy(grid.data, raw.data, raw.area());
  return cleanGrid(grid) && resizeLinear(grid.window(0, 0, columns, rows), mask);
}

/// Whether a grid of the engine's current scale and size fits in the masks that Init() made. A host
/// may have changed those fields since.
bool fitsMasks(const CMultiFusion& engine, int columns, int rows) {
  // The scale is tested here because contentOf() later divides by it.
  return engine.iGhostScale >= 1 && columns >= 1 && rows >= 1 &&
         areaOf(columns, rows) <= maskSize(engine.iWidth, engine.iHeight);
}

struct GhostJob {
  CleanGhosts& ghosts;
  CMultiFusion& engine;
  int jobCount;
  std::atomic<bool> failed{false};
};

/// Runs `work` on frames 1 to `frames` - 1, a frame per job on the engine's pool.
template <typename Work>
bool forEachFrame(CMultiFusion& engine, int frames, const Work& work) {
  struct Job {
    const Work& work;
    int frames, jobCount;
    std::atomic<bool> failed{false};
  };
  // At most one job per frame after the key. With no such frame, one job runs an empty loop and
  // the result is true.
  Job job{work, frames, std::clamp(frames - 1, 1, CZEVPThreadPool::kMaxWorkers)};
  const auto run = [](CZEVParallelParam* worker, void* argument) -> void* {
    auto& shared = *static_cast<Job*>(argument);
    // With 3 jobs and `frames` 6, job 0 takes frames 1 and 4, job 1 takes 2 and 5, job 2 takes 3.
    for (int frame = 1 + worker->index; frame < shared.frames; frame += shared.jobCount) {
      // A failure does not stop the other frames. Jobs only ever set the flag, so they need no
      // lock.
      if (!shared.work(frame)) shared.failed = true;
    }
    return nullptr;
  };
  runJobs(engine.parallel, run, &job, job.jobCount);
  return !job.failed;
}

// Reads the grids held by `ghosts` and writes the masks, so no job overwrites cells that another
// still needs. Each job writes just its own band of each mask.
void* enlargeBand(CZEVParallelParam* worker, void* argument) {
  auto& job = *static_cast<GhostJob*>(argument);
  const CMultiFusion& engine = job.engine;
  if (worker->index >= job.jobCount) return nullptr;
  const RowBand band = rowBand(job.jobCount, worker->index, engine.iHeight, 1);
  for (int frame = 1; frame < engine.iAlignNum; ++frame) {
    const Plane mask{engine.pGhost[frame], engine.iWidth, engine.iHeight};
    job.ghosts.enlarge(frame, band, mask.window(0, band.begin, mask.width, band.size()),
                       worker->index);
  }
  return nullptr;
}

/// Runs `work` on a worker's frames: its own, and with fewer workers than frames every frame that
/// many further on, so a lone worker takes all. The key frame is nobody's.
template <typename Work>
int forOwnFrames(int workerCount, int workerIndex, int frameCount, const Work& work) {
  for (int frame = 1; frame < frameCount; ++frame) {
    // With 4 workers and 6 frames, worker 0 takes frame 4, worker 1 takes 1 and 5, workers 2 and 3
    // one each. The test of `workerCount` keeps the remainder from dividing by zero.
    const bool own =
        frame == workerIndex || (workerCount > 0 && frame % workerCount == workerIndex);
    if (own && !work(frame)) return kCannotServe;
  }
  return kDone;
}

}  // namespace

// A side of 4000 at scale 8 gives 500 cells, rounded up to 512; a side of 640 gives 80, raised to
// 256.
int zev::fusion::gridSide(int side, int scale) {
  // Rounding up may not pass the largest multiple of 16 that an int holds.
  constexpr int64_t kLargest = INT_MAX / 16 * 16;
  const int64_t cells = std::max<int64_t>(divideOrZero<int64_t>(side, scale), 256);
  return static_cast<int>(std::min((cells + 15) / 16 * 16, kLargest));
}

// Needs a scale of at least 1. The cut to the grid matters: a width of 4100 at scale 8 has 513
// sampled columns, but gridSide() rounds 4100 / 8 down and gives 512.
Plane zev::fusion::contentOf(Plane grid, int width, int height, int scale) {
  return grid.window(0, 0, std::min((width - 1) / scale + 1, grid.width),
                     std::min((height - 1) / scale + 1, grid.height));
}

// The grid can outgrow a small frame: 200 x 200 pixels are 40000 bytes, while the smallest grid,
// 256 x 256, takes 65536.
size_t zev::fusion::maskSize(int width, int height) {
  return std::max(areaOf(width, height),
                  areaOf(gridSide(width, kGhostScale), gridSide(height, kGhostScale)));
}

// Specks go first, since erosion would widen them into ghosts. The blur grows with the shorter
// side and stays odd: 384 cells give 2 * 9 + 1 = 19 taps. A failing step ends the chain and leaves
// the grid partly cleaned.
bool zev::fusion::cleanGrid(Plane grid) {
  const int kernel = 2 * (std::min(grid.width, grid.height) / 40) + 1;
  return RemoveSmallRegion(grid.width, grid.height, grid.data, nullptr, kLargestSpeck,
                           kEightNeighbours) == kDone &&
         erode(grid) && erode(grid) && smoothGaussian(grid, grid, kernel, kernel, 0);
}

// The scale must be checked beforehand, as content() divides by it. `enlarge_` is set up through
// content(1), so the sizes and `grids_` have to stay declared ahead of it.
CleanGhosts::CleanGhosts(const CMultiFusion& engine, int workers)
    : frames_(engine.iAlignNum),
      gridWidth_(engine.iSmallW),
      gridHeight_(engine.iSmallH),
      width_(engine.iWidth),
      height_(engine.iHeight),
      scale_(engine.iGhostScale),
      grids_(allocate<uint8_t>(areaOf(gridWidth_, gridHeight_) * std::max(frames_ - 1, 1))),
      enlarge_(content(1).width, content(1).height, width_, height_,
               workers * std::max(frames_ - 1, 1)) {}

Plane CleanGhosts::grid(int frame) const {
  // Frames count from 1: with grids of 512 x 384, frame 3 starts at byte 2 * 196608.
  return {grids_.get() + (frame - 1) * areaOf(gridWidth_, gridHeight_), gridWidth_, gridHeight_};
}

Plane CleanGhosts::content(int frame) const {
  return contentOf(grid(frame), width_, height_, scale_);
}

// Has to run before any mask is enlarged, because the raw grid lies in the first bytes of the
// mask.
void CleanGhosts::load(const CMultiFusion& engine) {
  for (int frame = 1; frame < frames_; ++frame) {
    std::memcpy(grid(frame).data, engine.pGhost[frame], grid(frame).area());
  }
}

bool CleanGhosts::find(CMultiFusion& engine) {
  return forEachFrame(engine, frames_, [&](int frame) { return find(engine, frame); });
}

bool CleanGhosts::clean(CMultiFusion& engine) {
  return forEachFrame(engine, frames_, [this](int frame) { return clean(frame); });
}

// detectGhost() works out the grid's sides with gridSide(), so the engine's iSmallW and iSmallH
// must be those same sides for its scale.
bool CleanGhosts::find(const CMultiFusion& engine, int frame) {
  return detectGhost(engine.alignImg[0].plane[0], engine.alignImg[frame].plane[0], grid(frame).data,
                     width_, height_, scale_, kGhostThreshold) == kDone;
}

bool CleanGhosts::clean(int frame) { return cleanGrid(grid(frame)); }

void CleanGhosts::enlarge(int frame, RowBand band, Plane rows, int worker) {
  enlarge_.makeRows(content(frame), rows, band, worker);
}

RowResizer CleanGhosts::maskOf(int frame, int worker) {
  // One slot per pair of worker and frame, so rows of different masks can be made in turn. With 5
  // frames, worker 2 uses slot 2 * 4 + 2 = 10 for frame 3.
  return enlarge_.rowsOf(content(frame), worker * std::max(frames_ - 1, 1) + frame - 1);
}

int getScaleAndAlignSize(int width, int height, int scale, int& smallWidth, int& smallHeight) {
  smallWidth = gridSide(width, scale);
  smallHeight = gridSide(height, scale);
  return kDone;
}

// `mask` needs room for the whole padded grid. It first holds the frame's own samples and is then
// turned into the raw mask in place, so a failure can leave it partly written.
int detectGhost(const unsigned char* key, const unsigned char* frame, unsigned char* mask,
                int width, int height, int scale, unsigned char threshold) {
  if (!key || !frame || !mask || width < 1 || height < 1 || scale < 1) return kCannotServe;
  const long long start = GetMS();
  const Plane grid{mask, gridSide(width, scale), gridSide(height, scale)};
  const auto keyCells = allocate<uint8_t>(grid.area());
  const Plane keyGrid{keyCells.get(), grid.width, grid.height};
  if (!keyCells || !sample({key, width, height}, scale, keyGrid) ||
      !sample({frame, width, height}, scale, grid)) {
    return kCannotServe;
  }

  // Made after the early returns, so a failed call has no timer, and given the time read before
  // sampling.
  const StepTimer timer(kOneMaskSite, start);
  // With a threshold of 10, cells of 100 and 109 count as still, 100 and 110 as moved.
  std::transform(mask, mask + grid.area(), keyGrid.data, mask, [=](uint8_t cell, uint8_t keyCell) {
    return std::abs(cell - keyCell) < threshold ? kStill : 0;
  });
  return kDone;
}

// The scale is not passed in, so the whole grid is stretched, padding included. The caller is not
// told of a failure.
void ghostPostProcess(int smallWidth, int smallHeight, const unsigned char* smallMask, int width,
                      int height, unsigned char* fullMask) {
  if (!smallMask || !fullMask) return;
  cleanAndEnlarge({smallMask, smallWidth, smallHeight}, smallWidth, smallHeight,
                  {fullMask, width, height});
}

int CMultiFusion::doGetGhost() {
  const StepTimer timer(kGhostDetectionSite);
  return runStep(SMultiFusionJob::kDetectGhosts, iJobNum);
}

int CMultiFusion::doGetGhostThread(int workerCount, int workerIndex) {
  if (keptCount() < 1 ||
      !fitsMasks(*this, gridSide(iWidth, iGhostScale), gridSide(iHeight, iGhostScale))) {
    return kCannotServe;
  }
  // The key frame cannot differ from itself, so its mask is still throughout. One worker alone
  // writes it.
  if (workerCount == 1 || workerIndex == 0) std::memset(pGhost[0], kStill, iImgSize);
  return forOwnFrames(workerCount, workerIndex, iAlignNum, [this](int frame) {
    return detectGhost(alignImg[0].plane[0], alignImg[frame].plane[0], pGhost[frame], iWidth,
                       iHeight, iGhostScale, kGhostThreshold) == kDone;
  });
}

// The grids are cleaned a frame per job, and then each job enlarges a band of every mask, which
// keeps all the jobs busy whatever the number of frames.
int CMultiFusion::doGhostPostprocess(int) {
  const StepTimer timer(kGhostCleanUpSite);
  if (keptCount() < 1 || !fitsMasks(*this, iSmallW, iSmallH)) return kCannotServe;
  const int jobCount = std::clamp(iJobNum, 1, CZEVPThreadPool::kMaxWorkers);
  CleanGhosts ghosts(*this, jobCount);
  if (!ghosts.valid()) return kCannotServe;
  // Cleaning works on the copies, so a failure up to here leaves the raw grids in the masks. All
  // grids must be clean before the bands start, since each job reads every one of them.
  ghosts.load(*this);
  if (!ghosts.clean(*this)) return kCannotServe;
  GhostJob job{ghosts, *this, jobCount};
  runJobs(parallel, enlargeBand, &job, jobCount);
  return kDone;
}

// Replaces each raw grid by the full mask in the same memory, so it may run only once per
// detection. The whole grid is cleaned, but only its content is stretched; the padding would
// otherwise squeeze the mask towards the top left.
int CMultiFusion::doGhostPostprocessThread(int workerCount, int workerIndex, int) {
  if (keptCount() < 1 || !fitsMasks(*this, iSmallW, iSmallH)) return kCannotServe;
  return forOwnFrames(workerCount, workerIndex, iAlignNum, [this](int frame) {
    const ConstPlane raw{pGhost[frame], iSmallW, iSmallH};
    const Plane content =
        contentOf({pGhost[frame], iSmallW, iSmallH}, iWidth, iHeight, iGhostScale);
    return cleanAndEnlarge(raw, content.width, content.height, {pGhost[frame], iWidth, iHeight});
  });
}
