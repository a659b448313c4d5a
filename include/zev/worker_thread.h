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
/// from other threads, the worker's included, except during threadInit(). A subclass must have
/// waited before its own members are destroyed.
///
/// A worker has finished once its body has set `finishFlag` to kFinished, which the base body does
/// just before it posts `doneSemaphore`, or once the body has returned. The object has at most one
/// worker that has not finished. The thread of one that has is the owner's to release through
/// `thread`, by joining or detaching it or by waitUntilFinished(); no other call joins or detaches
/// it. Once done is posted the worker touches the object no more, so the owner may free it then.
class ZEV_API CThreadManger {
 public:
  /// Values of `workingStatus`. A subclass may add its own.
  enum { kStatusWaiting = 0, kStatusFinished = 2 };

  /// Values of `finishFlag`.
  enum { kRunning = 0, kFinishRequested = 1, kFinished = 2 };

  /// What the thread is started with.
  struct Record {
    CThreadManger* owner;  ///< Set by threadRun().
    void* argument;
  };

  CThreadManger();

  /// Ends and joins a worker that has not finished, as waitUntilFinished() does; a body that has
  /// finished is only waited for until it returns, and its thread is left to the owner. It is not
  /// virtual. A body may destroy its own object; its thread is then detached.
  ~CThreadManger();
  CThreadManger(const CThreadManger&) = delete;
  CThreadManger& operator=(const CThreadManger&) = delete;

  /// Prepares a run, after ending the previous one as the destructor does. `argument` is for
  /// threadProcess().
  /// @return 0, or the result of the semaphore's or mutex's initialisation that failed.
  int threadInit(void* argument);

  /// Starts a worker, even while one that has finished is still in its body. A new worker's flag
  /// reads kRunning unless a request stands. `thread` then holds the new thread, so an owner that
  /// releases the earlier one takes its handle first.
  /// @return 0; EBUSY, with nothing started, while a worker has neither finished nor returned; or
  /// the error number of pthread_create(), with `thread` as it was.
  int threadRun();

  int getWorkingStatus();
  int setWorkingStatus(int status);

  /// Posts `workSemaphore`. @return 0.
  int setAddWork();

  /// Asks the worker to end and wakes it. Without a worker it posts `doneSemaphore`. A worker that
  /// has finished stays finished, though its flag now reads kFinishRequested. @return 0.
  int finish();

  /// Joins the thread in `thread`, if there is one, so an owner that has released it by itself
  /// clears `thread` first. A body that has not returned is first asked to end, as by finish(); a
  /// finish flag of kFinished stays. It leaves `doneSemaphore` as the worker left it. Called by
  /// the body itself, it does nothing.
  void waitUntilFinished();

  /// The worker's body; its result is unused. An override waits on `workSemaphore` until it finds
  /// kFinishRequested, then sets kFinished, posts `doneSemaphore` and returns, which is all that
  /// this one does. One that goes on after posting sets kFinished first, or the destructor and
  /// threadRun() take it for a worker that has not finished.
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
