#include "zev/worker_thread.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kBusy = EBUSY;

/// The object whose body the calling thread runs, so that a body can tell its own object apart.
/// The destructor clears it when a body destroys its own object.
thread_local const CThreadManger* tBodyOf = nullptr;

/// Whether `thread` holds a thread that the library has not joined.
bool hasThread(const CThreadManger& manager) { return manager.thread != pthread_t{}; }

/// The workers of one object that have not returned from their bodies.
struct Workers {
  pthread_t latest = {};           ///< The one that threadRun() started last, if it runs.
  std::vector<pthread_t> earlier;  ///< Found finished when threadRun() started another.

  bool empty() const { return latest == pthread_t{} && earlier.empty(); }
};

/// Every object's workers, kept beside the objects: their fields are the host's, and once a worker
/// has posted done, the host may free its object at any moment, so a worker that returns finds
/// itself here by the object's address without touching the object.
struct Registry {
  std::mutex mutex;
  std::condition_variable returned;
  std::unordered_map<const CThreadManger*, Workers> byObject;

  /// Never destroyed, as a detached worker may return while the process exits.
  static Registry& get() {
    static Registry* const registry = new Registry;
    return *registry;
  }

  bool runs(const CThreadManger* object) {
    const std::lock_guard lock(mutex);
    const auto found = byObject.find(object);
    return found != byObject.end() && found->second.latest != pthread_t{};
  }

  /// Sets the object's finish flag to kFinishRequested. A worker that had finished stays finished
  /// here. @return Whether the worker that threadRun() started last had not returned.
  bool request(CThreadManger& object) {
    const std::lock_guard lock(mutex);
    const int before = object.finishFlag.exchange(CThreadManger::kFinishRequested);
    const auto found = byObject.find(&object);
    if (found == byObject.end() || found->second.latest == pthread_t{}) return false;
    Workers& workers = found->second;
    if (before == CThreadManger::kFinished) {
      workers.earlier.push_back(workers.latest);
      workers.latest = {};
    }
    return true;
  }

  /// Forgets the object's workers, as a new object at its address has none.
  void forget(const CThreadManger* object) {
    const std::lock_guard lock(mutex);
    byObject.erase(object);
  }

  /// Waits until none of the object's workers is in its body.
  void awaitReturns(const CThreadManger* object) {
    std::unique_lock lock(mutex);
    returned.wait(lock, [&] { return !byObject.contains(object); });
  }

  /// Called by a worker whose body has returned.
  void leave(const CThreadManger* object) {
    const pthread_t self = pthread_self();
    const std::lock_guard lock(mutex);
    const auto found = byObject.find(object);
    if (found == byObject.end()) return;
    Workers& workers = found->second;
    if (pthread_equal(workers.latest, self)) {
      workers.latest = {};
    } else {
      std::erase_if(workers.earlier, [&](pthread_t worker) { return pthread_equal(worker, self); });
    }
    if (workers.empty()) byObject.erase(found);
    returned.notify_all();
  }

  /// Called by a body that destroys its own object. @return Whether it was started as its worker.
  bool leaveDestroyed(const CThreadManger* object) {
    const std::lock_guard lock(mutex);
    const auto found = byObject.find(object);
    if (found == byObject.end()) return false;
    const bool started = pthread_equal(found->second.latest, pthread_self());
    byObject.erase(found);
    returned.notify_all();
    return started;
  }
};

/// Ends and joins a worker that has not finished; one that has is the host's to release, so it is
/// only waited for until its body returns, and so is every earlier one.
void endWorkers(CThreadManger& manager) {
  Registry& registry = Registry::get();
  if (registry.runs(&manager) && manager.finishFlag != CThreadManger::kFinished) {
    if (hasThread(manager)) {
      manager.waitUntilFinished();
    } else {
      manager.finish();  // The owner has taken its thread, but it still has to end.
    }
  }
  registry.awaitReturns(&manager);
}

}  // namespace

CThreadManger::CThreadManger() {
  sem_init(&workSemaphore, 0, 0);
  sem_init(&doneSemaphore, 0, 0);
  Registry::get().forget(this);
}

// Process-private semaphores and mutexes hold nothing outside their own bytes.
CThreadManger::~CThreadManger() {
  if (tBodyOf == this) {
    // The body destroys its own object, so nobody is left to join its thread.
    tBodyOf = nullptr;
    if (Registry::get().leaveDestroyed(this)) pthread_detach(pthread_self());
    return;
  }
  endWorkers(*this);
}

int CThreadManger::threadInit(void* argument) {
  if (tBodyOf != this) endWorkers(*this);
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
  Registry& registry = Registry::get();
  // Held until the new worker is recorded, which it needs to leave.
  const std::lock_guard lock(registry.mutex);
  Workers& workers = registry.byObject[this];
  if (workers.latest != pthread_t{}) {
    if (finishFlag != kFinished) return kBusy;
    workers.earlier.push_back(workers.latest);  // Its thread is the host's.
    workers.latest = {};
  }
  // A new worker has not finished, but a request made before it stays.
  int finished = kFinished;
  const bool wasFinished = finishFlag.compare_exchange_strong(finished, kRunning);
  const pthread_t previous = thread;
  threadRecord.owner = this;
  const int error = pthread_create(&thread, nullptr, ThreadCallback, &threadRecord);
  if (error != 0) {
    thread = previous;
    int running = kRunning;
    if (wasFinished) finishFlag.compare_exchange_strong(running, kFinished);
    if (workers.empty()) registry.byObject.erase(this);
    return error;
  }
  workers.latest = thread;
  return 0;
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
  const bool hasWorker = Registry::get().request(*this) || started;
  sem_post(hasWorker ? &workSemaphore : &doneSemaphore);
  return 0;
}

void CThreadManger::waitUntilFinished() {
  // A body cannot wait for its own end; its owner still can.
  if (tBodyOf == this || !hasThread(*this)) return;
  if (!Registry::get().runs(this)) {
    pthread_join(thread, nullptr);  // Its body has returned, or is about to.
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
  // Done is the last touch: the owner may free the object as soon as it is posted.
  finishFlag = kFinished;
  sem_post(&doneSemaphore);
  return nullptr;
}

void* CThreadManger::ThreadCallback(void* record) {
  if (!record) return nullptr;
  const Record& run = *static_cast<const Record*>(record);
  CThreadManger* const owner = run.owner;
  if (!owner) return nullptr;
  void* const argument = run.argument;
  const CThreadManger* const outer = tBodyOf;
  tBodyOf = owner;
  owner->started = 1;
  owner->threadProcess(argument);
  tBodyOf = outer;
  // The body may have posted done, so the object may be gone: only its address is used.
  Registry::get().leave(owner);
  return nullptr;
}
