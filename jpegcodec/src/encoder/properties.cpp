// The encoder's numbered properties.

#include <algorithm>
#include <bit>
#include <cstring>

#include "jpegcodec/src/encoder/bit_writer.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/side_records.h"

namespace zev::jpeg {
namespace {

/// The length field of its segment also counts itself and "Exif".
constexpr int kMaxExifLength = kMaxFieldValue - 6;

template <typename T>
T read(const void* value) {
  T result;
  std::memcpy(&result, value, sizeof result);
  return result;
}

template <typename T>
int write(void* value, const T& content) {
  std::memcpy(value, &content, sizeof content);
  return JPG_OK;
}

/// Hands the low 32 bits of an int64_t to an inner function.
template <int (*kFunction)(JpgEncContext*, int32_t)>
int setNumber(JpgEncContext& encoder, const void* value) {
  return kFunction(&encoder, static_cast<int32_t>(read<int64_t>(value)));
}

template <int (*kFunction)(JpgEncContext*, int32_t, int32_t)>
int setSize(JpgEncContext& encoder, const void* value) {
  const auto size = read<JpgSizeValue>(value);
  return kFunction(&encoder, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height));
}

/// Starts the stream again with the new tables.
int setQualityInContinuation(JpgEncContext& encoder, int32_t quality) {
  JpgHufWriter& writer = *encoder.writer;
  if (JpgStreamSeek(writer.stream, JPG_SEEK_START, 0, writer.streamHook)) return JPG_ERR_STREAM;
  JpgEncHufInit(&writer, writer.stream);
  JpgSetQuality(&encoder, quality);
  for (const JpgEncCompInfo* component : componentsOf(encoder)) {
    encoder.dcTables[component->dcId]->pending = encoder.acTables[component->acId]->pending = 1;
  }
  encoder.headerWritten = 0;
  JpgEncWriteHeader(&encoder);
  return JpgHufFlush(&writer);
}

int setQuality(JpgEncContext& encoder, const void* value) {
  if (read<int64_t>(value) == encoder.quality) return JPG_OK;
  const auto quality = static_cast<int32_t>(read<int64_t>(value));
  const int result = encoder.continuation ? setQualityInContinuation(encoder, quality)
                                          : JpgSetQuality(&encoder, quality);
  JpgEncCreateDeQuantScale(&encoder);
  return result;
}

int setExif(JpgEncContext& encoder, const void* block, int32_t length) {
  if (length < 0 || length > kMaxExifLength) return JPG_ERR_PARAM;
  encoder.exif = static_cast<const uint8_t*>(block);
  encoder.exifLength = length;
  return JPG_OK;
}

int setProgress(JpgEncContext& encoder, const void* value) {
  encoder.progress = read<JpgProgressValue>(value);
  return JPG_OK;
}

int setPreviewScale(JpgEncContext& encoder, const void* value) {
  const auto divisor = read<uint64_t>(value);
  if (divisor > kBlockSide || std::popcount(divisor) > 1) return JPG_ERR_PARAM;
  encoder.previewShift = divisor == 0 ? -1 : std::countr_zero(divisor);
  return JpgEncCreateDeQuantScale(&encoder);
}

int setPreviewPlanes(JpgEncContext& encoder, const void* value) {
  const auto buffers = read<JpgPlaneBuffers>(value);
  return JpgSetThumbnailBuffer(&encoder, &buffers);
}

int setRestartInterval(JpgEncContext* encoder, int32_t interval) {
  if (interval < 0 || interval > kMaxFieldValue) return JPG_ERR_PARAM;
  JpgHufWriter& writer = *encoder->writer;
  if (encoder->headerWritten)
    return interval == writer.restartInterval ? JPG_OK : JPG_ERR_UNSUPPORTED;
  writer.restartInterval = writer.mcusToRestart = interval;
  return JPG_OK;
}

int setSubsampling(JpgEncContext& encoder, const void* value) {
  return changeSubsampling(encoder, read<uint32_t>(value));
}

int getQuality(JpgEncContext& encoder, void* value) {
  return write<int64_t>(value, encoder.quality);
}

int getQualityMode(JpgEncContext& encoder, void* value) {
  return write<int64_t>(value, encoder.qualityMode);
}

int getPreviewSize(JpgEncContext& encoder, void* value) {
  if (encoder.previewShift < 0) return JPG_OK;
  encoder.previewWidth = encoder.mcusPerRow * mcuWidth(encoder) >> encoder.previewShift;
  encoder.previewHeight = encoder.mcuRows * mcuHeight(encoder) >> encoder.previewShift;
  return write(value, JpgSizeValue{encoder.previewWidth, encoder.previewHeight});
}

int getFileSize(JpgEncContext& encoder, void* value) {
  if (const int result = JpgEncWriteFileTrailer(&encoder)) return result;
  return write<int64_t>(value, bytePosition(*encoder.writer));
}

constexpr int kUnchecked = -1;

template <typename Value>
struct Property {
  int id;
  int size;
  int (*access)(JpgEncContext& encoder, Value* value);
};

constexpr Property<const void> kSetters[] = {
    {JPG_ENC_PROP_QUALITY, kUnchecked, setQuality},
    {JPG_ENC_PROP_PROGRESS, 16, setProgress},
    {JPG_ENC_PROP_PREVIEW_SCALE, kUnchecked, setPreviewScale},
    {JPG_ENC_PROP_PREVIEW_PLANES, 16, setPreviewPlanes},
    {JPG_ENC_PROP_SIZE, 16, setSize<JpgEncSetImageProp>},
    {JPG_ENC_PROP_RESTART_INTERVAL, 8, setNumber<setRestartInterval>},
    {JPG_ENC_PROP_SUBSAMPLING, 4, setSubsampling},
    {JPG_ENC_PROP_BUFFER_SIZE, 8, setNumber<JpgEncResizeHuffBuffer>},
    {JPG_ENC_PROP_ROTATION, 8, setNumber<JpgEncRotateDQT>},
    {JPG_ENC_PROP_QUALITY_MODE, 8, setNumber<JpgEncSetQualityMode>},
    {JPG_ENC_PROP_INDEX_INTERVAL, 8, setNumber<JpgEncSetIndexInterval>},
    {JPG_ENC_PROP_INDEX_BUDGET, 8, setNumber<JpgEncSetIndexByMemorySize>},
    {JPG_ENC_PROP_ATTACHER, 8, setNumber<JpgEncSetAttacher>},
    {JPG_ENC_PROP_PATCH_SIZE, 16, setSize<JpgEncReWriteImageSize>},
};

constexpr Property<void> kGetters[] = {
    {JPG_ENC_PROP_QUALITY, 8, getQuality},          {JPG_ENC_PROP_PREVIEW_SIZE, 16, getPreviewSize},
    {JPG_ENC_PROP_QUALITY_MODE, 8, getQualityMode}, {JPG_ENC_PROP_INDEX, 16, lendIndex},
    {JPG_ENC_PROP_FILE_SIZE, 8, getFileSize},
};

template <typename Value, size_t kCount>
int access(const Property<Value> (&properties)[kCount], JpgEncContext& encoder, int64_t id,
           Value* value, int64_t size) {
  for (const Property<Value>& property : properties) {
    if (property.id != id) continue;
    const bool sized = property.size == kUnchecked || property.size == size;
    return sized ? property.access(encoder, value) : JPG_ERR_PARAM;
  }
  return JPG_OK;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgEncoderSetProp(JpgEncContext* encoder, int32_t id, const void* value, int32_t size) {
  if (!encoder || !value) return JPG_ERR_PARAM;
  if (id == JPG_ENC_PROP_EXIF) return setExif(*encoder, value, size);
  return access(kSetters, *encoder, id, value, size);
}

int JpgEncoderGetProp(JpgEncContext* encoder, int64_t id, void* value, int64_t size) {
  if (!encoder || !value) return JPG_ERR_PARAM;
  return access(kGetters, *encoder, id, value, size);
}
