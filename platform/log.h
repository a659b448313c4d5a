// Formatted logging under the library's tag.
#pragma once

namespace zev {

/// The name and number that open a log line. Hosts parse them, so they stay fixed when code moves.
struct LogSite {
  const char* name;
  int line;
};

[[gnu::format(printf, 1, 2)]] void logDebug(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void logInfo(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void logError(const char* format, ...);

/// A trace point: the site and nothing else.
inline void logTrace(LogSite site) { logError("%s %d", site.name, site.line); }

/// What a job function says about a task id that it does not know.
inline void logUnknownTask(LogSite site, int task, const char* sourceFile) {
  logError("%s %d unknow type =%d %s", site.name, site.line, task, sourceFile);
}

}  // namespace zev
