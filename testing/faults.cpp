/*
 * Counts the requests for memory and for threads and refuses a chosen range of them. The wrapped C
 * functions, the nothrow new and an OpenCV allocator all ask refuses(), which numbers the request
 * in the shared budget of its resource. A Fault sets that range and its destructor ends it.
 * forEachFault moves the failure one request later with each run, until a run ends without meeting
 * it.
 */
#include "testing/faults.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <new>
#include <opencv2/core.hpp>

namespace zev::test {
namespace {

// Requests count from 0, and those from firstRefused to lastRefused fail. With 2 granted and
// kOnce, requests 0 and 1 pass, 2 fails and 3 passes again.
struct Budget {
  std::atomic<int> requests = 0;
  std::atomic<int> firstRefused = INT_MAX;
  std::atomic<int> lastRefused = INT_MAX;
};

Budget& budgetOf(Resource resource) {
  static Budget memory, threads;
  return resource == Resource::kMemory ? memory : threads;
}

bool refuses(Resource resource) {
  Budget& budget = budgetOf(resource);
  // Relaxed, so that counting does not hide a race from ThreadSanitizer.
  const int request = budget.requests.fetch_add(1, std::memory_order_relaxed);
  return request >= budget.firstRefused && request <= budget.lastRefused;
}

bool refusesMemory() { return refuses(Resource::kMemory); }

class FallibleImageAllocator : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                         cv::AccessFlag access, cv::UMatUsageFlags usage) const override {
    if (refusesMemory()) throw std::bad_alloc();
    return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, access, usage);
  }
  bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return true; }
  void deallocate(cv::UMatData*) const override {}  // Its images name the standard allocator.
} imageAllocator;

}  // namespace

// The budgets are shared by the whole process, so a second Fault for the same resource overwrites
// the first. The image allocator stays installed afterwards; with nothing left to refuse it counts
// and forwards.
Fault::Fault(Resource resource, int granted, Duration duration) : resource_(resource) {
  cv::Mat::setDefaultAllocator(&imageAllocator);
  Budget& budget = budgetOf(resource);
  budget.requests = 0;
  budget.firstRefused = granted;
  budget.lastRefused = duration == kOnce ? granted : INT_MAX;
}

Fault::~Fault() { budgetOf(resource_).firstRefused = INT_MAX; }

// Request number firstRefused has been made once the count exceeds it: with 0 granted, after one
// request.
bool Fault::struck() const { return requests() > budgetOf(resource_).firstRefused; }

int Fault::requests() const { return budgetOf(resource_).requests; }

void forEachFault(const std::function<void(const Fault&)>& body) {
  for (const Resource resource : {Resource::kMemory, Resource::kThread}) {
    // A failed check stops the loop, and the thread starts are then not tried either.
    for (int granted = 0; !testing::Test::HasFailure(); ++granted) {
      SCOPED_TRACE((resource == Resource::kMemory ? "allocation " : "thread start ") +
                   std::to_string(granted));
      const Fault fault(resource, granted);
      body(fault);
      // The body made no more than `granted` requests, so there is no later one to refuse.
      if (!fault.struck()) break;
    }
  }
}

// The linker sends calls of each name to its __wrap_ form; the __real_ form is the true function.
extern "C" {

decltype(malloc) __real_malloc;
void* __wrap_malloc(size_t size) { return refusesMemory() ? nullptr : __real_malloc(size); }

decltype(calloc) __real_calloc;
void* __wrap_calloc(size_t count, size_t size) {
  return refusesMemory() ? nullptr : __real_calloc(count, size);
}

decltype(realloc) __real_realloc;
void* __wrap_realloc(void* block, size_t size) {
  return refusesMemory() ? nullptr : __real_realloc(block, size);
}

decltype(posix_memalign) __real_posix_memalign;
// The error is the return value here, not a null pointer, and a refusal leaves `*block` as it was.
int __wrap_posix_memalign(void** block, size_t alignment, size_t size) {
  return refusesMemory() ? ENOMEM : __real_posix_memalign(block, alignment, size);
}

// The mangled name of the nothrow operator new; extern "C" keeps it from being mangled again.
void* __real__ZnwmRKSt9nothrow_t(size_t, const std::nothrow_t&);
void* __wrap__ZnwmRKSt9nothrow_t(size_t size, const std::nothrow_t& tag) {
  return refusesMemory() ? nullptr : __real__ZnwmRKSt9nothrow_t(size, tag);
}

decltype(pthread_create) __real_pthread_create;
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*routine)(void*), void* argument) {
  if (refuses(Resource::kThread)) return EAGAIN;
  return __real_pthread_create(thread, attributes, routine, argument);
}

}  // extern "C"

}  // namespace zev::test
