#include "zev/worker_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/build_kind.h"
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

TEST(WorkerThread, StartsNoSecondWorkerWhileTheFirstLives) {
  CThreadManger worker;
  worker.threadInit(nullptr);
  EXPECT_EQ(printedBy([&] {
              ASSERT_EQ(worker.threadRun(), 0);
              EXPECT_EQ(worker.threadRun(), EBUSY);
              worker.finish();
              sem_wait(&worker.doneSemaphore);
              worker.waitUntilFinished();
            }),
            "thread callback\n");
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
    // The body has posted but may not have returned yet.
    while (std::atomic_ref(worker.threadRecord.owner).load()) std::this_thread::yield();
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

TEST(WorkerThread, LetsItsBodyWaitForOrDestroyItsOwnObject) {
  static constexpr unsigned char kGone = 0xa5;
  // Waiting for itself leaves the thread to the owner, who joins it.
  struct Waiting final : CThreadManger {
    ~Waiting() { waitUntilFinished(); }
    void* threadProcess(void* returned) override {
      waitUntilFinished();
      sem_post(&doneSemaphore);
      CThreadManger::threadProcess(nullptr);
      *static_cast<std::atomic<bool>*>(returned) = true;
      return nullptr;
    }
  };
  std::atomic<bool> returned = false;
  printedBy([&] {
    Waiting worker;
    worker.threadInit(&returned);
    ASSERT_EQ(worker.threadRun(), 0);
    sem_wait(&worker.doneSemaphore);
  });
  EXPECT_TRUE(returned);

  // Destroying itself leaves nothing to touch once the body returns.
  struct PostedAtExit {
    sem_t* semaphore;
    ~PostedAtExit() { sem_post(semaphore); }
  };
  struct Destroying final : CThreadManger {
    void* threadProcess(void* ended) override {
      thread_local const PostedAtExit threadEnd{static_cast<sem_t*>(ended)};
      auto* const bytes = reinterpret_cast<unsigned char*>(this);
      this->~Destroying();
      std::memset(bytes, kGone, sizeof(Destroying));
      return nullptr;
    }
  };
  sem_t ended;
  sem_init(&ended, 0, 0);
  alignas(Destroying) unsigned char storage[sizeof(Destroying)];
  auto* const worker = new (storage) Destroying;
  worker->threadInit(&ended);
  ASSERT_EQ(worker->threadRun(), 0);
  sem_wait(&ended);
  EXPECT_EQ(std::count(std::begin(storage), std::end(storage), kGone), sizeof storage);
}

/// Ends the test program with a failure when a stage takes longer than its limit, as a hang would
/// otherwise end in nothing that names it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    woken_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;

  /// Starts the next stage, named for the message that a hang prints.
  void enter(std::string stage) {
    const std::lock_guard lock(mutex_);
    stage_ = std::move(stage);
    deadline_ = std::chrono::steady_clock::now() + limit_;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (woken_.wait_until(lock, deadline_) == std::cv_status::timeout && !done_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "Hung for %llds in %s\n", static_cast<long long>(limit_.count()),
                     stage_.c_str());
        std::_Exit(EXIT_FAILURE);
      }
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable woken_;
  std::string stage_ = "setting up";
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + limit_;
  bool done_ = false;
  std::thread thread_;
};

/// Bodies that have been entered and are running, over every object of a test.
struct Bodies {
  std::atomic<int> running{0};
  std::atomic<int> overlapping{0};  ///< Entered while another was running.
};

/// A host's worker as the header describes one: the base body, watched.
struct Host final : CThreadManger {
  ~Host() { waitUntilFinished(); }
  void* threadProcess(void* bodies) override {
    auto& watched = *static_cast<Bodies*>(bodies);
    if (watched.running.fetch_add(1) != 0) ++watched.overlapping;
    CThreadManger::threadProcess(nullptr);
    --watched.running;
    return nullptr;
  }
};

/// What a test knows of an object's body from the calls it made.
enum class Body { kNone, kLive, kMaybe };

