// The timing lines of the two engines.
#pragma once

#include "platform/log.h"
#include "zev/clock.h"

namespace zev {

/// Logs how long its scope took.
class StepTimer {
 public:
  /// The fusion engine logs at the error priority; the edge engine at debug, with a running total.
  enum class Style { kFusion, kEdge };

  explicit StepTimer(LogSite site, Style style = Style::kFusion) : site_(site), style_(style) {}
  /// For a step that began at `start` and logs only if it gets this far.
  StepTimer(LogSite site, long long start) : site_(site), style_(Style::kFusion), start_(start) {}
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

  ~StepTimer() {
    const long long elapsed = GetMS() - start_;
    if (style_ == Style::kFusion) {
      logError("[%s:%d]elapse time:%lld\n", site_.name, site_.line, elapsed);
    } else {
      logDebug("[%s:%d]elapse time:%lld, total time=%lld\n", site_.name, site_.line, elapsed,
               elapsed);
    }
  }

 private:
  LogSite site_;
  Style style_;
  long long start_ = GetMS();
};

}  // namespace zev
