#include "zev/worker_thread.h"

#include <cstdio>

namespace {

void endThread(CThreadManger& manager) {
  if (!manager.threadRecord.owner) return;
  manager.finish();
  manager.waitUntilFinished();
}

}  // namespace

CThreadManger::CThreadManger() = default;

// Process-private semaphores and mutexes hold nothing outside their own bytes.
CThreadManger::~CThreadManger() { endThread(*this); }

int CThreadManger::threadInit(void* argument) {
  endThread(*this);
  started = 0;
  if (const int result = sem_init(&workSemaphore, 0, 0)) return result;
  if (const int result = sem_init(&doneSemaphore, 0, 0)) return result;
  if (const int result = pthread_mutex_init(&statusLock, nullptr)) return result;
  threadRecord.argument = argument;
  workingStatus = kStatusWaiting;
  finishFlag = kRunning;
  return 0;
}

int CThreadManger::threadRun() {
  const bool rerun = threadRecord.owner != nullptr;
  if (!rerun) threadRecord.owner = this;
  const pthread_t previous = thread;
  const int error = pthread_create(&thread, nullptr, ThreadCallback, &threadRecord);
  if (error != 0) {
    thread = previous;
    if (!rerun) threadRecord.owner = nullptr;
  } else if (rerun) {
    pthread_detach(previous);  // Its handle is gone, so nobody can join it.
  }
  return error;
}

int CThreadManger::getWorkingStatus() {
  pthread_mutex_lock(&statusLock);
  const int status = workingStatus;
  pthread_mutex_unlock(&statusLock);
  return status;
}

int CThreadManger::setWorkingStatus(int status) {
  pthread_mutex_lock(&statusLock);
  workingStatus = status;
  pthread_mutex_unlock(&statusLock);
  return 0;
}

int CThreadManger::setAddWork() {
  sem_post(&workSemaphore);
  return 0;
}

int CThreadManger::finish() {
  // A thread that was created will reach its body, even if it has not yet.
  const bool hasWorker = threadRecord.owner || started;
  finishFlag = kFinishRequested;
  sem_post(hasWorker ? &workSemaphore : &doneSemaphore);
  return 0;
}

void CThreadManger::waitUntilFinished() {
  if (!threadRecord.owner) return;
  // The join fails when the worker destroys its own object.
  if (pthread_join(thread, nullptr) != 0) pthread_detach(thread);
  threadRecord.owner = nullptr;
}

void* CThreadManger::threadProcess(void* /*argument*/) {
  std::puts("thread callback");
  do {
    setWorkingStatus(kStatusWaiting);
    sem_wait(&workSemaphore);
  } while (finishFlag != kFinishRequested);
  setWorkingStatus(kStatusFinished);
  finishFlag = kFinished;
  sem_post(&doneSemaphore);
  return nullptr;
}

void* CThreadManger::ThreadCallback(void* record) {
  if (!record) return nullptr;
  const auto [owner, argument] = *static_cast<const Record*>(record);
  owner->started = 1;
  owner->threadProcess(argument);
  return nullptr;
}
