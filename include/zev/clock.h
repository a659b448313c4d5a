/// @file
/// The clock by which the engines time their steps.
#pragma once

#include "zev/export.h"

/// Whole milliseconds since the epoch. This is wall-clock time, which can jump.
ZEV_API long long GetMS();
