// Baseline Huffman coding of quantised blocks. The plain twin is in
// jpegcodec/tests/encoder_model.h.
#pragma once

#include <cstdint>

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Codes up to an MCU of blocks that follow each other in memory, each as JpgEncBlock() does with
/// its entry of `components`, and stops at the first that fails.
int encodeBlocks(JpgHufWriter& writer, const int16_t* blocks, JpgEncCompInfo* const* components,
                 int count);

/// Brings JpgHufWriter::commonWords in line with the AC codes of a table id.
void deriveCommonWords(JpgHufWriter& writer, int id);

}  // namespace zev::jpeg
