/*
 * Formats printf-style messages into a fixed buffer on the stack and hands the text to the
 * platform's log writer. The three public functions differ only in the priority they pass.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

namespace zev {
namespace {

using platform::LogPriority;

constexpr int kLongestMessage = 1024;

[[gnu::format(printf, 2, 0)]] void write(LogPriority priority, const char* format,
                                         std::va_list arguments) {
  char message[kLongestMessage];
  // A longer message is cut to 1023 characters and a null, so writeLog still gets a terminated
  // string.
  std::vsnprintf(message, sizeof message, format, arguments);
  platform::writeLog(priority, message);
}

}  // namespace

void logDebug(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  write(LogPriority::kDebug, format, arguments);
  va_end(arguments);
}

void logInfo(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  write(LogPriority::kInfo, format, arguments);
  va_end(arguments);
}

void logError(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  write(LogPriority::kError, format, arguments);
  va_end(arguments);
}

}  // namespace zev
