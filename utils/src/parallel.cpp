/*
 * Runs a job on several pooled threads, waits until they are done, and splits a range of lines
 * between workers. An object keeps its pool between calls and replaces it when a call needs more
 * threads than the pool has.
 */
#include "zev/parallel.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "utils/src/numeric.h"

namespace {

constexpr int kNoPool = 1;

}  // namespace

CZEVParallel::~CZEVParallel() { delete std::exchange(pool, nullptr); }

int CZEVParallel::Init(int workerCount) {
  if (!getThreadPool(workerCount)) return kNoPool;
  count = workerCount;
  return 0;
}

CZEVPThreadPool* CZEVParallel::getThreadPool(int workerCount) {
  if (workerCount > CZEVPThreadPool::kMaxWorkers) return nullptr;
  if (pool && pool->threadNum >= workerCount) return pool;

  // The old pool goes first, and the new one is kept once both Init and Run succeed. After a
  // failure pool stays null, so the next call tries again.
  delete std::exchange(pool, nullptr);
  std::unique_ptr<CZEVPThreadPool> fresh(new (std::nothrow) CZEVPThreadPool);
  if (fresh && fresh->Init(workerCount, workerCount) == 0 && fresh->Run() == 0) {
    pool = fresh.release();
  }
  return pool;
}

int CZEVParallel::Run(CZEVJobFunc job, void* argument, int jobCount, CZEVPThreadPool* workers) {
  if (jobCount <= 1) {
    CZEVParallelParam worker{0, jobCount};
    job(&worker, argument);
    return 0;
  }
  if (workers && workers->threadNum < jobCount) {
    std::puts("iThreadNum not enought");
    return kNoPool;
  }
  if (!workers) workers = getThreadPool(jobCount);
  if (!workers || workers->Run() != 0) return kNoPool;

  for (int i = 0; i < jobCount; ++i) {
    // The slot has to be complete before the post that wakes its thread.
    workers->slots[i].job = job;
    workers->slots[i].argument = argument;
    workers->SemaphorePost(&workers->startSemaphores[i]);
  }
  // Returning earlier would let the caller destroy argument while a job still uses it.
  for (int i = 0; i < jobCount; ++i) {
    while (workers->SemaphoreWait(&workers->doneSemaphores[i]) != 0) continue;
  }
  return 0;
}

void getThreadStartAndEndLine(int count, int index, int total, int& start, int& end,
                              int alignment) {
  // A zero would trap, so it counts as 1. Other values, negative ones too, follow the formula in
  // 32 bits that wrap.
  const int workers = count == 0 ? 1 : count;
  const int step = alignment == 0 ? 1 : alignment;
  // For 1080 lines, 4 workers and alignment 4, 1080 / 4 = 270 and 270 / 4 = 67, so a chunk has 268
  // lines. The last worker starts at 804 and ends at 1080, taking the remainder.
  const int64_t quotient = zev::divideWrapping(zev::divideWrapping(total, workers), step);
  const auto chunk = static_cast<int>(quotient * step);
  start = static_cast<int>(int64_t{chunk} * index);
  end = index == workers - 1 ? total : static_cast<int>(int64_t{start} + chunk);
}
