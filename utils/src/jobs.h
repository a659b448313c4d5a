// How the library's own components use the parallel-for.
#pragma once

#include "zev/parallel.h"

namespace zev {

/// Runs every job of a step: on the pool, or in turn on this thread when no pool can be had.
inline void runJobs(CZEVParallel& parallel, CZEVJobFunc job, void* argument, int jobCount) {
  if (parallel.Run(job, argument, jobCount) == 0) return;
  for (int index = 0; index < jobCount; ++index) {
    CZEVParallelParam worker{index, jobCount};
    job(&worker, argument);
  }
}

/// Rows [begin, end).
struct RowBand {
  int begin = 0;
  int end = 0;

  int size() const { return end - begin; }
};

/// A worker's share of `rows`; none for an index outside the count. Even bands own whole rows of
/// 4:2:0 chroma.
inline RowBand rowBand(int workerCount, int workerIndex, int rows, int alignment = 2) {
  RowBand band;
  if (rows < 1 || workerIndex < 0 || (workerIndex > 0 && workerIndex >= workerCount)) return band;
  getThreadStartAndEndLine(workerCount, workerIndex, rows, band.begin, band.end, alignment);
  return band;
}

}  // namespace zev
