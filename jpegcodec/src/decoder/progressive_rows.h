// Multi-scan and progressive images, whose scans meet in a buffer of one MCU row.
#pragma once

#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// Decodes the current MCU row, outputs `count` of its MCUs from `column` on at the left of the
/// host's MCU row `outputRow`, and moves on to the next row.
/// @param layer JPG_LAYER_COEFFICIENTS or JPG_LAYER_YCBCR.
int outputNextRow(JpgDecContext& decoder, int layer, int column, int count, int outputRow);

}  // namespace zev::jpeg
