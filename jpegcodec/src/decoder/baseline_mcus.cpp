// One MCU of a baseline scan, and the runs of them that hosts ask for.

#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/output.h"
#include "jpegcodec/src/decoder/reader.h"
#include "jpegcodec/src/decoder/sequential_blocks.h"

namespace zev::jpeg {
namespace {

/// Decodes all blocks before it transforms any, which keeps the bits in registers.
template <auto kOutput>
int decodeToSamples(JpgDecContext& decoder, McuPlace place) {
  DecodedMcu mcu;
  const int result = decodeMcu(decoder, decoder.reader->storeLimit, mcu);
  // Outputs the complete blocks even if the MCU failed, so that what was decoded before an error
  // still shows.
  for (int i = 0; i < mcu.complete; ++i)
    kOutput(decoder, place, i, mcu.blocks[i], mcu.lastIndex[i]);
  if (result != JPG_OK) return result;
  // Decoding can succeed with blocks left over, which are output without coefficients. With 6
  // blocks of which 4 are complete, blocks 4 and 5 get null here.
  for (int i = mcu.complete; i < decoder.blocksPerScanMcu; ++i) {
    kOutput(decoder, place, i, nullptr, 0);
  }
  return JPG_OK;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

// Takes the MCU's bits from the reader without any output, so the place does not matter.
int JpgDecStreamMCU(JpgDecContext* decoder, int32_t /*column*/, int32_t /*row*/) {
  if (const int result = beginMcu(*decoder, *decoder->reader)) return result;
  DecodedMcu discarded;
  return decodeMcu(*decoder, 0, discarded);
}

int JpgDecCoefMCU(JpgDecContext* decoder, int32_t column, int32_t row) {
  if (const int result = beginMcu(*decoder, *decoder->reader)) return result;
  DecodedMcu mcu;
  const int result = decodeMcu(*decoder, kLastCoefficient, mcu);
  for (int i = 0; i < decoder->blocksPerScanMcu; ++i) {
    // The number comes from the component and its offset, because `i` counts only the blocks of
    // this scan.
    const int block = frameBlockOf(*decoder->blockComponents[i], decoder->blockOffsets[i]);
    outputCoefficients(*decoder, {column, row}, block, 1, mcu.blocks[i]);
  }
  return result;
}

int JpgDecYCbCrMCU(JpgDecContext* decoder, int32_t column, int32_t row) {
  if (const int result = beginMcu(*decoder, *decoder->reader)) return result;
  // Compares the position in the scan, not the arguments, which only say where the output goes. At
  // 100 pixels and 16 per MCU, columns 0 to 5 are full and column 6 takes the edge path.
  if (decoder->mcuColumn >= decoder->scanFullColumns || decoder->mcuRow >= decoder->scanFullRows) {
    return decoder->functions.edgeMcu(decoder, column, row);
  }
  return decodeToSamples<outputSamples>(*decoder, {column, row});
}

// Does not call beginMcu(), so the caller must have done it, as JpgDecYCbCrMCU() does before its
// edge path.
int JpgDecYCbCrLastMCU(JpgDecContext* decoder, int32_t column, int32_t row) {
  return decodeToSamples<outputVisibleSamples>(*decoder, {column, row});
}

int JpgDecRGBMCU(JpgDecContext* /*decoder*/, int32_t /*column*/, int32_t /*row*/) { return JPG_OK; }

int JpgDecStreamLayer(JpgDecContext* decoder, JpgReadProp* request) {
  request->count = 0;
  request->buffers = decoder;
  return JPG_OK;
}

int JpgDecDataLayer(JpgDecContext* decoder, JpgReadProp* request) {
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;
  // The mode indexes the function table below, so it must be in range.
  if (request->mode < JPG_LAYER_STREAM || request->mode > JPG_LAYER_RGB) return JPG_ERR_UNSUPPORTED;
  JpgDecMcuFunc* const decode = decoder->functions.mcu[request->mode];
  // Counts from the start of the request's output, not of the scan. A run that begins at column 5
  // of 7 fills places 0 and 1, and then goes on at column 0 of the next row.
  McuPlace place{0, 0};
  while (request->count > 0 && decoder->mcuRow < decoder->scanMcuRows) {
    // Counted before decoding, so after an error the count no longer includes the MCU that failed.
    --request->count;
    decoder->functions.updateIndex(decoder);
    if (const int result = decode(decoder, place.column++, place.row)) return result;
    if (advanceMcu(*decoder)) place = {0, place.row + 1};
  }
  request->count = -1;  // What hosts find after a baseline run.
  return JPG_OK;
}
