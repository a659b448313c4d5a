// The timing lines of the two engines.
#pragma once

#include "platform/log.h"
#include "zev/clock.h"

namespace zev {

/// Logs how long its scope took, or each sub-step of it.
class StepTimer {
 public:
  /// The fusion engine logs at the error priority; the edge engine at debug, with a running total.
  enum class Style { kFusion, kEdge };

  explicit StepTimer(LogSite site, Style style = Style::kFusion) : site_(site), style_(style) {}
  /// For a step that began at `start` and logs only if it gets this far.
  StepTimer(LogSite site, long long start) : site_(site), style_(Style::kFusion), start_(start) {}
  /// A timer that logs only its laps.
  StepTimer() = default;
  StepTimer(const StepTimer&) = delete;
  StepTimer& operator=(const StepTimer&) = delete;

  ~StepTimer() {
    if (!site_.name) return;
    const long long elapsed = GetMS() - start_;
    if (style_ == Style::kFusion) {
      logError("[%s:%d]elapse time:%lld\n", site_.name, site_.line, elapsed);
    } else {
      logDebug("[%s:%d]elapse time:%lld, total time=%lld\n", site_.name, site_.line, elapsed,
               elapsed);
    }
  }

  /// Logs the sub-step that has just ended, and the running total.
  void lap(LogSite site, const char* subStep) {
    const long long now = GetMS();
    logDebug("[%s:%d] %s elapse time:%lld, total time=%lld\n", site.name, site.line, subStep,
             now - lapStart_, now - start_);
    lapStart_ = now;
  }

 private:
  LogSite site_ = {};
  Style style_ = Style::kEdge;
  long long start_ = GetMS();
  long long lapStart_ = start_;
};

}  // namespace zev
