// Makes allocations and thread starts fail on purpose.
#pragma once

#include <functional>

namespace zev::test {

enum class Resource {
  /// malloc and its relatives, new (std::nothrow) and OpenCV's images. The standard containers
  /// never fail, so a test may go on using them.
  kMemory,
  kThread,
};

/// While it lives, grants `granted` requests for a resource, on any thread, and refuses the next.
class Fault {
 public:
  enum Duration { kOnce, kFromThenOn };

  explicit Fault(Resource resource, int granted = 0, Duration duration = kOnce);
  ~Fault();
  Fault(const Fault&) = delete;

  /// Whether a request has been refused yet.
  bool struck() const;

  /// How many requests have been made.
  int requests() const;

 private:
  Resource resource_;
};

/// Runs `body` with its first allocation failing, then its second, and so on until none fails; then
/// likewise with its thread starts.
void forEachFault(const std::function<void(const Fault&)>& body);

}  // namespace zev::test
