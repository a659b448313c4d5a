// The components, blocks and MCUs of a frame and of its scans.
#pragma once

#include <span>

#include "jpegcodec/src/common/blocks.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::jpeg {

using Components = std::span<JpgCompInfo* const>;

inline Components componentsOf(const JpgDecContext& decoder) {
  return Components(decoder.components, decoder.componentCount);
}

inline Components scanComponentsOf(const JpgDecContext& decoder) {
  return Components(decoder.scanComponents, decoder.scanComponentCount);
}

inline Components componentsOf(const JpgScanInfo& scan) {
  return Components(scan.components, scan.componentCount);
}

/// Where a block of an interleaved MCU belongs in the frame's MCU, whatever the scan's order.
inline int frameBlockOf(const JpgCompInfo& component, JpgBlockOffset offset) {
  return component.firstBlock + (offset.y * component.h + offset.x) / kBlockSide;
}

inline bool hasMcu(const JpgDecContext& decoder, int64_t column, int64_t row) {
  return column >= 0 && column < decoder.mcusPerRow && row >= 0 && row < decoder.mcuRows;
}

/// Moves on to the next MCU of a baseline scan. True when that begins a row.
inline bool advanceMcu(JpgDecContext& decoder) {
  if (++decoder.mcuColumn < decoder.scanMcusPerRow) return false;
  decoder.mcuColumn = 0;
  ++decoder.mcuRow;
  return true;
}

/// Releases a list of scan records, with what each owns.
void releaseScans(const JpgHooks& hooks, JpgScanInfo* scan);

/// Makes the decoder's block list that of the frame's MCU.
void listFrameBlocks(JpgDecContext& decoder);

/// Makes all output end at this row of the image.
void setOutputHeight(JpgDecContext& decoder, int height);

}  // namespace zev::jpeg
