#include "zev/worker_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/faults.h"
#include "testing/log_capture.h"

namespace zev::test {
namespace {

int postsOf(sem_t& semaphore) {
  int value = 0;
  sem_getvalue(&semaphore, &value);
  return value;
}

TEST(WorkerThread, WakesForWorkAndEndsOnce) {
  CThreadManger worker;
  ASSERT_EQ(worker.threadInit(nullptr), 0);
  EXPECT_EQ(printedBy([&] {
              ASSERT_EQ(worker.threadRun(), 0);
              worker.setWorkingStatus(7);
              worker.setAddWork();
              while (worker.getWorkingStatus() != 0) std::this_thread::yield();
              for (int i = 0; i < 3; ++i) worker.setAddWork();
              EXPECT_EQ(worker.finish(), 0);
              worker.waitUntilFinished();
            }),
            "thread callback\n");
  EXPECT_EQ(worker.getWorkingStatus(), 2);
  EXPECT_EQ(worker.finishFlag, 2);
  EXPECT_EQ(postsOf(worker.doneSemaphore), 1);
}

TEST(WorkerThread, EndsAThreadThatHasNotReachedItsBody) {
  printedBy([] {
    CThreadManger worker;
    for (int i = 0; i < 100; ++i) {
      worker.threadInit(nullptr);
      worker.threadRun();
      worker.finish();
      sem_wait(&worker.doneSemaphore);
      ASSERT_EQ(worker.getWorkingStatus(), 2);
    }
  });
}

TEST(WorkerThread, ReleasesTheOwnerWhenThereIsNoThread) {
  CThreadManger worker;
  worker.threadInit(nullptr);
  const Fault fault(Resource::kThread);
  EXPECT_EQ(worker.threadRun(), EAGAIN);
  worker.finish();
  worker.waitUntilFinished();
  EXPECT_EQ(postsOf(worker.doneSemaphore), 1);
  EXPECT_EQ(CThreadManger::ThreadCallback(nullptr), nullptr);
}

TEST(WorkerThread, RunsAgainAfterABodyThatReturnedByItself) {
  struct OneShot : CThreadManger {
    void* threadProcess(void* runs) override {
      ++*static_cast<int*>(runs);
      sem_post(&doneSemaphore);
      return nullptr;
    }
  };
  int runs = 0;
  OneShot worker;
  worker.threadInit(&runs);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(worker.threadRun(), 0);
    sem_wait(&worker.doneSemaphore);
  }
  EXPECT_EQ(runs, 3);
}

TEST(WorkerThread, RunsAnOverrideAndJoinsItWhenDestroyed) {
  struct Counter : CThreadManger {
    void* threadProcess(void* argument) override {
      int& count = *static_cast<int*>(argument);
      sem_post(&doneSemaphore);
      sem_wait(&workSemaphore);
      count += finishFlag == kFinishRequested;
      return nullptr;
    }
  };
  int count = 0;
  {
    Counter counter;
    counter.threadInit(&count);
    counter.threadRun();
    sem_wait(&counter.doneSemaphore);
  }
  EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace zev::test
