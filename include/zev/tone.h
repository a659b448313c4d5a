/// @file
/// Tone tables: 256 bytes, owned by the caller, in which entry t is the output for the sample t.
/// Unless noted, a builder transforms the entries that are there, so builders can be chained.
/// Results are limited to 0..255.
#pragma once

#include "zev/export.h"

namespace zev_utils {

/// Adds `offset`. @return 1; or 0, with the table unchanged, for an offset outside -100..100.
ZEV_API int CalAdjustTableByBrightness(unsigned char* table, int offset);

/// Applies a curve of three straight pieces from `base` to `base` + 255. A contrast from -100 to
/// 100 flattens or steepens the middle piece. @return 1.
ZEV_API int CalAdjustTableByContrast(unsigned char* table, int base, int contrast);

/// Applies maximum * (t / maximum) ^ (1 / gamma), rounded. Gamma is limited to 0.1..5. @return 1.
ZEV_API int CalAdjustTableByGamma(unsigned char* table, float gamma, int maximum);

/// Builds a table from scratch: the contrast curve, then, unless it is 1, the gamma, whose maximum
/// is the curve's entry at `referenceIndex` (limited to 0..255).
ZEV_API void CalAdjustImageByManuallyMatrix(unsigned char* table, int referenceIndex, int base,
                                            int contrast, float gamma);

/// Stretch about 128. A factor of 0 or less changes nothing.
ZEV_API void CalContrast(unsigned char* table, float factor);
ZEV_API void CalSaturation(unsigned char* firstChroma, unsigned char* secondChroma, float factor);

/// Adds `brightness` to the entries 40 to 209, and replaces the others by ramps that lead to black
/// and to white. A brightness of 0 changes nothing.
ZEV_API void CalBrighness(unsigned char* table, float brightness);

/// Builds three tables from scratch: CalBrighness() and CalContrast() for the luma, and
/// CalSaturation() for the chroma.
ZEV_API void CalImageTables(unsigned char* luma, unsigned char* firstChroma,
                            unsigned char* secondChroma, int brightness, float contrast,
                            float saturation, int unused);

/// Passes a packed two-plane 4:2:0 frame through the tables, in place. The chroma tables serve the
/// first and the second byte of each pair: V and U in NV21.
ZEV_API void ImgAdjuestByTables(unsigned char* lumaTable, unsigned char* firstChromaTable,
                                unsigned char* secondChromaTable, unsigned char* luma,
                                unsigned char* chroma, int width, int height);

/// The truncated mean of a packed 8-bit plane, sampled on a grid that starts at its first byte.
/// @return The mean, or 0 when a size or a step is below 1.
ZEV_API int getAverageLightFast(void* plane, int width, int height, int columnStep, int rowStep);

}  // namespace zev_utils
