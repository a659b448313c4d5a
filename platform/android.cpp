/*
 * Sends messages to Android's log, behind a fixed "%s" so that their percent signs stay text, and
 * reads system properties.
 */
#include <android/log.h>
#include <sys/system_properties.h>

#include "platform/platform.h"

namespace zev::platform {

void writeLog(LogPriority priority, const char* message) {
  __android_log_print(static_cast<int>(priority), kLogTag, "%s", message);
}

int readProperty(const char* name, char* value) { return __system_property_get(name, value); }

}  // namespace zev::platform
