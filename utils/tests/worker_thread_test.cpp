#include "zev/worker_thread.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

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
#include <utility>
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

/// Posts a semaphore when it is destroyed; as a thread_local, when its thread ends.
struct PostedAtExit {
  sem_t* semaphore;
  ~PostedAtExit() { sem_post(semaphore); }
};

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
      worker.waitUntilFinished();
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
    // The body has posted but may not have returned yet; its host releases it.
    ASSERT_EQ(pthread_join(worker.thread, nullptr), 0);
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

/// How a test's body ends once it is asked to.
enum class Ending {
  kBase,                  ///< The base body.
  kFinishingThenTidying,  ///< Sets kFinished and posts done, then goes on for a while.
  kPostingThenWaiting,    ///< Posts done at once, then waits for the request like the base body.
};

/// What a test's body reads and writes outside its object, which the test may take away once done
/// is posted.
struct Outside {
  Ending ending = Ending::kBase;
  std::chrono::microseconds tidying{0};
  sem_t exited;  ///< Posted as each worker thread ends.
  Outside() { sem_init(&exited, 0, 0); }
};

struct Scripted final : CThreadManger {
  void* threadProcess(void* outside) override {
    Outside& out = *static_cast<Outside*>(outside);
    thread_local const PostedAtExit threadEnd{&out.exited};
    switch (out.ending) {
      case Ending::kBase:
        return CThreadManger::threadProcess(nullptr);
      case Ending::kFinishingThenTidying:
        awaitRequest();
        finishFlag = kFinished;
        sem_post(&doneSemaphore);
        std::this_thread::sleep_for(out.tidying);
        return nullptr;
      case Ending::kPostingThenWaiting:
        sem_post(&doneSemaphore);
        awaitRequest();
        return nullptr;
    }
    return nullptr;
  }
  void awaitRequest() {
    do {
      sem_wait(&workSemaphore);
    } while (finishFlag != kFinishRequested);
  }
};

// A worker that has finished, or returned, leaves room for the next at once; one that has done
// neither keeps it, even after posting done.
TEST(WorkerThread, RunsAgainOnceTheWorkerHasFinished) {
  struct Case {
    const char* name;
    Ending ending;
    std::chrono::microseconds tidying;
    int rounds;
    int afterDone;  ///< What threadRun() gives right after the wait on done.
  };
  const Case cases[] = {
      {"a body that tidies up after posting", Ending::kFinishingThenTidying,
       std::chrono::milliseconds(2), 50, 0},
      {"the base body", Ending::kBase, {}, kSlowBuild ? 200 : 2000, 0},
      {"a body that posts before it finishes", Ending::kPostingThenWaiting, {}, 50, EBUSY},
  };
  Watchdog watchdog(std::chrono::seconds(30));
  printedBy([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      watchdog.enter(c.name);
      Outside outside;
      outside.ending = c.ending;
      outside.tidying = c.tidying;
      Scripted worker;
      worker.threadInit(&outside);
      ASSERT_EQ(worker.threadRun(), 0);
      for (int round = 0; round < c.rounds; ++round) {
        if (c.afterDone == 0) worker.finish();
        sem_wait(&worker.doneSemaphore);
        const pthread_t previous = worker.thread;
        ASSERT_EQ(worker.threadRun(), c.afterDone) << "round " << round;
        if (c.afterDone != 0) {
          worker.finish();
          sem_wait(&outside.exited);  // Once it has returned, the next may start.
          ASSERT_EQ(worker.threadRun(), 0) << "round " << round;
        }
        ASSERT_EQ(pthread_join(previous, nullptr), 0);
      }
      worker.finish();
      worker.waitUntilFinished();
    }
  });
}

/// A page that faults on every touch once it is sealed.
class Page {
 public:
  Page()
      : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        bytes_(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
    if (bytes_ == MAP_FAILED) std::abort();
  }
  ~Page() { munmap(bytes_, size_); }
  Page(const Page&) = delete;

  void* bytes() const { return bytes_; }
  void seal() {
    if (mprotect(bytes_, size_, PROT_NONE) != 0) std::abort();
  }

 private:
  size_t size_;
  void* bytes_;
};

