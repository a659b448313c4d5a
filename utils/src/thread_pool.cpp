#include <cstdio>

#include "zev/parallel.h"

namespace {

int reportFailure(int result, const char* message) {
  if (result != 0) std::puts(message);
  return result;
}

}  // namespace

void* threadStartFunc(void* slot) {
  auto* param = static_cast<SThreadParam*>(slot);
  param->pool->runOneThread(param);
  return nullptr;
}

CZEVPThreadPool::CZEVPThreadPool() = default;

CZEVPThreadPool::~CZEVPThreadPool() { clear(); }

int CZEVPThreadPool::Init(int threadCount, int semaphoreCount) {
  if (threadCount > kMaxWorkers || semaphoreCount > kMaxWorkers || created > 0) return 1;
  threadNum = threadCount;
  semNum = semaphoreCount;
  for (int i = 0; i < semNum; ++i) {
    SemaphoreInit(&startSemaphores[i], 0);
    SemaphoreInit(&doneSemaphores[i], 0);
  }
  return 0;
}

int CZEVPThreadPool::Run() {
  if (stopFlag || semNum < threadNum) return -1;
  for (int i = 0; i < threadNum; ++i) {
    if (slots[i].pool) continue;
    slots[i] = {i, this, nullptr, nullptr};
    if (CreateMultiThread(threadStartFunc, &slots[i], &threads[i]) != 0) slots[i].pool = nullptr;
  }
  return created == threadNum ? 0 : -1;
}

void CZEVPThreadPool::clear() {
  if (stopFlag.exchange(1)) return;
  if (created > 0) {
    for (int i = 0; i < semNum; ++i) SemaphorePost(&startSemaphores[i]);
    for (int i = 0; i < threadNum; ++i) {
      if (!slots[i].pool) continue;
      while (sem_wait(&doneSemaphores[i]) != 0) continue;
      CloseThread(&threads[i]);
    }
  }
  for (int i = 0; i < semNum; ++i) {
    SemaphoreClose(&startSemaphores[i]);
    SemaphoreClose(&doneSemaphores[i]);
  }
}

void CZEVPThreadPool::runOneThread(SThreadParam* slot) {
  CZEVParallelParam worker{slot->index, threadNum};
  sem_t* const start = &startSemaphores[slot->index];
  sem_t* const done = &doneSemaphores[slot->index];
  while (!stopFlag) {
    while (SemaphoreWait(start) != 0) continue;
    if (stopFlag) break;
    slot->job(&worker, slot->argument);
    SemaphorePost(done);
  }
  SemaphorePost(done);
}

int CZEVPThreadPool::CreateMultiThread(void* (*routine)(void*), void* argument, pthread_t* thread) {
  if (!routine) return reportFailure(-1, "create thread arguments proc error!");
  const int error = pthread_create(thread, nullptr, routine, argument);
  if (error == 0) {
    ++created;
  } else {
    std::printf("Creating thread failed! return value = %d\n", error);
  }
  return error;
}

int CZEVPThreadPool::CloseThread(pthread_t* thread) { return pthread_join(*thread, nullptr); }

int CZEVPThreadPool::SemaphoreInit(sem_t* semaphore, int value) {
  return reportFailure(sem_init(semaphore, 0, value), "Semaphore initialization failed!");
}

int CZEVPThreadPool::SemaphoreWait(sem_t* semaphore) {
  if (!semaphore) return reportFailure(-1, "Semaphore wait arguments error!");
  return reportFailure(sem_wait(semaphore), "Semaphore wait failed!");
}

int CZEVPThreadPool::SemaphorePost(sem_t* semaphore) {
  if (!semaphore) return reportFailure(-1, "Semaphore post arguments error!");
  return reportFailure(sem_post(semaphore), "Semaphore post failed!");
}

void CZEVPThreadPool::SemaphoreClose(sem_t* semaphore) {
  if (semaphore) {
    reportFailure(sem_destroy(semaphore), "Semaphore close failed!");
  } else {
    std::puts("Semaphore close arguments error!");
  }
}
