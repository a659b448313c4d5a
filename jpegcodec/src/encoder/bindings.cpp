#include "jpegcodec/src/encoder/bindings.h"

#include <cstddef>
#include <cstdint>

#include "jpegcodec/src/common/sample_layouts.h"
#include "jpegcodec/src/encoder/geometry.h"

namespace zev::jpeg {
namespace {

/// The rows of preview planes that were bound before the first rows of an unknown height.
constexpr int32_t kEveryRow = INT32_MAX;

bool isPacked(uint32_t format) { return kSampleOrigins[format][1].plane == 0; }

template <typename Sample>
Sample* originOf(uint32_t format, int component, Sample* const* planes, const int32_t* pitches,
                 int row = 0) {
  const SampleOrigin origin = kSampleOrigins[format][component];
  return planes[origin.plane] + (ptrdiff_t{row} + origin.rows) * pitches[origin.plane] +
         origin.bytes;
}

int32_t pitchOf(uint32_t format, int component, const int32_t* pitches) {
  return pitches[kSampleOrigins[format][component].plane];
}

void bindSamples(JpgEncContext& encoder, const uint8_t* const* planes, const int32_t* pitches,
                 int startRow) {
  const uint32_t format = encoder.format;
  for (JpgEncCompInfo* component : componentsOf(encoder)) {
    // Subsampled rows are every other row of a packed plane, but all rows of their own.
    const int rowStep = encoder.maxV / component->v;
    const bool packed = isPacked(format);
    const int index = component->index;
    component->plane =
        originOf(format, index, planes, pitches, packed ? startRow : startRow / rowStep);
    component->pitch = pitchOf(format, index, pitches) * (packed ? rowStep : 1);
    component->previewPitchShift = isPacked422(format) ? rowStep - 1 : 0;
  }
}

void bindRgb(JpgEncContext& encoder, const uint8_t* const* planes, const int32_t* pitches,
             int startRow) {
  // Every plane is read with the first pitch, so their rows advance together by it.
  const int32_t pitch = pitches[0];
  const int32_t shared[kMaxComponents] = {pitch, pitch, pitch};
  for (int i = 0; i < kMaxComponents; ++i) {
    encoder.rgbPlanes[i] = originOf(encoder.format, i, planes, shared, startRow);
  }
  encoder.rgbPitch = pitch;
  bindConvertedMcu(encoder);
}

bool takesSampleRuns(uint32_t format) {
  return format <= JPG_FMT_YUV444P || format == JPG_FMT_NV12 || format == JPG_FMT_NV21 ||
         format == JPG_FMT_YUYV || format == JPG_FMT_YU_YV;
}

void letPreviewGo(JpgEncContext& encoder) {
  for (int i = 0; i < kMaxComponents; ++i) {
    encoder.previewPlanes[i] = encoder.components[i]->preview = nullptr;
    encoder.previewRoomColumns[i] = encoder.previewRoomRows[i] = 0;
  }
}

}  // namespace

bool hasPlanes(const JpgEncContext& encoder, int32_t layer, const uint8_t* const* planes) {
  // RGB pixels are read whole, however few components the file has.
  const int components = layer == JPG_LAYER_YCBCR ? encoder.componentCount
                         : layer == JPG_LAYER_RGB ? kMaxComponents
                                                  : 0;
  if (layer == JPG_LAYER_COEFFICIENTS) return planes[0];
  for (int i = 0; i < components; ++i) {
    if (!planes[kSampleOrigins[encoder.format][i].plane]) return false;
  }
  return true;
}

int bindInput(JpgEncContext& encoder, const uint8_t* const* planes, const int32_t* pitches,
              int startRow) {
  encoder.boundLayer = -1;
  encoder.rowsBound = 0;
  switch (encoder.layer) {
    case JPG_LAYER_YCBCR:
      bindSamples(encoder, planes, pitches, startRow);
      encoder.rowsBound = 1;
      return JPG_OK;
    case JPG_LAYER_RGB:
      bindRgb(encoder, planes, pitches, startRow);
      break;
    case JPG_LAYER_COEFFICIENTS:
      encoder.components[0]->plane = originOf(encoder.format, 0, planes, pitches, startRow);
      encoder.components[0]->pitch = pitches[0] / 2;
      break;
    default:
      return JPG_ERR_UNSUPPORTED;
  }
  encoder.previewShift = -1;
  encoder.rowsBound = 1;
  return JPG_OK;
}

void bindConvertedMcu(JpgEncContext& encoder) {
  const uint8_t* share = encoder.convertedMcu;
  for (JpgEncCompInfo* component : componentsOf(encoder)) {
    component->plane = share;
    component->pitch = component->width = kBlockSide * component->h;
    component->height = kBlockSide * component->v;
    share += component->width * component->height;
  }
}

JpgSizeValue previewSize(const JpgEncContext& encoder) {
  if (encoder.previewShift < 0) return {};
  return {encoder.mcusPerRow * mcuWidth(encoder) >> encoder.previewShift,
          encoder.mcuRows * mcuHeight(encoder) >> encoder.previewShift};
}

void fitPreview(JpgEncContext& encoder) {
  const JpgSizeValue size = previewSize(encoder);
  if (size.width > encoder.previewRoomColumns[0] || size.height > encoder.previewRoomRows[0]) {
    letPreviewGo(encoder);
  }
}

void reshapePreview(JpgEncContext& encoder) {
  if (encoder.previewRoomRows[0] != kEveryRow) return fitPreview(encoder);
  // Planes for every row were sized by the host alone, for the preview of their binding: they
  // serve on only while its width, its subsampling and the unknown height stay.
  const bool same = isHeightUnknown(encoder) &&
                    previewSize(encoder).width == encoder.previewRoomColumns[0] &&
                    encoder.subsampling == encoder.previewSubsampling;
  if (!same) letPreviewGo(encoder);
}

void openPreview(JpgEncContext& encoder) {
  // The rows of an image of unknown height may have outgrown the planes.
  fitPreview(encoder);
  if (encoder.previewShift < 0) return;
  for (JpgEncCompInfo* component : componentsOf(encoder)) {
    // Not the count so far: the scale may have changed since.
    const int row = encoder.mcuRow * kBlockSide * component->v << component->previewPitchShift;
    component->previewRow = row >> encoder.previewShift;
    if (uint8_t* plane = encoder.previewPlanes[component->index]) {
      component->preview = plane + ptrdiff_t{component->previewRow} * component->previewPitch;
    }
  }
}

void closePreview(JpgEncContext& encoder, int rows) {
  for (JpgEncCompInfo* component : componentsOf(encoder)) {
    component->preview = nullptr;
    if (encoder.previewShift < 0) continue;
    const int scaledRows = rows >> encoder.previewShift;
    component->previewRow +=
        (scaledRows * component->v << component->previewPitchShift) / encoder.maxV;
  }
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgSetThumbnailBuffer(JpgEncContext* encoder, const JpgPlaneBuffers* buffers) {
  if (!encoder || !buffers) return JPG_ERR_PARAM;
  if (encoder->previewShift < 0) return JPG_OK;
  if (!buffers->planes || !buffers->pitches) return JPG_ERR_PARAM;
  const uint32_t format = encoder->format;
  encoder->components[0]->previewPitch = buffers->pitches[0];
  if (encoder->layer != JPG_LAYER_YCBCR || format == JPG_FMT_GRAY) return JPG_ERR_UNSUPPORTED;
  const bool alternatingRows = isPacked(format) && jpg_yuv_tbl[format] == JPG_SAMPLING_440;
  // The planes hold the preview of this moment, with the chroma of the format's layout. Packed
  // 4:2:2 has chroma on every row even when it is coded as 4:2:0. Before the first rows of an
  // unknown height, only the host knows how many rows there will be: its planes hold them all.
  const JpgSizeValue size = previewSize(*encoder);
  const bool everyRow = encoder->height == 0;
  const int halved =
      jpg_yccsubsample_tbl[isPacked422(format) ? JPG_SAMPLING_422 : jpg_yuv_tbl[format]];
  for (int i = 0; i < kMaxComponents; ++i) {
    const bool bound = buffers->planes[kSampleOrigins[format][i].plane] != nullptr;
    encoder->previewPlanes[i] =
        bound ? originOf(format, i, buffers->planes, buffers->pitches) : nullptr;
    encoder->components[i]->previewPitch =
        pitchOf(format, i, buffers->pitches) * (alternatingRows && i > 0 ? 2 : 1);
    encoder->previewRoomColumns[i] = static_cast<int32_t>(size.width >> (i > 0 ? halved >> 1 : 0));
    encoder->previewRoomRows[i] =
        everyRow ? kEveryRow : static_cast<int32_t>(size.height >> (i > 0 ? halved & 1 : 0));
    // Rows being coded go into no planes that the host may since have released.
    encoder->components[i]->preview = nullptr;
  }
  encoder->previewSubsampling = encoder->subsampling;
  return JPG_OK;
}

int JpgEncSetWriteProp(JpgEncContext* encoder, const JpgWriteProp* request) {
  if (!encoder || !request) return JPG_ERR_PARAM;
  if (encoder->coding) return JPG_ERR_UNSUPPORTED;
  if (request->mode == JPG_LAYER_STREAM) return JPG_OK;
  const auto* buffers = static_cast<const JpgPlaneBuffers*>(request->buffers);
  const int32_t layer = request->mode == JPG_LAYER_COEFFICIENTS || request->mode == JPG_LAYER_RGB
                            ? request->mode
                            : JPG_LAYER_YCBCR;
  if (!buffers || !buffers->planes || !buffers->pitches ||
      !hasPlanes(*encoder, layer, buffers->planes)) {
    return JPG_ERR_PARAM;
  }
  encoder->rowsBound = 0;
  if (layer == JPG_LAYER_COEFFICIENTS) {
    encoder->components[0]->plane = buffers->planes[0];
    encoder->components[0]->pitch = buffers->pitches[0];
  } else if (layer == JPG_LAYER_RGB) {
    if (encoder->format != JPG_FMT_RGB565) return JPG_ERR_UNSUPPORTED;
    bindRgb(*encoder, buffers->planes, buffers->pitches, 0);
  } else {
    if (!takesSampleRuns(encoder->format)) return JPG_ERR_UNSUPPORTED;
    bindSamples(*encoder, buffers->planes, buffers->pitches, 0);
  }
  encoder->boundLayer = layer;
  return JPG_OK;
}
