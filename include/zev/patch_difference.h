/// @file
/// Differences between and within patches of 8-bit planes. A patch must lie inside its plane, and
/// an empty one gives 0.
#pragma once

#include <cstdint>

#include "zev/export.h"

/// The sum of the absolute differences of two patches, modulo 2^32. The planes share a stride.
ZEV_API uint32_t get_diff_sum_v1(const unsigned char* a, const unsigned char* b, int stride,
                                 int unused, int ax, int ay, int bx, int by, int width, int height);

/// The sum of the squares of the differences that exceed `threshold` either way, modulo 2^32.
ZEV_API uint32_t get_diff_sum_theta_v1(const unsigned char* a, const unsigned char* b, int stride,
                                       int unused, int ax, int ay, int bx, int by, int width,
                                       int height, int threshold);

/// The mean step between neighbours in a row plus that in a column, each truncated.
ZEV_API int get_patch_gradient_v1(const unsigned char* plane, int stride, int unused, int x, int y,
                                  int width, int height);
