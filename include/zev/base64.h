/// @file
/// Base64 with the standard alphabet of RFC 4648. Nothing is allocated.
#pragma once

#include "zev/export.h"

ZEV_BEGIN_C

/// @return The size of the text for `length` bytes, with its NUL; -1 when that exceeds INT_MAX.
ZEV_API int Base64encode_len(int length);

/// Writes padded text without line breaks, and a NUL. A negative length counts as 0.
/// @return Base64encode_len(length), the room that `text` needs. With -1, nothing is written.
ZEV_API int Base64encode(char* text, const void* input, int length);

/// @return The room that Base64decode() needs, which is 1 to 4 more than the bytes it decodes; -1
///   when that exceeds INT_MAX.
ZEV_API int Base64decode_len(const char* text);

/// Decodes up to the first character outside the alphabet, and writes a 0 after the bytes.
///
/// It validates nothing: padding, a line break, "-" and "_" all end the text silently, a lone last
/// character is dropped, and spare bits are ignored.
/// @return The number of bytes, without the 0; -1 when that exceeds INT_MAX.
ZEV_API int Base64decode(void* output, const char* text);

ZEV_END_C
