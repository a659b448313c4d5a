// The encoder as plain formulas, written apart from it: the oracle of its files and its coder.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "jpegcodec/tests/encoder_input.h"
#include "jpegcodec/tests/libjpeg_peer.h"
#include "zev/jpeg_encoder_core.h"

namespace zev::test::model {

using Quantisers = std::array<uint16_t, 64>;

JpgRecipTable reciprocalsOf(const Quantisers& quantisers);

/// The blocks of an image of samples, MCU by MCU, with the quantisers that `file` declares.
std::vector<Block> blocksOf(const EncoderInput& input, const PeerImage& file, int qualityClass,
                            bool rounds);

/// Entropy-coded data, a bit at a time.
struct BitCoder {
  void add(const Block& block, int predictor, const JpgHuffCode* dcCodes,
           const JpgHuffCode* acCodes);

  std::vector<uint8_t> bytes;  ///< The complete ones, stuffed.
  std::vector<bool> pending;
};

}  // namespace zev::test::model
