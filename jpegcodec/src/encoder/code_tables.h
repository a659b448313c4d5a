// The encoder's Huffman tables and the codes derived from them.
#pragma once

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Replaces all eight tables by those of a decoder or another encoder, and derives the codes.
void adoptHuffmanTables(JpgEncContext& encoder, JpgHuffTable* const* dcTables,
                        JpgHuffTable* const* acTables);

}  // namespace zev::jpeg
