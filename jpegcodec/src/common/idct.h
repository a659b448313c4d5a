// What surrounds the exported inverse transforms.
#pragma once

#include "zev/jpeg_core.h"

namespace zev::jpeg {

/// The shift of scale 1/8, at which a block is one sample.
inline constexpr int kEighthScale = 3;

/// Writes the 64 multipliers with which the transform of a scale dequantises.
void deriveMultipliers(const JpgQuantTable& table, int scaleShift, int32_t* multipliers);

}  // namespace zev::jpeg
