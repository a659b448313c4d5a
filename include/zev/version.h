/// @file
/// The version banner.
#pragma once

#include "zev/export.h"

/// Logs the library's version with the date and time of its build.
ZEV_API void getVersion();
