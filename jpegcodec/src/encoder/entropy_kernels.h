// Baseline Huffman coding of quantised blocks. The plain twin is in
// jpegcodec/tests/encoder_model.h.
#pragma once

#include <cstdint>

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Output words for the AC values from -32 to 31 by run, made from the AC codes of each table id.
using CommonWords = uint32_t[4][64][16];

/// Codes up to an MCU of blocks that follow each other in memory, each as JpgEncBlock() does with
/// its entry of `components`, and stops at the first that fails. Without `common` words, each word
/// is made from the writer's codes.
int encodeBlocks(JpgHufWriter& writer, const CommonWords* common, const int16_t* blocks,
                 JpgEncCompInfo* const* components, int count);

/// Brings the common words of a table id in line with its AC codes.
void deriveCommonWords(uint32_t (&words)[64][16], const JpgHuffCode* codes);

}  // namespace zev::jpeg
