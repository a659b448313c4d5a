/*
 * Derives the encoder's MCU layout from the subsampling code and the image size: sampling factors,
 * block order, component sizes and MCU counts. Setup goes from the checks through factors and
 * table ids to the size, and ends with the tables and quantiser scales if a writer is set and the
 * header is still to come. The size step divides by the MCU dimensions, so the factors must be set
 * before it. After the header, a new layout is accepted only in continuation mode and between
 * calls.
 */
#include "jpegcodec/src/encoder/geometry.h"

#include <algorithm>

#include "jpegcodec/src/encoder/bindings.h"
#include "jpegcodec/src/encoder/side_records.h"

namespace zev::jpeg {
namespace {

/// Whether the MCUs could be set up again in the middle of a call. A fixed frame keeps them.
bool isMidCall(const JpgEncContext& encoder) { return encoder.coding && !isFrameFixed(encoder); }

struct Factors {
  int lumaH, lumaV, chromaH, chromaV;

  // Gives 6 for 2x2 luma with 1x1 chroma, 12 for 2x2 throughout, and 1 for gray, whose chroma
  // factors are 0.
  constexpr int blocks() const { return lumaH * lumaV + 2 * chromaH * chromaV; }
};

/// By subsampling code: the usual factors, and those of sources that have 2x2 luma blocks.
constexpr Factors kFactors[][2] = {{{2, 2, 1, 1}, {2, 2, 1, 1}},
                                   {{2, 1, 1, 1}, {2, 2, 1, 2}},
                                   {{1, 2, 1, 1}, {2, 2, 2, 1}},
                                   {{1, 1, 1, 1}, {2, 2, 2, 2}},
                                   {{1, 1, 0, 0}, {1, 1, 0, 0}}};

// The code later indexes kFactors, so one beyond its end is refused first. RGB565 is tested before
// gray is let through, so it takes 4:2:0 and nothing else. YCbCr formats that are not packed 4:2:2
// take gray or the subsampling they already have.
int checkSubsampling(uint32_t format, uint32_t subsampling) {
  if (subsampling > JPG_SAMPLING_GRAY) return JPG_ERR_PARAM;
  const auto available = [&] {
    if (format == JPG_FMT_RGB565) return subsampling == JPG_SAMPLING_420;
    if (jpg_layer_tbl[format] != JPG_LAYER_YCBCR || subsampling == JPG_SAMPLING_GRAY) return true;
    if (isPacked422(format)) return subsampling <= JPG_SAMPLING_422;
    return static_cast<int>(subsampling) == jpg_yuv_tbl[format];
  };
  return available() ? JPG_OK : JPG_ERR_UNSUPPORTED;
}

void setFactors(JpgEncContext& encoder) {
  const auto& [usual, large] = kFactors[encoder.subsampling];
  // At 4:4:4 a source with 12 blocks to an MCU selects 2x2 factors throughout. With the usual ones
  // canTranscode() would compare 3 blocks with 12 and refuse.
  const Factors& factors =
      encoder.source && encoder.source->blocksPerMcu == large.blocks() ? large : usual;
  encoder.maxH = factors.lumaH;
  encoder.maxV = factors.lumaV;
  encoder.componentCount = encoder.subsampling == JPG_SAMPLING_GRAY ? 1 : kMaxComponents;
  encoder.blocksPerMcu = 0;
  for (int i = 0; i < encoder.componentCount; ++i) {
    JpgEncCompInfo& component = *encoder.components[i];
    component.id = i + 1;
    component.index = i;
    component.h = i == 0 ? factors.lumaH : factors.chromaH;
    component.v = i == 0 ? factors.lumaV : factors.chromaV;
    for (int block = 0; block < component.h * component.v; ++block) {
      encoder.blockComponents[encoder.blocksPerMcu] = &component;
      // Blocks run row by row within a component: with h = 2, block 3 lies one block to the right
      // and one down.
      encoder.blockOffsets[encoder.blocksPerMcu++] = {kBlockSide * (block % component.h),
                                                      kBlockSide * (block / component.h)};
    }
  }
}

void resetTableIds(JpgEncContext& encoder) {
  for (int i = 0; i < kMaxComponents; ++i) {
    JpgEncCompInfo& component = *encoder.components[i];
    component.quantId = component.dcId = component.acId = i == 0 ? 0 : 1;
  }
}

enum class TableIds { kReset, kKeep };

int setUpComponents(JpgEncContext& encoder, int width, int height, TableIds ids) {
  if (isMidCall(encoder)) return JPG_ERR_UNSUPPORTED;
  if (const int result = checkSubsampling(encoder.format, encoder.subsampling)) return result;
  if (!fitsFrameHeader(width, height)) return JPG_ERR_PARAM;
  if (!isFrameFixed(encoder)) setFactors(encoder);
  if (!encoder.headerWritten && ids == TableIds::kReset) resetTableIds(encoder);
  if (const int result = JpgEncSetImageProp(&encoder, width, height)) return result;
  if (encoder.headerWritten || !encoder.writer) return JPG_OK;

  // The components may now use tables that none used before.
  JpgEncCreateHuffTable(&encoder);
  JpgEncCreateDeQuantScale(&encoder);
  return JpgEncCreateQuantScale(&encoder);
}

}  // namespace

void setHeight(JpgEncContext& encoder, int height) {
  encoder.height = encoder.rowLimit = height;
  // For 100 rows and MCUs 16 high, 6 MCU rows are full and 7 are needed.
  encoder.fullRows = height / mcuHeight(encoder);
  encoder.mcuRows = divideRoundingUp(height, mcuHeight(encoder));
}

void sizeComponents(JpgEncContext& encoder, int width, int rows) {
  // The factors are 1 or 2.
  for (JpgEncCompInfo* component : componentsOf(encoder)) {
    // At 4:2:0 a width of 101 gives chroma 51. With 2x2 factors throughout, chroma equals maxH and
    // keeps the full width.
    component->width = component->h < encoder.maxH ? divideRoundingUp(width, 2) : width;
    component->height = component->v < encoder.maxV ? divideRoundingUp(rows, 2) : rows;
  }
}

int changeSubsampling(JpgEncContext& encoder, uint32_t subsampling) {
  if (const int result = checkSubsampling(encoder.format, subsampling)) return result;
  if (isMidCall(encoder)) return JPG_ERR_UNSUPPORTED;
  if (encoder.headerWritten && subsampling != encoder.subsampling) {
    // A new frame header can tell of other factors, but not of other tables.
    const bool sameTables = subsampling != JPG_SAMPLING_GRAY && encoder.componentCount > 1;
    if (isFrameFixed(encoder) || !sameTables) return JPG_ERR_UNSUPPORTED;
  }
  // Stored before the setup, which reads the code from here. That setup leaves the components'
  // table ids alone.
  encoder.subsampling = subsampling;
  return JpgEncSetCompInfoWithoutQH(&encoder, encoder.width, encoder.height);
}

bool canTranscode(const JpgEncContext& encoder, const JpgDecContext* source) {
  if (!source || source->mode != JPG_DEC_MODE_BASELINE || !source->hasScan) return false;
  // std::equal() compares the lengths too, so an MCU with more or fewer blocks does not match.
  // Image size and tables have no part in the answer.
  return std::equal(encoder.blockComponents, encoder.blockComponents + encoder.blocksPerMcu,
                    source->blockComponents, source->blockComponents + source->blocksPerScanMcu,
                    [](const JpgEncCompInfo* ours, const JpgCompInfo* theirs) {
                      return ours->index == theirs->index && ours->h == theirs->h &&
                             ours->v == theirs->v;
                    });
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgEncSetCompInfo(JpgEncContext* encoder, int32_t width, int32_t height) {
  return setUpComponents(*encoder, width, height, TableIds::kReset);
}

int JpgEncSetCompInfoWithoutQH(JpgEncContext* encoder, int32_t width, int32_t height) {
  return setUpComponents(*encoder, width, height, TableIds::kKeep);
}

// Sets the size and what follows from it, and goes back to the first MCU. A height below 0 is
// stored as 0, which stands for unknown. Once the frame is fixed, the call succeeds only for the
// size already set and changes nothing, so bound planes and the position stay as they are.
int JpgEncSetImageProp(JpgEncContext* encoder, int32_t width, int32_t height) {
  if (!fitsFrameHeader(width, height)) return JPG_ERR_PARAM;
  if (isMidCall(*encoder)) return JPG_ERR_UNSUPPORTED;
  height = std::max(height, 0);
  const bool sameHeight = height == encoder->height;
  if (isFrameFixed(*encoder)) {
    return width == encoder->width && sameHeight ? JPG_OK : JPG_ERR_UNSUPPORTED;
  }
  // With a header written, only continuation mode gets this far. The comparison was made before
  // setHeight() replaces the old height, and an unchanged height leaves the flag as it was.
  if (encoder->headerWritten && !sameHeight) encoder->heightUnknown = height == 0;

  encoder->width = width;
  encoder->fullColumns = width / mcuWidth(*encoder);
  encoder->mcusPerRow = divideRoundingUp(width, mcuWidth(*encoder));
  setHeight(*encoder, height);
  encoder->mcuColumn = encoder->mcuRow = 0;
  // Planes bound for a run or for rows fit the MCUs they were bound for.
  encoder->boundLayer = -1;
  encoder->rowsBound = 0;
  sizeComponents(*encoder, width, height);
  if (encoder->convertedMcu) bindConvertedMcu(*encoder);
  reshapePreview(*encoder);
  return refitSideRecords(*encoder);
}
