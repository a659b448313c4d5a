/*
 * Runs jobs through the worker pool and records, per worker, how often it ran, what count it saw
 * and on which thread. The tests cover growth, refusal, failed thread creation and the fallback
 * that still completes a step. The last one checks the arithmetic that divides rows among workers,
 * including wrapped and negative input.
 */
#include "zev/parallel.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <thread>

#include "testing/faults.h"
#include "testing/log_capture.h"
#include "utils/src/jobs.h"

namespace zev::test {
namespace {

/// What each worker saw when it ran.
struct Visits {
  struct Visit {
    int times = 0;
    int count = 0;
    std::thread::id thread;
  };
  std::array<Visit, CZEVPThreadPool::kMaxWorkers> of;

  // Each worker writes only the slot of its own index, so the jobs need no lock. Adding to the old
  // count exposes a job that ran twice.
  static void* job(CZEVParallelParam* worker, void* visits) {
    Visit& visit = static_cast<Visits*>(visits)->of[worker->index];
    visit = {visit.times + 1, worker->count, std::this_thread::get_id()};
    return nullptr;
  }

  // Slots past the jobs must still hold zeros. The count is the pool's size, which can exceed the
  // jobs: 3 jobs on a pool of 8 each see 8.
  void expect(int jobs, int count) const {
    for (int i = 0; i < CZEVPThreadPool::kMaxWorkers; ++i) {
      EXPECT_EQ(of[i].times, i < jobs ? 1 : 0) << i;
      EXPECT_EQ(of[i].count, i < jobs ? count : 0) << i;
    }
  }
};

TEST(Parallel, RunsASingleJobOnTheCallersThread) {
  for (const int count : {1, 0, -3}) {
    CZEVParallel parallel;
    Visits visits;
    EXPECT_EQ(parallel.Run(Visits::job, &visits, count), 0);
    visits.expect(1, count);
    EXPECT_EQ(visits.of[0].thread, std::this_thread::get_id());
    EXPECT_EQ(parallel.pool, nullptr);
  }
}

TEST(Parallel, GrowsItsPoolAndNeverShrinksIt) {
  // The order matters, as one object serves all runs: 21 is refused and leaves the pool at 8, then
  // 20 is accepted.
  const struct {
    int jobs, result, poolSize;
  } runs[] = {{4, 0, 4}, {8, 0, 8}, {3, 0, 8}, {21, 1, 8}, {20, 0, 20}};
  CZEVParallel parallel;
  for (const auto& run : runs) {
    Visits visits;
    EXPECT_EQ(parallel.Run(Visits::job, &visits, run.jobs), run.result);
    visits.expect(run.result == 0 ? run.jobs : 0, run.poolSize);
    EXPECT_EQ(parallel.pool->threadNum, run.poolSize);
  }
  EXPECT_EQ(parallel.Init(21), 1);
  EXPECT_EQ(parallel.Init(2), 0);
  EXPECT_EQ(parallel.count, 2);
}

TEST(Parallel, CompletesAGivenPoolAndRefusesOneThatCannotServe) {
  CZEVPThreadPool pool;
  ASSERT_EQ(pool.Init(4, 4), 0);
  CZEVParallel parallel;
  // One record spans all four runs, so a single visit per worker at the end shows that the refused
  // runs started no job.
  Visits visits;
  EXPECT_EQ(printedBy([&] {
              const Fault fault(Resource::kThread, 1);
              EXPECT_EQ(parallel.Run(Visits::job, &visits, 4, &pool), 1);
              EXPECT_EQ(parallel.Run(Visits::job, &visits, 6, &pool), 1);
            }),
            "Creating thread failed! return value = 11\niThreadNum not enought\n");
  EXPECT_EQ(pool.created, 3);
  EXPECT_EQ(parallel.Run(Visits::job, &visits, 4, &pool), 0);
  EXPECT_EQ(pool.created, 4);

  pool.clear();  // The destructor stops it a second time.
  EXPECT_EQ(parallel.Run(Visits::job, &visits, 4, &pool), 1);
  visits.expect(4, 4);
}

TEST(Parallel, AStepRunsInFullWhateverFails) {
  forEachFault([](const Fault&) {
    CZEVParallel parallel;
    Visits visits;
    runJobs(parallel, Visits::job, &visits, 4);
    visits.expect(4, 4);
  });
}

TEST(Parallel, TriesAgainAfterAFailedStart) {
  CZEVParallel parallel;
  // The fault is still in scope during the second Init, which must succeed after the first has
  // left no pool behind.
  const Fault fault(Resource::kThread, 2);
  EXPECT_EQ(parallel.Init(4), 1);
  EXPECT_EQ(parallel.pool, nullptr);
  EXPECT_EQ(parallel.Init(4), 0);
}

TEST(ThreadPool, PrintsWhatItRefuses) {
  CZEVPThreadPool pool;
  EXPECT_EQ(pool.Init(21, 21), 1);
  EXPECT_EQ(printedBy([&] {
              sem_t semaphore;
              EXPECT_EQ(pool.CreateMultiThread(nullptr, nullptr, nullptr), -1);
              EXPECT_EQ(pool.SemaphoreInit(&semaphore, -1), -1);
              EXPECT_EQ(pool.SemaphoreWait(nullptr), -1);
              EXPECT_EQ(pool.SemaphorePost(nullptr), -1);
              pool.SemaphoreClose(nullptr);
            }),
            "create thread arguments proc error!\nSemaphore initialization failed!\n"
            "Semaphore wait arguments error!\nSemaphore post arguments error!\n"
            "Semaphore close arguments error!\n");
}

TEST(RowSplit, GivesTheRestToTheLastWorker) {
  const struct {
    // Each share is total / count, cut to a multiple of the alignment: 1080 / 8 = 135 becomes 134,
    // so worker 6 gets 804 to 938 and the last one runs on to 1080. With 7 rows for 8 workers the
    // share is 0 and the last takes everything. The INT_MIN rows expect wrapped results: twice
    // -2147483646 wraps to 4.
    int count, index, total, alignment, start, end;
  } cases[] = {{8, 0, 1080, 2, 0, 134},
               {8, 6, 1080, 2, 804, 938},
               {8, 7, 1080, 2, 938, 1080},
               {8, 6, 7, 2, 0, 0},
               {8, 7, 7, 2, 0, 7},
               {4, 3, 100, 4, 72, 100},
               {0, 0, 100, 2, 0, 100},
               {4, 1, 100, 0, 25, 50},
               {4, 1, 100, -2, 24, 48},
               {-4, 1, 100, 2, -24, -48},
               {-4, -5, 100, 2, 120, 100},
               {-1, 0, INT_MIN, 1, 0, INT_MIN},
               {1, 0, INT_MIN, -1, 0, INT_MIN},
               {-1, 1, INT_MIN, 3, -2147483646, 4}};
  for (const auto& c : cases) {
    // Starting from -1 shows that both outputs are written even when the answer is 0.
    int start = -1, end = -1;
    getThreadStartAndEndLine(c.count, c.index, c.total, start, end, c.alignment);
    EXPECT_EQ(std::pair(start, end), std::pair(c.start, c.end));
  }
}

}  // namespace
}  // namespace zev::test
