/*
 * Swaps the log writer for one that appends to a list shared by the whole process, then for a
 * silent one when the capture ends. Captures must therefore not overlap: a second one clears the
 * first one's lines, and whichever ends first mutes both.
 */
#include "testing/log_capture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

#include "platform/stand_in.h"

namespace zev::test {
namespace {

std::mutex mutex;
Lines captured;

}  // namespace

LogCapture::LogCapture() {
  captured.clear();
  platform::setLogWriter([](platform::LogPriority priority, const char* message) {
    const std::lock_guard lock(mutex);
    captured.push_back(std::to_string(static_cast<int>(priority)) + " " + message);
  });
}

LogCapture::~LogCapture() { muteLog(); }

Lines LogCapture::lines() const {
  // Turns "time:12 ms" into "time:# ms", so that expected lines can be compared exactly.
  const std::regex time(R"((time[:=])\d+)");
  const std::lock_guard lock(mutex);
  Lines lines;
  for (const std::string& line : captured) lines.push_back(std::regex_replace(line, time, "$1#"));
  return lines;
}

void muteLog() {
  platform::setLogWriter([](platform::LogPriority, const char*) {});
}

std::string printedBy(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

}  // namespace zev::test
