// The encoder's interface, apart from its properties.

#include "jpegcodec/src/encoder/bindings.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/mcu_loops.h"

using namespace zev::jpeg;

int JpgEncoderCreate(JpgEncContext** handle, const JpgEncCreateParam* param) {
  return JpgEncInit(handle, param, nullptr, JPG_HUFFMAN_STANDARD);
}

int JpgEncoderDestroy(JpgEncContext* encoder) { return JpgEncUninit(encoder); }

int JpgEncoderScanlines(JpgEncContext* encoder, const uint8_t* const* planes,
                        const int32_t* pitches, const int32_t* startRow, const uint32_t* rows) {
  if (!encoder || !planes || !pitches || !startRow || !rows) return JPG_ERR_PARAM;
  if (encoder->coding) return JPG_ERR_UNSUPPORTED;
  // A row count beyond the range of int32_t turns negative here and is refused along with 0.
  auto count = static_cast<int32_t>(*rows);
  if (count <= 0 || !hasPlanes(*encoder, encoder->layer, planes)) return JPG_ERR_PARAM;
  // Coefficients are taken for the whole image, whatever positive row count was passed.
  if (encoder->format == JPG_FMT_COEFFICIENTS) count = encoder->height;

  // Rows that will be refused leave no header behind, and the planes bound before them, such as
  // those of a host's runs, stay bound.
  if (readsRows(encoder->layer)) {
    if (const int result = admitRows(*encoder, count)) return result;
  }
  // A refused binding is reported only after the header call, so the header is still written in
  // that case. If the header fails as well, its error is the one returned.
  const int refusal = bindInput(*encoder, planes, pitches, *startRow);
  if (const int result = encoder->functions.header(encoder)) {
    // No image data follows a failed header, so the rows just bound must not count as bound
    // afterwards.
    encoder->rowsBound = 0;
    return result;
  }
  return refusal != JPG_OK ? refusal : encoder->functions.image(encoder, encoder->width, count);
}

int JpgEncoderFlushBuf(JpgEncContext* encoder) { return JpgEncWriteFileTrailer(encoder); }

uint8_t* JpgEncoderGetOut(JpgEncContext* encoder, int32_t* length) {
  // On null arguments the length is left untouched. Otherwise the result points at the writer's
  // own bytes, which are not duplicated for the caller.
  if (!encoder || !length) return nullptr;
  *length = encoder->writer->copyCount;
  return encoder->writer->copy;
}
