#include "jpegcodec/src/encoder/mcu_loops.h"

#include <algorithm>
#include <utility>

#include "jpegcodec/src/common/coding_scope.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/encoder/bindings.h"
#include "jpegcodec/src/encoder/geometry.h"

namespace zev::jpeg {
namespace {

int codeMcu(JpgEncContext& encoder, uint32_t layer, int column, int row) {
  encoder.functions.updateIndex(&encoder);
  if (const int result = encoder.functions.mcu[layer](&encoder, column, row)) return result;
  if (++encoder.mcuColumn == encoder.mcusPerRow) {
    encoder.mcuColumn = 0;
    ++encoder.mcuRow;
  }
  return encoder.failure;
}

bool isCancelled(const JpgEncContext& encoder, int percent) {
  const JpgProgressValue& progress = encoder.progress;
  return progress.hook && progress.hook(std::min(percent, 100), progress.userData) != 0;
}

int codeMcuRows(JpgEncContext& encoder, int count) {
  for (int row = 0; row < count; ++row) {
    for (int column = 0; column < encoder.mcusPerRow; ++column) {
      if (const int result = codeMcu(encoder, encoder.layer, column, row)) return result;
    }
    if (row + 1 == count) encoder.coding = kMcusCoded;
    if (isCancelled(encoder, encoder.mcuRow * 100 / encoder.mcuRows)) return JPG_ERR_CANCELLED;
  }
  return isCancelled(encoder, 100) ? JPG_ERR_CANCELLED : JPG_OK;
}

bool isBound(const JpgEncContext& encoder, int32_t layer) {
  switch (layer) {
    case JPG_LAYER_STREAM:
      return canTranscode(encoder, encoder.source);
    case JPG_LAYER_COEFFICIENTS:
      return encoder.components[0]->plane && encoder.components[0]->plane != encoder.convertedMcu;
    case JPG_LAYER_YCBCR:
      return encoder.layer == JPG_LAYER_YCBCR && componentsOf(encoder).back()->plane;
    case JPG_LAYER_RGB:
      return encoder.rgbPlanes[0];
    default:
      return false;
  }
}

/// The MCUs from the current one to the image's last.
int64_t mcusLeft(const JpgEncContext& encoder) {
  const int height = isHeightUnknown(encoder) ? kMaxFieldValue : encoder.height;
  const int rows = divideRoundingUp(height, mcuHeight(encoder)) - encoder.mcuRow;
  return int64_t{rows} * encoder.mcusPerRow - encoder.mcuColumn;
}

/// Whether the source holds the MCUs of a run of `count`, in the order in which the encoder codes
/// them. A run goes on into another MCU row only where both have rows of the same MCUs.
bool followsSource(const JpgEncContext& encoder, const JpgDecContext& source, int64_t count) {
  const int64_t mcus = std::min(count, mcusLeft(encoder));
  const int sourceColumns = source.scanMcusPerRow;
  const int64_t sourceLeft =
      int64_t{source.scanMcuRows - source.mcuRow} * sourceColumns - source.mcuColumn;
  if (mcus > sourceLeft) return false;
  const bool inOneRow =
      mcus <= encoder.mcusPerRow - encoder.mcuColumn && mcus <= sourceColumns - source.mcuColumn;
  return inOneRow || (encoder.mcusPerRow == sourceColumns && encoder.mcuColumn == source.mcuColumn);
}

/// Calls `codeNext(column, row)` for each MCU of a run, with its place in the run's planes, unless
/// the run has nothing to code or `refusal`, the input's own verdict, is not 0.
template <typename CodeNext>
int codeRun(JpgEncContext& encoder, int64_t& count, int refusal, const CodeNext& codeNext) {
  if (count <= 0) return JPG_OK;
  if (encoder.trailerWritten) return JPG_ERR_UNSUPPORTED;
  const int height = isHeightUnknown(encoder) ? kMaxFieldValue : encoder.height;
  const auto rowsLeft = [&] { return height - encoder.mcuRow * mcuHeight(encoder); };
  const int firstRow = encoder.mcuRow, boundRows = rowsLeft();
  if (boundRows <= 0) return JPG_ERR_PARAM;
  if (refusal != JPG_OK) return refusal;
  encoder.rowLimit = height;
  encoder.rowsCoded = 1;
  const CodingScope scope(encoder);
  while (count > 0 && rowsLeft() > 0) {
    const int row = encoder.mcuRow;
    sizeComponents(encoder, encoder.width - encoder.mcuColumn * mcuWidth(encoder), boundRows);
    for (int column = 0; count > 0 && encoder.mcuRow == row; ++column, --count) {
      if (const int result = codeNext(column, row - firstRow)) return result;
    }
  }
  return JPG_OK;
}

}  // namespace

int admitRows(const JpgEncContext& encoder, int32_t& rows) {
  if (encoder.failure) return encoder.failure;
  if (!encoder.continuation && (encoder.trailerWritten || encoder.mcuColumn != 0)) {
    return JPG_ERR_UNSUPPORTED;
  }
  if (rows <= 0) return JPG_ERR_PARAM;
  if (isHeightUnknown(encoder)) {
    // A short call has ended the image: further rows would follow its padding.
    if (!encoder.continuation && encoder.height % mcuHeight(encoder) != 0) {
      return JPG_ERR_UNSUPPORTED;
    }
    return rows > kMaxFieldValue - encoder.height ? JPG_ERR_PARAM : JPG_OK;
  }
  if (encoder.continuation) return rows > kMaxFieldValue ? JPG_ERR_PARAM : JPG_OK;

  const int rowsLeft = encoder.height - encoder.mcuRow * mcuHeight(encoder);
  if (rowsLeft <= 0 || (rows < rowsLeft && rows % mcuHeight(encoder) != 0)) return JPG_ERR_PARAM;
  rows = std::min(rows, rowsLeft);
  return JPG_OK;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgEncImage(JpgEncContext* encoder, int32_t width, int32_t rows) {
  if (encoder->coding) return JPG_ERR_UNSUPPORTED;
  // The planes lie at the first of the rows that were bound with them, so they serve one call.
  const bool bound = std::exchange(encoder->rowsBound, 0) && isBound(*encoder, encoder->layer);
  if (const int result = admitRows(*encoder, rows)) return result;
  if (!bound) return JPG_ERR_UNSUPPORTED;
  if (isHeightUnknown(*encoder)) {
    encoder->heightUnknown = 1;
    setHeight(*encoder, encoder->height + rows);
  }
  encoder->rowLimit = encoder->mcuRow * mcuHeight(*encoder) + rows;
  encoder->rowsCoded = 1;
  sizeComponents(*encoder, width, rows);
  openPreview(*encoder);
  int result;
  {
    const CodingScope scope(*encoder);
    result = codeMcuRows(*encoder, divideRoundingUp(rows, mcuHeight(*encoder)));
  }
  closePreview(*encoder, rows);
  if (result == JPG_ERR_CANCELLED && encoder->heightUnknown && !encoder->continuation) {
    // Only the rows that were coded count.
    setHeight(*encoder, std::min(encoder->height, encoder->mcuRow * mcuHeight(*encoder)));
  }
  return result;
}

int JpgEncDataLayer(JpgEncContext* encoder, JpgWriteProp* request) {
  if (!encoder || !request) return JPG_ERR_PARAM;
  if (encoder->coding) return JPG_ERR_UNSUPPORTED;
  if (request->mode == JPG_LAYER_STREAM) {
    // Coded MCUs come from the source that the encoder was made from, in the source's order.
    JpgWriteProp run = *request;
    run.buffers = encoder->source;
    const int result = JpgEncStreamLayer(encoder, &run);
    request->count = run.count;
    return result;
  }
  // The host's planes hold each run from their top left, so they serve every run until it binds
  // others. Those of the rows of a JpgEncoderScanlines() call serve no run.
  const bool bound = request->mode == encoder->boundLayer && isBound(*encoder, request->mode);
  return codeRun(
      *encoder, request->count, bound ? JPG_OK : JPG_ERR_UNSUPPORTED,
      [&](int column, int row) { return codeMcu(*encoder, request->mode, column, row); });
}

int JpgEncStreamLayer(JpgEncContext* encoder, JpgWriteProp* request) {
  if (!encoder || !request) return JPG_ERR_PARAM;
  if (encoder->coding) return JPG_ERR_UNSUPPORTED;
  auto* source = static_cast<JpgDecContext*>(request->buffers);
  // A decoder that is decoding rows, and calls its hook, lends none of its MCUs meanwhile.
  if (!canTranscode(*encoder, source) || source->coding ||
      !followsSource(*encoder, *source, request->count)) {
    return JPG_ERR_UNSUPPORTED;
  }
  encoder->source = source;
  encoder->writer->spectralEnd = source->reader->storeLimit = kLastCoefficient;
  return codeRun(*encoder, request->count, JPG_OK, [&](int, int) -> int {
    source->functions.updateIndex(source);
    if (const int result = codeMcu(*encoder, JPG_LAYER_STREAM, 0, 0)) return result;
    advanceMcu(*source);
    return JPG_OK;
  });
}
