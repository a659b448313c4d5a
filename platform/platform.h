// All that differs off Android. android.cpp or stand_in.cpp implements it.
#pragma once

namespace zev::platform {

/// The values are Android's.
enum class LogPriority { kDebug = 3, kInfo = 4, kError = 6 };

inline constexpr char kLogTag[] = "ZEVUtils";

void writeLog(LogPriority priority, const char* message);

/// Writes a property's value, empty when it is unset, and returns its length.
int readProperty(const char* name, char* value);

}  // namespace zev::platform
