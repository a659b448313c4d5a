/*
 * Implements the platform functions through two replaceable hooks, held in atomics so that one
 * thread may set them while another logs or reads a property.
 */
#include "platform/stand_in.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "zev/system_properties.h"

namespace zev::platform {
namespace {

std::atomic<LogWriter> logWriter;
std::atomic<PropertySource> propertySource;

char letterOf(LogPriority priority) {
  if (priority == LogPriority::kDebug) return 'D';
  return priority == LogPriority::kInfo ? 'I' : 'E';
}

}  // namespace

void setLogWriter(LogWriter writer) { logWriter = writer; }

void setPropertySource(PropertySource source) { propertySource = source; }

void writeLog(LogPriority priority, const char* message) {
  // Loaded once, so that the pointer tested is the pointer called even if a test resets it in
  // between.
  if (const LogWriter writer = logWriter) return writer(priority, message);
  const char* lineEnd = std::string_view(message).ends_with('\n') ? "" : "\n";
  std::fprintf(stderr, "%c/%s: %s%s", letterOf(priority), kLogTag, message, lineEnd);
}

int readProperty(const char* name, char* value) {
  const PropertySource source = propertySource;
  const char* found = source ? source(name) : nullptr;
  // `value` needs room for ZEV_PROPERTY_VALUE_SIZE bytes. A longer text is cut to fit, and the
  // length returned is that of the cut text.
  std::snprintf(value, ZEV_PROPERTY_VALUE_SIZE, "%s", found ? found : "");
  return static_cast<int>(std::strlen(value));
}

}  // namespace zev::platform
