// Blocks into the host's buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jpegcodec/src/common/blocks.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

/// Binds a plane to each component. JPG_ERR_PARAM when one that has samples is null.
int bindPlanes(JpgDecContext& decoder, uint8_t* const* planes, const int32_t* pitches);

/// An MCU's place in the host's buffers.
struct McuPlace {
  int column;
  int row;
};

/// Copies `count` blocks to the coefficient buffer, from block `first` of an MCU on.
void outputCoefficients(const JpgDecContext& decoder, McuPlace place, int first, int count,
                        const int16_t* blocks);

/// Transforms block `i` of the current MCU into its plane. A null block is grey.
/// @param last The zigzag index of its last coefficient.
void outputSamples(JpgDecContext& decoder, McuPlace place, int i, int16_t* block, int last);

/// Likewise, but only as far as the block lies in the image.
void outputVisibleSamples(JpgDecContext& decoder, McuPlace place, int i, int16_t* block, int last);

}  // namespace zev::jpeg
