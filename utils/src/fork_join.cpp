/*
 * Runs a small set of jobs at once, each on a thread of its own except the last, which the calling
 * thread takes. The workers share one zeroed block, with a slot per worker for its semaphores,
 * record, job and result. A worker waits for its start semaphore, runs its job, stores the result
 * and posts its done semaphore. The caller waits for that post, joins the thread and releases the
 * slot, and the block goes last.
 */
#include "zev/fork_join.h"

#include <sched.h>

#include <cstdlib>
#include <memory>

#include "utils/src/buffer.h"

namespace {

constexpr int kBadArgument = -1;

template <typename T>
T* allocateZeroed() {
  return static_cast<T*>(std::calloc(1, sizeof(T)));
}

void* runWorker(void* worker) {
  ParallelProcessBlock(static_cast<SParallelWorker*>(worker));
  return nullptr;
}

/// @return Whether the job is on its way. Either way the slot is to be released.
bool startWorker(SParallelBlock& block, int index, ParallelJobFunc job, void* argument) {
  sem_t* const start = block.startSemaphores[index] = ParallelSemaphoreInit(nullptr, nullptr, 0);
  sem_t* const done = block.doneSemaphores[index] = ParallelSemaphoreInit(nullptr, nullptr, 0);
  SParallelWorker* const worker = block.workers[index] = allocateZeroed<SParallelWorker>();
  if (!start || !done || !worker) return false;
  *worker = {index, argument, &block};
  // The record and the job are in place before the thread is created, so it finds both complete.
  block.jobs[index] = job;
  if (ParallelCreateThread(worker, &block.threads[index]) != 0) return false;
  ParallelSemaphorePost(start);
  return true;
}

void joinWorker(SParallelBlock& block, int index) {
  while (ParallelSemaphoreWait(block.doneSemaphores[index]) != 0) continue;
  // The worker may still be inside its post when the wait returns. The join ensures that it has
  // left before releaseSlot() destroys the semaphore.
  ParallelCloseThread(&block.threads[index]);
}

void releaseSlot(SParallelBlock& block, int index) {
  for (sem_t* semaphore : {block.startSemaphores[index], block.doneSemaphores[index]}) {
    ParallelSemaphoreClose(semaphore);
    std::free(semaphore);
  }
  std::free(block.workers[index]);
}

}  // namespace

int ParallelOperationProcess(ParallelJobFunc job, void* const* arguments, int count) {
  if (count < 2 || count > PARALLEL_MAX_JOBS) return kBadArgument;
  const std::unique_ptr<SParallelBlock, zev::FreeDeleter> block(allocateZeroed<SParallelBlock>());
  // Without a block there are no workers, and the loop below runs every job on this thread.
  const int workers = block ? count - 1 : 0;

  bool onWorker[PARALLEL_MAX_JOBS] = {};
  for (int i = 0; i < workers; ++i) onWorker[i] = startWorker(*block, i, job, arguments[i]);
  // Of four jobs, 0 to 2 are offered to workers and 3 runs here, as does any job whose worker
  // failed to start.
  for (int i = 0; i < count; ++i) {
    if (!onWorker[i]) job(arguments[i]);
  }
  // A slot is released even if its worker never started, since some of its parts may have been
  // allocated.
  for (int i = 0; i < workers; ++i) {
    if (onWorker[i]) joinWorker(*block, i);
    releaseSlot(*block, i);
  }
  return 0;
}

// Waiting on a null semaphore returns an error at once, so the loop yields and loads the pointer
// again until a semaphore is there and has been posted. A wait that a signal interrupts is
// repeated in the same way.
void ParallelProcessBlock(SParallelWorker* worker) {
  if (!worker) return;
  const int index = worker->index;
  SParallelBlock& block = *worker->block;
  // A host may set the semaphore after it has started the thread.
  sem_t* const* const start = &block.startSemaphores[index];
  while (ParallelSemaphoreWait(__atomic_load_n(start, __ATOMIC_ACQUIRE)) != 0) sched_yield();
  block.results[index] = block.jobs[index](worker->argument);
  ParallelSemaphorePost(block.doneSemaphores[index]);
}

int ParallelCreateThread(SParallelWorker* worker, pthread_t* thread) {
  return worker ? pthread_create(thread, nullptr, runWorker, worker) : kBadArgument;
}

int ParallelCloseThread(pthread_t* thread) { return pthread_join(*thread, nullptr); }

sem_t* ParallelSemaphoreInit(void* /*unused1*/, void* /*unused2*/, int value) {
  auto* const semaphore = allocateZeroed<sem_t>();
  if (semaphore) sem_init(semaphore, 0, value);
  return semaphore;
}

int ParallelSemaphoreWait(sem_t* semaphore) {
  return semaphore ? sem_wait(semaphore) : kBadArgument;
}

int ParallelSemaphorePost(sem_t* semaphore) {
  return semaphore ? sem_post(semaphore) : kBadArgument;
}

// Only destroys the semaphore; the memory from ParallelSemaphoreInit() is still to be freed.
int ParallelSemaphoreClose(sem_t* semaphore) { return semaphore ? sem_destroy(semaphore) : 0; }
