// The encoder's components and MCUs.
#pragma once

#include <span>

#include "jpegcodec/src/common/blocks.h"
#include "jpegcodec/src/common/coding_scope.h"
#include "zev/jpeg_encoder_core.h"

namespace zev::jpeg {

/// The most that a 16-bit field of a segment holds.
inline constexpr int kMaxFieldValue = 0xFFFF;

inline constexpr int kMaxComponents = 3;
inline constexpr int kMaxMcuBlocks = 12;

inline std::span<JpgEncCompInfo* const> componentsOf(const JpgEncContext& encoder) {
  return {encoder.components, static_cast<size_t>(encoder.componentCount)};
}

inline int mcuWidth(const JpgEncContext& encoder) { return kBlockSide * encoder.maxH; }
inline int mcuHeight(const JpgEncContext& encoder) { return kBlockSide * encoder.maxV; }

inline bool isHeightUnknown(const JpgEncContext& encoder) {
  return encoder.heightUnknown || encoder.height == 0;
}

/// Whether the file has its one frame header. In continuation mode there is always another.
inline bool isFrameFixed(const JpgEncContext& encoder) {
  return encoder.headerWritten && !encoder.continuation;
}

/// A height below 1 stands for an unknown one.
inline bool fitsFrameHeader(int width, int height) {
  return width >= 1 && width <= kMaxFieldValue && height <= kMaxFieldValue;
}

inline bool isPacked422(uint32_t format) {
  return format >= JPG_FMT_YUYV && format <= JPG_FMT_VYUY;
}

/// Stores the height and counts its MCU rows.
void setHeight(JpgEncContext& encoder, int height);

/// Gives each component its share of `width` x `rows` pixels.
void sizeComponents(JpgEncContext& encoder, int width, int rows);

/// The body of JPG_ENC_PROP_SUBSAMPLING.
int changeSubsampling(JpgEncContext& encoder, uint32_t subsampling);

/// Whether a decoder's MCUs can be copied block for block.
bool canTranscode(const JpgEncContext& encoder, const JpgDecContext* source);

}  // namespace zev::jpeg
