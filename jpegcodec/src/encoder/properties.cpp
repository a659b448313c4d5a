// The encoder's numbered properties.

#include <bit>

#include "jpegcodec/src/common/properties.h"
#include "jpegcodec/src/encoder/bindings.h"
#include "jpegcodec/src/encoder/bit_writer.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/side_records.h"

namespace zev::jpeg {
namespace {

using Property = PropertyOf<JpgEncContext>;

/// The length field of its segment also counts itself and "Exif".
constexpr int kMaxExifLength = kMaxFieldValue - 6;

/// Hands the low 32 bits of an int64_t to an inner function.
template <int (*kFunction)(JpgEncContext*, int32_t)>
int setNumber(JpgEncContext& encoder, const void* value) {
  return kFunction(&encoder, load<int32_t>(value));
}

template <int (*kFunction)(JpgEncContext*, int32_t, int32_t)>
int setSize(JpgEncContext& encoder, const void* value) {
  const auto size = load<JpgSizeValue>(value);
  return kFunction(&encoder, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
}

/// Starts the stream again with the new tables.
int setQualityInContinuation(JpgEncContext& encoder, int32_t quality) {
  JpgHufWriter& writer = *encoder.writer;
  // Comes first, so that a stream that can't seek leaves the encoder's settings as they were.
  if (JpgStreamSeek(writer.stream, JPG_SEEK_START, 0, writer.streamHook)) return JPG_ERR_STREAM;
  JpgEncHufInit(&writer, writer.stream);
  // The header has to be written again, as it carries the new quantisation tables.
  encoder.headerWritten = 0;
  JpgSetQuality(&encoder, quality);
  // The Huffman tables went out with the earlier header, so they are marked as pending again for
  // the new one.
  for (const JpgEncCompInfo* component : componentsOf(encoder)) {
    encoder.dcTables[component->dcId]->pending = encoder.acTables[component->acId]->pending = 1;
  }
  JpgEncWriteHeader(&encoder);
  return flush(encoder);
}

int setQuality(JpgEncContext& encoder, const void* value) {
  const auto quality = static_cast<int32_t>(load<int64_t>(value));
  // Setting the current quality again is accepted even during coding, and spares a continuation
  // stream from starting over.
  if (quality == encoder.quality) return JPG_OK;
  // In continuation mode the stream would go back to its start in the middle of the call.
  if (encoder.coding) return JPG_ERR_UNSUPPORTED;
  const int result = encoder.continuation ? setQualityInContinuation(encoder, quality)
                                          : JpgSetQuality(&encoder, quality);
  // The preview turns coefficients back into samples with multipliers of its own, which have to
  // follow the new tables. The result returned is that of the quality change.
  JpgEncCreateDeQuantScale(&encoder);
  return result;
}

int setExif(JpgEncContext& encoder, const void* block, int32_t length) {
  if (length < 0 || length > kMaxExifLength) return JPG_ERR_PARAM;
  // Only the pointer is kept, so the host's block has to stay valid for as long as the encoder may
  // still write it.
  encoder.exif = static_cast<const uint8_t*>(block);
  encoder.exifLength = length;
  return JPG_OK;
}

int setProgress(JpgEncContext& encoder, const void* value) {
  // The row loop calls the hook with a percentage after each MCU row, and a result other than 0
  // cancels the call.
  encoder.progress = load<JpgProgressValue>(value);
  return JPG_OK;
}

int setPreviewScale(JpgEncContext& encoder, const void* value) {
  const auto divisor = load<uint64_t>(value);
  // Accepts 0, 1, 2, 4 and 8. A divisor of 3 has two bits set and is refused, as is 16 for being
  // larger than a block.
  if (divisor > kBlockSide || std::popcount(divisor) > 1) return JPG_ERR_PARAM;
  // 0 turns the preview off and has to be handled apart, because it has no set bit whose place
  // could be the shift. 8 gives shift 3, one sample a block.
  const int shift = divisor == 0 ? -1 : std::countr_zero(divisor);
  // An unchanged scale leaves the preview's shape alone, though its multipliers are computed again
  // below.
  if (shift != encoder.previewShift) {
    encoder.previewShift = shift;
    reshapePreview(encoder);
  }
  return JpgEncCreateDeQuantScale(&encoder);
}

int setPreviewPlanes(JpgEncContext& encoder, const void* value) {
  const auto buffers = load<JpgPlaneBuffers>(value);
  // The structure is a local copy, so its address is good for the length of this call only.
  return JpgSetThumbnailBuffer(&encoder, &buffers);
}

int setRestartInterval(JpgEncContext* encoder, int32_t interval) {
  if (interval < 0 || interval > kMaxFieldValue) return JPG_ERR_PARAM;
  JpgHufWriter& writer = *encoder->writer;
  // The interval is fixed once the header is out. Asking for the same value again still succeeds.
  if (encoder->headerWritten) {
    return interval == writer.restartInterval ? JPG_OK : JPG_ERR_UNSUPPORTED;
  }
  // The counter starts full. At 0, countRestart would put a restart before the very first MCU.
  writer.restartInterval = writer.mcusToRestart = interval;
  return JPG_OK;
}

int setSubsampling(JpgEncContext& encoder, const void* value) {
  return changeSubsampling(encoder, load<uint32_t>(value));
}

int getQuality(JpgEncContext& encoder, void* value) {
  return store<int64_t>(value, encoder.quality);
}

int getQualityMode(JpgEncContext& encoder, void* value) {
  return store<int64_t>(value, encoder.qualityMode);
}

int getPreviewSize(JpgEncContext& encoder, void* value) {
  // Without a preview scale the call succeeds but leaves the host's value untouched.
  if (encoder.previewShift < 0) return JPG_OK;
  const JpgSizeValue size = previewSize(encoder);
  // The size is also kept in the encoder, not just reported.
  encoder.previewWidth = static_cast<int32_t>(size.width);
  encoder.previewHeight = static_cast<int32_t>(size.height);
  return store(value, size);
}

int getFileSize(JpgEncContext& encoder, void* value) {
  // The size is final only once the trailer is written, so asking for it ends the file. Later rows
  // and runs are then refused, except for rows in continuation mode.
  if (const int result = JpgEncWriteFileTrailer(&encoder)) return result;
  return store<int64_t>(value, bytePosition(*encoder.writer));
}

constexpr int64_t kNumber = sizeof(int64_t);
constexpr int64_t kPair = sizeof(JpgSizeValue);

// Each row gives an id, the size its value must have, a getter and a setter; a missing or null
// function means that the property can't be used that way. Quality has two rows because reading it
// takes 64 bits, while setting it allows either width.
constexpr Property kProperties[] = {
    {JPG_ENC_PROP_QUALITY, kNumber, getQuality},
    {JPG_ENC_PROP_QUALITY, kEitherWidth, nullptr, setQuality},
    {JPG_ENC_PROP_PROGRESS, sizeof(JpgProgressValue), nullptr, setProgress},
    {JPG_ENC_PROP_PREVIEW_SCALE, kEitherWidth, nullptr, setPreviewScale},
    {JPG_ENC_PROP_PREVIEW_SIZE, kPair, getPreviewSize},
    {JPG_ENC_PROP_PREVIEW_PLANES, sizeof(JpgPlaneBuffers), nullptr, setPreviewPlanes},
    {JPG_ENC_PROP_SIZE, kPair, nullptr, setSize<JpgEncSetImageProp>},
    {JPG_ENC_PROP_RESTART_INTERVAL, kNumber, nullptr, setNumber<setRestartInterval>},
    {JPG_ENC_PROP_SUBSAMPLING, sizeof(int32_t), nullptr, setSubsampling},
    {JPG_ENC_PROP_BUFFER_SIZE, kNumber, nullptr, setNumber<JpgEncResizeHuffBuffer>},
    {JPG_ENC_PROP_ROTATION, kNumber, nullptr, setNumber<JpgEncRotateDQT>},
    {JPG_ENC_PROP_QUALITY_MODE, kNumber, getQualityMode, setNumber<JpgEncSetQualityMode>},
    {JPG_ENC_PROP_INDEX_INTERVAL, kNumber, nullptr, setNumber<JpgEncSetIndexInterval>},
    {JPG_ENC_PROP_INDEX, sizeof(JpgIndexValue), lendIndex},
    {JPG_ENC_PROP_INDEX_BUDGET, kNumber, nullptr, setNumber<JpgEncSetIndexByMemorySize>},
    {JPG_ENC_PROP_ATTACHER, kNumber, nullptr, setNumber<JpgEncSetAttacher>},
    {JPG_ENC_PROP_PATCH_SIZE, kPair, nullptr, setSize<JpgEncReWriteImageSize>},
    {JPG_ENC_PROP_FILE_SIZE, kNumber, getFileSize},
};

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

// Exif data is handled before the table, whose rows have sizes set in advance. With a null encoder
// or value, even that id goes on to the common checks.
int JpgEncoderSetProp(JpgEncContext* encoder, int32_t id, const void* value, int32_t size) {
  // The one property whose size is part of its value.
  if (id == JPG_ENC_PROP_EXIF && encoder && value) return setExif(*encoder, value, size);
  return accessProperty<&Property::set>(kProperties, encoder, id, value, size);
}

// Exif data has no row in the table, so unlike the others it has no getter or setter to be found
// there.
int JpgEncoderGetProp(JpgEncContext* encoder, int64_t id, void* value, int64_t size) {
  return accessProperty<&Property::get>(kProperties, encoder, id, value, size);
}