// A host waits on done and releases the thread by itself: it detaches or joins it, or lets it be.
// Its object may go right after done, destroyed or simply freed, or after one more request to
// finish, or be destroyed once the thread has ended. The worker touches it no more, and nothing
// waits for a thread that its host released.
TEST(WorkerThread, LeavesAFinishedWorkerToItsHost) {
  enum class Release { kDetach, kJoin, kNeither };
  enum class Going {
    kFreedAtDone,
    kDestroyedAtDone,
    kAskedAgainThenDestroyed,
    kDestroyedAfterTheThread
  };
  const std::pair<Release, const char*> releases[] = {
      {Release::kDetach, "detached"}, {Release::kJoin, "joined"}, {Release::kNeither, "let be"}};
  const std::pair<Ending, const char*> endings[] = {
      {Ending::kBase, "the base body"},
      {Ending::kFinishingThenTidying, "a body that tidies up after posting"}};
  const std::pair<Going, const char*> goings[] = {
      {Going::kFreedAtDone, "freed at done"},
      {Going::kDestroyedAtDone, "destroyed at done"},
      {Going::kAskedAgainThenDestroyed, "asked to finish again, then destroyed"},
      {Going::kDestroyedAfterTheThread, "destroyed after its thread"}};
  const int rounds = kSlowBuild ? 200 : 1000;
  Watchdog watchdog(std::chrono::seconds(30));
  printedBy([&] {
    std::vector<pthread_t> letBe;
    for (const auto& [release, released] : releases) {
      for (const auto& [ending, body] : endings) {
        for (const auto& [going, gone] : goings) {
          const std::string where = std::string(body) + ", " + released + ", object " + gone;
          SCOPED_TRACE(where);
          watchdog.enter(where);
          Outside outside;
          outside.ending = ending;
          outside.tidying = std::chrono::microseconds(100);
          Outside neighbours;
          for (int round = 0; round < rounds && !testing::Test::HasFailure(); ++round) {
            Page page;
            auto* const worker = new (page.bytes()) Scripted;
            ASSERT_EQ(worker->threadInit(&outside), 0);
            ASSERT_EQ(worker->threadRun(), 0);
            const pthread_t thread = worker->thread;
            if (release == Release::kDetach) {
              ASSERT_EQ(pthread_detach(thread), 0);
            }
            worker->finish();
            sem_wait(&worker->doneSemaphore);
            if (going == Going::kAskedAgainThenDestroyed) worker->finish();
            // Once the thread has ended, the next one may take its handle.
            const bool later = going == Going::kDestroyedAfterTheThread;
            std::optional<Scripted> neighbour;
            if (later) {
              sem_wait(&outside.exited);
              neighbour.emplace();
              neighbour->threadInit(&neighbours);
              ASSERT_EQ(neighbour->threadRun(), 0);
            }
            if (going != Going::kFreedAtDone) worker->~Scripted();
            page.seal();
            if (release == Release::kJoin) {
              ASSERT_EQ(pthread_join(thread, nullptr), 0);
            } else if (release == Release::kNeither) {
              letBe.push_back(thread);
            }
            if (later) {
              neighbour->finish();
              neighbour->waitUntilFinished();
              sem_wait(&neighbours.exited);
            } else {
              sem_wait(&outside.exited);
            }
          }
          // Nothing of the library joined or detached them.
          for (const pthread_t thread : letBe) EXPECT_EQ(pthread_join(thread, nullptr), 0);
          letBe.clear();
        }
      }
    }
  });
}

/// Bodies that have been entered and have not finished, over every object of a test.
struct Bodies {
  std::atomic<int> entered{0};
  std::atomic<int> running{0};
  std::atomic<int> overlapping{0};  ///< Entered while another had not finished.
};

/// A host's worker as the header describes an override, watched until it finishes: another may
/// start as soon as it has.
struct Host final : CThreadManger {
  ~Host() { waitUntilFinished(); }
  void* threadProcess(void* bodies) override {
    auto& watched = *static_cast<Bodies*>(bodies);
    ++watched.entered;
    if (watched.running.fetch_add(1) != 0) ++watched.overlapping;
    do {
      sem_wait(&workSemaphore);
    } while (finishFlag != kFinishRequested);
    --watched.running;
    finishFlag = kFinished;
    sem_post(&doneSemaphore);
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
                const pthread_t previous = manager.thread;
                const int result = manager.threadRun();
                const int refusal = fault ? EAGAIN : 0;
                fault.reset();
                // A worker that had finished is its host's to release.
                if (result == 0 && previous != pthread_t{}) {
                  EXPECT_EQ(pthread_join(previous, nullptr), 0) << where << trace;
                }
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
          // The destructor ends a worker that cannot have finished; one that may have is the
          // host's.
          if (body != Body::kLive) manager.waitUntilFinished();
        }
        expectNoBody();
      }
    }
  });
  EXPECT_EQ(bodies.overlapping, 0);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n') + bodies.entered, runs);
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
