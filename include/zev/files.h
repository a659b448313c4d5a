/// @file
/// Whole-file reads and writes. Files are binary, and are closed before each call returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zev/export.h"
#include "zev/image.h"

namespace zev_utils {

/// Creates or replaces a file that holds `length` bytes.
/// @return The bytes written, which are fewer than `length` when writing or closing fails; -1 for a
/// null pointer or a negative length; -2 when the file cannot be opened.
ZEV_API int dumpfile(const char* path, const void* data, int length);

/// Dumps a two-plane 4:2:0 frame without a header: pitch[0] * height bytes of plane 0, then half as
/// many of plane 1.
/// @return As above; -1 also for a missing plane, or when the total does not fit an int.
ZEV_API int dumpfile(const char* path, const _tag_utils_IMAGEINFO* image);

/// Reads up to `length` bytes. The codes are the reverse of dumpfile()'s.
/// @return The bytes read; -2 for a null pointer or a negative length; -1 when the file cannot be
/// opened.
ZEV_API int readfile(const char* path, void* buffer, int length);

/// Reads a whole file into a new block, which the caller releases with free().
/// @return Its size; or 0, with `*content` untouched, when the file is empty, exceeds 2^31 - 1
/// bytes or cannot be read in full.
ZEV_API int readfileContent(const char* path, unsigned char** content);

/// Appends the lines of a text file, without their "\n" or "\r\n". A long line arrives in pieces of
/// 255 characters, each an entry of its own.
/// @return 0, even when the file cannot be read.
ZEV_API int readFileList(const char* path, std::vector<std::string>& lines);

/// Measures an open file and leaves it at its start. @return The size, or -1 when it has none.
ZEV_API int64_t getFileSize(FILE* file);

/// Writes a C header that defines a file's bytes as the array `name`, and `name`_size.
/// @return 0; 3 when either file cannot be opened; 4 when no buffer can hold the input (also when
/// its size is unknown or exceeds 2^31 - 1); 9 when reading or writing falls short.
ZEV_API int convertBintoInclude(const char* inputPath, const char* outputPath, const char* name);

}  // namespace zev_utils
