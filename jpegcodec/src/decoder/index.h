// The decoder's use of the MCU index: random access in a baseline scan.
#pragma once

#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// Moves to an MCU of the scan: by the index, or else by parsing from here or from the start.
int seekMcu(JpgDecContext& decoder, int column, int row);

/// Parses the whole scan, which completes the index.
int buildIndex(JpgDecContext& decoder);

/// Empties the index for a new scan.
int restartIndex(JpgDecContext& decoder);

}  // namespace zev::jpeg
