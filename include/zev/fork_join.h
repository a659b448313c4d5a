/// @file
/// Fork-join with plain linkage, on threads that live for one call. Nothing is logged or printed.
#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

/// The caller's thread runs one of the jobs itself.
enum { PARALLEL_MAX_JOBS = 8, PARALLEL_MAX_WORKERS = PARALLEL_MAX_JOBS - 1 };

typedef int (*ParallelJobFunc)(void* argument);

/// What a worker thread is started with.
typedef struct SParallelWorker {
  int32_t index;  ///< Its slot in the block, below PARALLEL_MAX_WORKERS.
  void* argument;
  struct SParallelBlock* block;
} SParallelWorker;

/// What the workers of one fork share, with a slot for each.
typedef struct SParallelBlock {
  int32_t results[PARALLEL_MAX_JOBS];
  pthread_t threads[PARALLEL_MAX_WORKERS];
  sem_t* startSemaphores[PARALLEL_MAX_WORKERS];
  sem_t* doneSemaphores[PARALLEL_MAX_WORKERS];
  SParallelWorker* workers[PARALLEL_MAX_WORKERS];
  ParallelJobFunc jobs[PARALLEL_MAX_WORKERS];
} SParallelBlock;

/// Runs `job` on all `count` arguments at once, and waits for them. The last runs on the caller's
/// thread, and so does any that gets no thread of its own. The jobs' results are not reported.
/// @return 0, or -1 with nothing run when `count` lies outside 2..8.
ZEV_API int ParallelOperationProcess(ParallelJobFunc job, void* const* arguments, int count);

/// The body of a worker: waits until its start semaphore is set and posted, runs its job, stores
/// the result, and posts its done semaphore if it has one. A null worker does nothing.
ZEV_API void ParallelProcessBlock(SParallelWorker* worker);

/// Starts a thread that runs ParallelProcessBlock().
/// @return 0, -1 for a null worker, or the error number of pthread_create().
ZEV_API int ParallelCreateThread(SParallelWorker* worker, pthread_t* thread);

/// Joins a thread. @return The result of pthread_join().
ZEV_API int ParallelCloseThread(pthread_t* thread);

/// @return A new semaphore, or null. The caller closes it and then releases it with free().
ZEV_API sem_t* ParallelSemaphoreInit(void* unused1, void* unused2, int value);

/// @return 0, or -1 on failure or for a null semaphore.
ZEV_API int ParallelSemaphoreWait(sem_t* semaphore);
ZEV_API int ParallelSemaphorePost(sem_t* semaphore);

/// Destroys a semaphore without freeing it. @return 0, also for null; or -1.
ZEV_API int ParallelSemaphoreClose(sem_t* semaphore);

ZEV_END_C
