/// @file
/// Means, histograms and brightness of 8-bit planes.
///
/// Means are truncated, right for a plane of any size, and 0 for an empty one. Some functions take
/// `width, stride, height` and others `width, height, stride`.
#pragma once

#include <stdint.h>

#include "zev/export.h"

ZEV_BEGIN_C

/// The mean of all samples.
ZEV_API int ImageAverage(const unsigned char* plane, int width, int stride, int height);

/// The mean of every 8th sample of every 8th row.
ZEV_API int GetImageAverage(const unsigned char* plane, int width, int height, int stride);

/// The mean of the samples from 4 to 244, or of all when there are none. The two are the same.
ZEV_API int GetImageAverageB(const unsigned char* plane, int width, int height, int stride);
ZEV_API int GetImageAverageX(const unsigned char* plane, int width, int height, int stride);

/// The mean of `face`: the x, y, width and height of a rectangle that lies inside the plane.
ZEV_API int GetFaceAverage(const unsigned char* plane, int unused1, int unused2, int stride,
                           const int32_t face[4]);

/// Replaces `histogram` with the count of each value.
ZEV_API void ImageHistogram(const unsigned char* plane, int width, int stride, int height,
                            int histogram[256]);

/// Sums up the two ends of the histogram.
/// @param brightShare Receives the share of samples from 250 up, 0 for an empty plane.
/// @param dark Receives 1 when the mean is below 90 or over 40% of samples are at most 40, else 0.
/// @return The black level: the lowest value with more than 0.3% of the samples at or below it.
ZEV_API int GetImageMinValue(const unsigned char* plane, int width, int stride, int height,
                             float* brightShare, int* dark);

/// Derives a tone curve that clips the dark tail, compresses little-used levels and lifts the rest.
/// An empty histogram or frame gives the identity and a mean of 128.
/// @param histogram The counts of a frame of `width * height` samples.
/// @param mean Receives the frame's mean, from 0 to 255.
/// @param curve Receives the output level of each input level.
ZEV_API void GetYEnhanceMatrix(const int histogram[256], int* mean, unsigned char curve[256],
                               int width, int height);

/// The largest and the smallest of `count` values; 0 when there are none.
ZEV_API int MaxVector(const int32_t* values, int count);
ZEV_API int MinVector(const int32_t* values, int count);

/// Creates or replaces a file with `size` bytes.
/// @return 0, or -1 when `size` is negative, the file does not open or not all of it is written.
ZEV_API int SaveRawFile(const char* path, const void* data, int size);

ZEV_END_C
