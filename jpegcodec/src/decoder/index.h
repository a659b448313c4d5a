// The decoder's use of the MCU index: random access in a baseline scan.
#pragma once

#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// Moves to an MCU of the scan: by the index, or else by parsing from here or from the start.
int seekMcu(JpgDecContext& decoder, int column, int row);

/// Parses the MCUs from the current one up to MCU `end` of the scan, recording index entries. It
/// leaps over MCUs that can change nothing: after the end of the data, or after an MCU that took
/// no bits.
int parseMcus(JpgDecContext& decoder, int end);

/// Parses what is left of the current MCU row, or also the rest of the scan when nothing in it can
/// change anything.
int parseRow(JpgDecContext& decoder);

/// Parses the whole scan, which completes the index.
int buildIndex(JpgDecContext& decoder);

/// Lends the finer index if it is complete, and else the first.
/// @return 0, or JPG_ERR_NOT_READY for no complete index.
int lendIndex(JpgDecContext& decoder, void* value);

/// Empties the index for a new scan.
int restartIndex(JpgDecContext& decoder);

}  // namespace zev::jpeg
