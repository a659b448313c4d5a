#include "zev/worker_thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

constexpr int kBusy = EBUSY;

/// The object whose body the calling thread runs, so that a body can tell its own object apart.
/// The destructor clears it when a body destroys its own object.
thread_local const CThreadManger* tBodyOf = nullptr;

/// The record's owner is set by the owner's thread and cleared by the worker's.
std::atomic_ref<CThreadManger*> ownerOf(CThreadManger::Record& record) {
  return std::atomic_ref<CThreadManger*>(record.owner);
}

/// Whether a thread was started and has not been joined or detached.
bool hasThread(const CThreadManger& manager) { return manager.thread != pthread_t{}; }

}  // namespace

CThreadManger::CThreadManger() {
  sem_init(&workSemaphore, 0, 0);
  sem_init(&doneSemaphore, 0, 0);
}

// Process-private semaphores and mutexes hold nothing outside their own bytes.
CThreadManger::~CThreadManger() {
  if (tBodyOf == this) {
    // The body destroys its own object, so nobody is left to join its thread.
    tBodyOf = nullptr;
    if (hasThread(*this)) pthread_detach(thread);
    return;
  }
  waitUntilFinished();
}

int CThreadManger::threadInit(void* argument) {
  waitUntilFinished();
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
  if (ownerOf(threadRecord).load()) return kBusy;
  if (hasThread(*this)) {
    pthread_join(thread, nullptr);  // Its body has returned, so it ends at once.
    thread = {};
  }
  ownerOf(threadRecord).store(this);
  const int error = pthread_create(&thread, nullptr, ThreadCallback, &threadRecord);
  if (error != 0) {
    thread = {};
    ownerOf(threadRecord).store(nullptr);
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
  // A thread that was created reaches its body, even if it has not yet.
  const bool hasWorker = ownerOf(threadRecord).load() || started;
  finishFlag = kFinishRequested;
  sem_post(hasWorker ? &workSemaphore : &doneSemaphore);
  return 0;
}

void CThreadManger::waitUntilFinished() {
  // A body cannot wait for its own end; its owner still can.
  if (tBodyOf == this || !hasThread(*this)) return;
  if (!ownerOf(threadRecord).load()) {
    pthread_join(thread, nullptr);  // Its body has returned.
    thread = {};
    return;
  }
  // The body is woken even when a request stands, as one made before threadRun() woke no one.
  const int before = finishFlag.exchange(kFinishRequested);
  sem_post(&workSemaphore);
  pthread_join(thread, nullptr);
  thread = {};
  // A body that had finished before the request, but not yet returned, keeps its flag.
  int requested = kFinishRequested;
  if (before == kFinished) finishFlag.compare_exchange_strong(requested, kFinished);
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
  Record& run = *static_cast<Record*>(record);
  CThreadManger* const owner = ownerOf(run).load();
  if (!owner) return nullptr;
  const CThreadManger* const outer = tBodyOf;
  tBodyOf = owner;
  owner->started = 1;
  owner->threadProcess(run.argument);
  // Unless the body destroyed its object, the object may now start another.
  if (tBodyOf == owner && &run == &owner->threadRecord) ownerOf(run).store(nullptr);
  tBodyOf = outer;
  return nullptr;
}
