// Off Android the log goes to standard error and every property is unset. Tests replace either.
#pragma once

#include "platform/platform.h"

namespace zev::platform {

using LogWriter = void (*)(LogPriority priority, const char* message);

/// Gives a property's value, or null when it is unset.
using PropertySource = const char* (*)(const char* name);

/// Null restores the default.
void setLogWriter(LogWriter writer);
void setPropertySource(PropertySource source);

}  // namespace zev::platform
