// Huffman decoding of a baseline MCU.
#pragma once

#include <cstdint>

#include "jpegcodec/src/common/blocks.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// The blocks of an MCU in scan order.
struct DecodedMcu {
  alignas(32) int16_t blocks[JPG_DEC_MAX_BLOCKS_PER_MCU][kBlockSize];
  uint8_t lastIndex[JPG_DEC_MAX_BLOCKS_PER_MCU];
  int complete;  ///< The blocks before any marker or error.
};

/// Decodes the next MCU into cleared blocks as JpgDecBlock() would, with the given store limit.
int decodeMcu(JpgDecContext& decoder, int storeLimit, DecodedMcu& mcu);

}  // namespace zev::jpeg
