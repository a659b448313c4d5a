/// @file
/// A pool of persistent worker threads, and the parallel-for that runs jobs on it.
///
/// Failures of the thread primitives are printed on standard output, not logged.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <atomic>

#include "zev/export.h"

/// Tells a job which share of the work is its own.
struct CZEVParallelParam {
  int index;  ///< The worker's slot, from 0.
  int count;  ///< The size of the worker's pool, which can exceed the number of jobs of this run.
};

/// A job. The jobs of one run share `argument` and must write disjoint data. The result is unused.
using CZEVJobFunc = void* (*)(CZEVParallelParam* worker, void* argument);

class CZEVPThreadPool;

/// One worker's slot in its pool.
struct SThreadParam {
  int index;
  CZEVPThreadPool* pool;  ///< Null while the slot has no thread.
  CZEVJobFunc job;
  void* argument;
};

/// Up to 20 workers that sleep on a semaphore between jobs. Init(), Run(), then hand the pool to
/// CZEVParallel::Run(). It serves one caller at a time.
class CZEVPThreadPool {
 public:
  static constexpr int kMaxWorkers = 20;

  ZEV_API CZEVPThreadPool();
  ZEV_API ~CZEVPThreadPool();
  CZEVPThreadPool(const CZEVPThreadPool&) = delete;
  CZEVPThreadPool& operator=(const CZEVPThreadPool&) = delete;

  /// Sizes the pool and prepares its semaphores. Every worker needs a pair of them.
  /// @return 0, or 1 when a count exceeds kMaxWorkers or workers were started already.
  ZEV_API int Init(int threadCount, int semaphoreCount);

  /// Starts the workers that are not running yet.
  /// @return 0 when all are running, else -1. A pool that was stopped never starts again.
  ZEV_API int Run();

  /// Stops and joins the workers. Further calls do nothing.
  ZEV_API void clear();

  /// The loop of the worker in `slot`, which runs until the pool is stopped.
  ZEV_API void runOneThread(SThreadParam* slot);

  /// Starts a thread and counts it in `created`.
  /// @return 0, -1 for a null routine, or the error number of pthread_create().
  ZEV_API int CreateMultiThread(void* (*routine)(void*), void* argument, pthread_t* thread);

  /// Joins a thread. @return The result of pthread_join().
  ZEV_API int CloseThread(pthread_t* thread);

  /// The POSIX semaphore calls, with a message on failure. @return 0 or -1.
  ZEV_API int SemaphoreInit(sem_t* semaphore, int value);
  ZEV_API int SemaphoreWait(sem_t* semaphore);
  ZEV_API int SemaphorePost(sem_t* semaphore);
  ZEV_API void SemaphoreClose(sem_t* semaphore);

  pthread_t threads[kMaxWorkers] = {};
  sem_t startSemaphores[kMaxWorkers] = {};
  sem_t doneSemaphores[kMaxWorkers] = {};
  SThreadParam slots[kMaxWorkers] = {};
  int created = 0;    ///< Workers started.
  int threadNum = 0;  ///< Workers wanted.
  int semNum = 0;     ///< Pairs of semaphores.
  std::atomic<int> stopFlag{0};
};

/// A parallel-for with a cached pool, which grows on demand and never shrinks. It serves one caller
/// at a time, and a job must not call Run() on the pool that runs it.
class CZEVParallel {
 public:
  CZEVParallel() = default;
  ZEV_API ~CZEVParallel();
  CZEVParallel(const CZEVParallel&) = delete;
  CZEVParallel& operator=(const CZEVParallel&) = delete;

  /// Starts a pool of `workerCount` workers ahead of the first Run().
  /// @return 0, or 1 when it cannot be made. More than 20 workers are refused.
  ZEV_API int Init(int workerCount);

  /// Runs `job` once on each of the first `jobCount` workers and waits for all of them. With a
  /// count of 1 or less it runs once on the caller's thread.
  /// @param workers The pool to use, or null for the cached one.
  /// @return 0, or 1 with nothing run when there is no pool of `jobCount` running workers.
  ZEV_API int Run(CZEVJobFunc job, void* argument, int jobCount,
                  CZEVPThreadPool* workers = nullptr);

  /// @return The cached pool, replaced first if it is too small; null when none can be made.
  ZEV_API CZEVPThreadPool* getThreadPool(int workerCount);

  CZEVPThreadPool* pool = nullptr;  ///< Owned.
  int count = 0;                    ///< The argument of the last successful Init().
};

/// The thread entry of a pool's workers. `slot` is an SThreadParam.
ZEV_API void* threadStartFunc(void* slot);

/// Gives worker `index` of `count` its rows [start, end) out of `total`. Each takes the same
/// multiple of `alignment`, and the last also takes the rest. A count or alignment of 0 is 1.
ZEV_API void getThreadStartAndEndLine(int count, int index, int total, int& start, int& end,
                                      int alignment);
