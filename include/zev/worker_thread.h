/// @file
/// A base for components that own one worker thread.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>

#include "zev/export.h"

/// The owner calls threadInit(), threadRun(), setAddWork() as often as it likes, finish() and
/// waitUntilFinished(), one call at a time; setAddWork(), finish() and the status may also come
/// from other threads, the worker's included, except during threadInit(). The object has at most
/// one worker. A subclass must have waited before its own members are destroyed.
class ZEV_API CThreadManger {
 public:
  /// Values of `workingStatus`. A subclass may add its own.
  enum { kStatusWaiting = 0, kStatusFinished = 2 };

  /// Values of `finishFlag`.
  enum { kRunning = 0, kFinishRequested = 1, kFinished = 2 };

  /// What the thread is started with.
  struct Record {
    CThreadManger* owner;  ///< Set from threadRun() until the body has returned.
    void* argument;
  };

  CThreadManger();

  /// Ends and joins a thread that is still there, as waitUntilFinished() does. It is not virtual.
  /// A body may destroy its own object; its thread is then detached.
  ~CThreadManger();
  CThreadManger(const CThreadManger&) = delete;
  CThreadManger& operator=(const CThreadManger&) = delete;

  /// Prepares a run, after ending the previous one. `argument` is for threadProcess().
  /// @return 0, or the result of the semaphore's or mutex's initialisation that failed.
  int threadInit(void* argument);

  /// Starts the thread, after joining one whose body has returned.
  /// @return 0; EBUSY, with nothing started, while the body of an earlier run has not returned;
  /// or the error number of pthread_create().
  int threadRun();

  int getWorkingStatus();
  int setWorkingStatus(int status);

  /// Posts `workSemaphore`. @return 0.
  int setAddWork();

  /// Asks the worker to end and wakes it. Without a worker it posts `doneSemaphore`. @return 0.
  int finish();

  /// Joins the thread, if there is one. A body that has not returned is first asked to end, as by
  /// finish(); a finish flag of kFinished stays. It leaves `doneSemaphore` as the worker left it.
  /// Called by the body itself, it does nothing.
  void waitUntilFinished();

  /// The worker's body; its result is unused. An override waits on `workSemaphore` until it finds
  /// kFinishRequested, then posts `doneSemaphore` and returns, which is all that this one does.
  virtual void* threadProcess(void* argument);

  /// The thread entry. `record` is a Record, or null to do nothing. @return Null.
  static void* ThreadCallback(void* record);

  pthread_t thread = {};
  sem_t workSemaphore = {};
  sem_t doneSemaphore = {};
  pthread_mutex_t statusLock = PTHREAD_MUTEX_INITIALIZER;
  Record threadRecord = {};
  std::atomic<int32_t> started{0};         ///< 1 once the worker has entered its body.
  int32_t workingStatus = kStatusWaiting;  ///< Guarded by `statusLock`.
  std::atomic<int32_t> finishFlag{kRunning};
};
