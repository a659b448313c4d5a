// What the encoder records beside the image: the MCU index and the attacher record.
#pragma once

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Starts the index and the attacher record afresh where the MCUs have changed under them.
int refitSideRecords(JpgEncContext& encoder);

/// The body of JPG_ENC_PROP_INDEX.
int lendIndex(JpgEncContext& encoder, void* value);

/// Whether the attacher record wants the next block.
inline bool isCapturing(const JpgEncContext& encoder) {
  return encoder.attacherOn && encoder.attacher->blocksLeft > 0;
}

/// Notes the end of the entropy-coded data in the attacher record.
void closeAttacher(JpgEncContext& encoder);

void writeAttacher(JpgEncContext& encoder);

}  // namespace zev::jpeg
