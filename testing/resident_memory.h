// What this process holds in memory, as the kernel counts it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace zev::test {

/// A field of /proc/self/status in bytes, such as "VmRSS:" (resident now) or "VmHWM:" (the most
/// since the peak was reset); -1 where there is none.
inline int64_t statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string name; status >> name;) {
    int64_t kilobytes = 0;
    if (name == field && status >> kilobytes) return kilobytes * 1024;
  }
  return -1;
}

inline int64_t residentBytes() { return statusBytes("VmRSS:"); }

/// Makes the peak the bytes resident now. @return Whether the kernel lets it.
inline bool resetPeakResident() {
  return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
}

inline int64_t peakResidentBytes() { return statusBytes("VmHWM:"); }

}  // namespace zev::test
