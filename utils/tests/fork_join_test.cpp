/*
 * Runs small jobs through the fork-join entry point and through its single steps, and reads from
 * each Job how often and on which thread it ran.
 */
#include "zev/fork_join.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "testing/faults.h"

namespace zev::test {
namespace {

struct Job {
  static int run(void* argument) {
    Job& job = *static_cast<Job*>(argument);
    // Nobody passes until all jobs have arrived, so a test with a latch hangs unless its jobs
    // really run at the same time.
    if (job.meeting) job.meeting->arrive_and_wait();
    job.thread = std::this_thread::get_id();
    return ++job.runs + 40;
  }

  std::latch* meeting = nullptr;
  std::thread::id thread;
  int runs = 0;
};

int runAll(std::vector<Job>& jobs) {
  std::vector<void*> arguments;
  for (Job& job : jobs) arguments.push_back(&job);
  return ParallelOperationProcess(Job::run, arguments.data(), static_cast<int>(jobs.size()));
}

TEST(ForkJoin, RunsTwoToEightJobsAtOnce) {
  for (const int count : {1, 2, 8, 9}) {
    const bool accepted = count == 2 || count == 8;
    std::latch meeting(count);
    std::vector<Job> jobs(count, {&meeting, {}});
    EXPECT_EQ(runAll(jobs), accepted ? 0 : -1);
    for (const Job& job : jobs) {
      EXPECT_EQ(job.runs, accepted ? 1 : 0);
      // The last job belongs to the calling thread and the others to workers; in a refused batch
      // no thread id is ever set.
      EXPECT_EQ(job.thread == std::this_thread::get_id(), accepted && &job == &jobs.back());
    }
  }
}

TEST(ForkJoin, RunsEveryJobWhateverFails) {
  forEachFault([](const Fault&) {
    // There is no latch here: when a worker can't be created, jobs may have to share a thread, and
    // the first would wait forever for the next.
    std::vector<Job> jobs(4);
    EXPECT_EQ(runAll(jobs), 0);
    for (const Job& job : jobs) EXPECT_EQ(job.runs, 1);
  });
}

TEST(ForkJoin, AWorkerWaitsForALateStartSemaphore) {
  Job job;
  SParallelBlock block{};
  SParallelWorker worker{3, &job, &block};
  block.jobs[3] = Job::run;
  ASSERT_EQ(ParallelCreateThread(&worker, &block.threads[3]), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(job.runs, 0);

  sem_t* const start = ParallelSemaphoreInit(nullptr, nullptr, 1);
  // The release store publishes the initialised semaphore together with its pointer.
  __atomic_store_n(&block.startSemaphores[3], start, __ATOMIC_RELEASE);
  // Closing the thread waits for the job, so the result is read, and the semaphore closed and
  // freed, only after it.
  EXPECT_EQ(ParallelCloseThread(&block.threads[3]), 0);
  EXPECT_EQ(block.results[3], 41);
  EXPECT_EQ(ParallelSemaphoreClose(start), 0);
  std::free(start);
}

TEST(ForkJoin, StepsAcceptNull) {
  ParallelProcessBlock(nullptr);
  EXPECT_EQ(ParallelCreateThread(nullptr, nullptr), -1);
  EXPECT_EQ(ParallelSemaphoreWait(nullptr), -1);
  EXPECT_EQ(ParallelSemaphorePost(nullptr), -1);
  EXPECT_EQ(ParallelSemaphoreClose(nullptr), 0);
}

}  // namespace
}  // namespace zev::test
