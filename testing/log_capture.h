// What the library logs and prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zev::test {

using Lines = std::vector<std::string>;

/// Collects the log, from any thread, while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();

  /// Each message behind its priority, as in "6 process 255". Times vary, so the numbers after
  /// "time:" and "time=" read "#".
  Lines lines() const;
};

/// Discards the log, as the tests do outside a LogCapture.
void muteLog();

/// What `body` writes to standard output.
std::string printedBy(const std::function<void()>& body);

}  // namespace zev::test
