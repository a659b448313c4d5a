/// @file
/// Linkage macros of the exported headers.
#pragma once

/// Marks a function, method or table that the library exports. Everything else is hidden.
#define ZEV_API __attribute__((visibility("default")))

/// Enclose declarations that have plain linkage. A header that uses them also compiles as C.
#ifdef __cplusplus
#define ZEV_BEGIN_C extern "C" {
#define ZEV_END_C }
#else
#define ZEV_BEGIN_C
#define ZEV_END_C
#endif
