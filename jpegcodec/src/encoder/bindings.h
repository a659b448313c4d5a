// Points the components at the host's input and preview planes.
#pragma once

#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// Whether the planes that input of this JPG_LAYER_ value is read from are all there.
bool hasPlanes(const JpgEncContext& encoder, int32_t layer, const uint8_t* const* planes);

/// Whether input of this JPG_LAYER_ value comes in rows of planes.
inline bool readsRows(int32_t layer) {
  return layer == JPG_LAYER_YCBCR || layer == JPG_LAYER_RGB || layer == JPG_LAYER_COEFFICIENTS;
}

/// Binds the planes of the encoder's format from a row on, in place of any planes bound before.
/// @return 0, or JPG_ERR_UNSUPPORTED for a format that has no planes.
int bindInput(JpgEncContext& encoder, const uint8_t* const* planes, const int32_t* pitches,
              int startRow);

/// Gives each component its whole share of the converted MCU.
void bindConvertedMcu(JpgEncContext& encoder);

/// The preview's width and height: whole MCUs at its scale, or 0 x 0 without a preview.
JpgSizeValue previewSize(const JpgEncContext& encoder);

/// Lets the preview planes go once the preview has grown larger than they are.
void fitPreview(JpgEncContext& encoder);

/// Lets the preview planes go after a change of scale, size or subsampling that they do not fit.
/// Planes that serve every row of an unknown height fit no other preview than their binding's.
void reshapePreview(JpgEncContext& encoder);

/// Points the components at the current MCU row of the preview, if there is one to write.
void openPreview(JpgEncContext& encoder);

/// Counts the rows of the image that have gone into the preview since openPreview().
void closePreview(JpgEncContext& encoder, int rows);

}  // namespace zev::jpeg