/// Drives `Manager` in call orders from `seed`, with `helpers` threads calling what the header lets
/// other threads call while the owner makes the other calls.
template <typename Manager>
void driveInRandomOrders(unsigned seed, int rounds, int helpers) {
  constexpr int kCallsPerRound = 24;
  enum Call { kInit, kRun, kRunWithoutThreads, kAddWork, kFinish, kWait, kStatus, kRenew, kCalls };
  const char* const names[kCalls] = {
      "init", "run", "run-without-threads", "add-work", "finish", "wait", "status", "renew"};
  Watchdog watchdog(std::chrono::seconds(30));
  std::mt19937 random(seed);
  Bodies bodies;
  int runs = 0;
  const std::string printed = printedBy([&] {
    for (int round = 0; round < rounds && !testing::Test::HasFailure(); ++round) {
      const std::string where = "seed " + std::to_string(seed) + ", round " + std::to_string(round);
      std::string trace = ", after";
      const auto expectNoBody = [&] { EXPECT_EQ(bodies.running, 0) << where << trace; };
      for (int calls = 0; calls < kCallsPerRound;) {
        {
          // An object lives until a call renews it or the round ends.
          Manager manager;
          Body body = Body::kNone;
          bool askedToEnd = false;
          const auto init = [&] {
            EXPECT_EQ(manager.threadInit(&bodies), 0) << where << trace;
            expectNoBody();
            body = Body::kNone;
            askedToEnd = helpers > 0;  // They may ask at any time.
          };
          watchdog.enter(where + trace);
          init();

          std::atomic<bool> owning{true};
          std::vector<std::thread> others;
          for (int h = 0; h < helpers; ++h) {
            others.emplace_back([&, helperSeed = random()] {
              std::minstd_rand choice(helperSeed);
              while (owning) {
                switch (choice() % 4) {
                  case 0:
                    manager.setAddWork();
                    break;
                  case 1:
                    manager.finish();
                    break;
                  case 2:
                    manager.setWorkingStatus(manager.getWorkingStatus());
                    break;
                  default:
                    std::this_thread::yield();
                }
              }
            });
          }

          for (bool renew = false; !renew && calls < kCallsPerRound; ++calls) {
            const auto call = static_cast<Call>(random() % kCalls);
            trace += std::string(" ") + names[call];
            watchdog.enter(where + trace);
            switch (call) {
              case kInit:
                if (helpers == 0) init();
                break;
              case kRun:
              case kRunWithoutThreads: {
                std::optional<Fault> fault;
                if (call == kRunWithoutThreads && helpers == 0) fault.emplace(Resource::kThread);
                const int result = manager.threadRun();
                const int refusal = fault ? EAGAIN : 0;
                const bool expected = body == Body::kNone   ? result == refusal
                                      : body == Body::kLive ? result == EBUSY
                                                            : result == refusal || result == EBUSY;
                EXPECT_TRUE(expected) << "threadRun() gave " << result << " in " << where << trace;
                if (result == 0) {
                  ++runs;
                  body = askedToEnd ? Body::kMaybe : Body::kLive;
                }
                break;
              }
              case kAddWork:
                EXPECT_EQ(manager.setAddWork(), 0);
                break;
              case kFinish:
                EXPECT_EQ(manager.finish(), 0);
                askedToEnd = true;
                if (body == Body::kLive) body = Body::kMaybe;
                break;
              case kWait:
                manager.waitUntilFinished();
                expectNoBody();
                if (body != Body::kNone) askedToEnd = true;
                body = Body::kNone;
                break;
              case kStatus:
                EXPECT_EQ(manager.setWorkingStatus(manager.getWorkingStatus()), 0);
                break;
              case kRenew:
                renew = helpers == 0;
                break;
              case kCalls:
                break;
            }
          }
          watchdog.enter(where + trace + ", then the destructor");
          owning = false;
          for (std::thread& other : others) other.join();
        }
        expectNoBody();
      }
    }
  });
  EXPECT_EQ(bodies.overlapping, 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), runs);
}

// One body at a time, each started run reaches its body once, and every call returns.
TEST(WorkerThread, EndsInAnyCallOrder) {
  driveInRandomOrders<Host>(1, kSlowBuild ? 300 : 2000, 0);
  driveInRandomOrders<CThreadManger>(2, kSlowBuild ? 300 : 2000, 0);
}

TEST(WorkerThread, EndsInAnyCallOrderWithOtherThreadsFinishing) {
  driveInRandomOrders<Host>(3, kSlowBuild ? 100 : 500, 3);
  driveInRandomOrders<CThreadManger>(4, kSlowBuild ? 100 : 500, 3);
}

}  // namespace
}  // namespace zev::test
