// Decoding down the image, from state to state.

#include <algorithm>

#include "jpegcodec/src/common/coding_scope.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/index.h"
#include "jpegcodec/src/decoder/progressive_rows.h"

namespace zev::jpeg {
namespace {

// Rounds up so that a partly wanted row is decoded whole: with maxV 2 a row has 16 lines, and 20
// lines need 2 rows. Negative counts give 0.
int mcuRowsFor(const JpgDecContext& decoder, int lines) {
  return divideRoundingUp(std::max(lines, 0), kBlockSide * decoder.maxV);
}

// A non-zero answer from the hook cancels. Both callers report from inside loops that need rows
// above 0, so total is never 0.
int reportProgress(const JpgDecContext& decoder, int done, int total) {
  const auto [hook, userData] = decoder.progress;
  return hook && hook(done * 100 / total, userData) != 0 ? JPG_ERR_CANCELLED : JPG_OK;
}

/// Decodes what is left of the current MCU row.
int decodeBaselineRow(JpgDecContext& decoder, int outputRow) {
  if (decoder.mcuMode == JPG_LAYER_STREAM) return parseRow(decoder);
  JpgDecMcuFunc* const decode = decoder.functions.mcu[decoder.mcuMode];
  // The output column starts at 0 even when the decoder stands in the middle of a row, so the
  // remainder lands at the left of the host's buffers.
  int column = 0;
  do {
    decoder.functions.updateIndex(&decoder);
    if (const int result = decode(&decoder, column++, outputRow)) return result;
  } while (!advanceMcu(decoder));
  return JPG_OK;
}

int decodeBaselineRows(JpgDecContext& decoder, int rows) {
  const auto isScanOver = [&] { return decoder.mcuRow >= decoder.scanMcuRows; };
  if (decoder.positionLost) return JPG_ERR_STREAM;
  for (int row = 0; row < rows && !isScanOver(); ++row) {
    if (const int result = decodeBaselineRow(decoder, row)) return result;
    if (isScanOver()) break;
    if (const int result = reportProgress(decoder, row + 1, rows)) return result;
  }
  // Sends JpgDecImage on to the markers behind the scan.
  if (isScanOver()) decoder.state = JPG_DEC_STATE_HEADER;
  return JPG_OK;
}

int decodeProgressiveRows(JpgDecContext& decoder, int rows) {
  // Once mcuRow reaches the limit, further calls return JPG_OK without output.
  for (int row = 0; row < rows && decoder.mcuRow < mcuRowsFor(decoder, decoder.height); ++row) {
    if (const int result = outputNextRow(decoder, JPG_LAYER_YCBCR, 0, decoder.mcusPerRow, row)) {
      return result;
    }
    if (const int result = reportProgress(decoder, row, rows)) return result;
  }
  return JPG_OK;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecImage(JpgDecContext* decoder, int32_t lines) {
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;
  const CodingScope scope(*decoder);
  for (;;) {
    switch (decoder->state) {
      case JPG_DEC_STATE_HEADER:
        if (const int result = decoder->functions.header(decoder)) return result;
        break;
      case JPG_DEC_STATE_SCAN:
        decoder->state = JPG_DEC_STATE_DECODE;
        break;
      case JPG_DEC_STATE_DECODE: {
        const int result = decodeBaselineRows(*decoder, mcuRowsFor(*decoder, lines));
        // An unchanged state means that the requested rows are done, or that an error or a
        // cancellation stopped them. Otherwise the scan is over and the loop goes on to the next
        // header.
        if (decoder->state == JPG_DEC_STATE_DECODE) return result;
        break;
      }
      case JPG_DEC_STATE_END:
        return JPG_OK;
      case JPG_DEC_STATE_PROGRESSIVE:
        return decodeProgressiveRows(*decoder, mcuRowsFor(*decoder, lines));
      default:
        return JPG_ERR_STREAM;
    }
  }
}
