// The marker segments around the entropy-coded data.

#include <algorithm>
#include <numeric>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/encoder/bit_writer.h"
#include "jpegcodec/src/encoder/geometry.h"
#include "jpegcodec/src/encoder/side_records.h"

namespace zev::jpeg {
namespace {

/// Declares a 5376x2688 panorama whatever the image is. Stored files and their readers expect it.
constexpr char kXmpPacket[] =
    "http://ns.adobe.com/xap/1.0/\0"
    R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:GPano="http://ns.google.com/photos/1.0/panorama/"
GPano:UsePanoramaViewer="True"
GPano:ProjectionType="equirectangular"
GPano:CroppedAreaImageHeightPixels="2688"
GPano:CroppedAreaImageWidthPixels="5376"
GPano:FullPanoHeightPixels="2688"
GPano:FullPanoWidthPixels="5376"
GPano:CroppedAreaTopPixels="0"
GPano:CroppedAreaLeftPixels="0"
GPano:PoseHeadingDegrees="0.0"
GPano:StitchingSoftware="Ravelo Technology"
GPano:PosePitchDegrees="0.0"
GPano:PoseRollDegrees="0.0"/>
</rdf:RDF>
</x:xmpmeta>
)";
static_assert(sizeof kXmpPacket == 660);

constexpr int kPrecision = 8;

void putWord(JpgHufWriter& writer, int value) { putBytes(writer, {value >> 8, value}); }

void beginSegment(JpgHufWriter& writer, Marker marker, int contentLength) {
  putBytes(writer, {kMarkerPrefix, marker});
  putWord(writer, 2 + contentLength);
}

void writeMetadata(JpgEncContext& encoder) {
  JpgHufWriter& writer = *encoder.writer;
  encoder.jfifMajor = encoder.jfifMinor = 1;
  encoder.densityUnits = 0;
  encoder.densityX = encoder.densityY = 1;
  if (encoder.exifLength == 0) encoder.writeJfif = 1;
  if (encoder.writeJfif) {
    beginSegment(writer, kApp0, 14);
    putBytes(writer,
             {'J', 'F', 'I', 'F', 0, encoder.jfifMajor, encoder.jfifMinor, encoder.densityUnits});
    putWord(writer, encoder.densityX);
    putWord(writer, encoder.densityY);
    putBytes(writer, {0, 0});  // No thumbnail.
  }
  if (encoder.exifLength != 0) {
    beginSegment(writer, kApp1, 4 + encoder.exifLength);
    putBytes(writer, {'E', 'x', 'i', 'f'});
    JpgHufDump(&writer, encoder.exif, encoder.exifLength);
  }
  beginSegment(writer, kApp1, sizeof kXmpPacket);
  JpgHufDump(&writer, kXmpPacket, sizeof kXmpPacket);
}

void writeQuantTable(JpgEncContext& encoder, int id) {
  JpgQuantTable& table = *encoder.quantTables[id];
  if (!table.pending) return;
  beginSegment(*encoder.writer, kDqt, 1 + kBlockSize);
  putBytes(*encoder.writer, {id});
  for (int k = 0; k < kBlockSize; ++k) {
    putBytes(*encoder.writer, {table.values[jpg_natural_order[k]]});
  }
  table.pending = 0;
}

void writeFileHead(JpgEncContext& encoder) {
  JpgHufWriter& writer = *encoder.writer;
  putBytes(writer, {kMarkerPrefix, kSoi});
  writeMetadata(encoder);
  for (const JpgEncCompInfo* component : componentsOf(encoder)) {
    writeQuantTable(encoder, component->quantId);
  }
  JpgEncWriteSOF(&encoder);
  for (const JpgEncCompInfo* component : componentsOf(encoder)) {
    JpgEncWriteDHT(&encoder, component->dcId, 0);
    JpgEncWriteDHT(&encoder, component->acId, 1);
  }
  if (writer.restartInterval != 0) {
    beginSegment(writer, kDri, 2);
    putWord(writer, writer.restartInterval);
  }
}

void beginScan(JpgEncContext& encoder) {
  JpgEncWriteSOS(&encoder);
  resetPrediction(encoder);
  encoder.writer->nextRestart = 0;
  encoder.trailerWritten = 0;
  // In continuation mode, the scans go down the image and then start on the next.
  encoder.mcuColumn = 0;
  if (!encoder.heightUnknown && encoder.mcuRow >= encoder.mcuRows) encoder.mcuRow = 0;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgEncWriteHeader(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  if (isFrameFixed(*encoder)) return encoder->writer->failure;
  padToByte(*encoder->writer);
  if (encoder->headerWritten) {
    JpgEncWriteSOF(encoder);
  } else {
    encoder->heightUnknown = isHeightUnknown(*encoder);
    writeFileHead(*encoder);
  }
  beginScan(*encoder);
  encoder->headerWritten = 1;
  return encoder->writer->failure;
}

void JpgEncWriteSOF(JpgEncContext* encoder) {
  JpgHufWriter& writer = *encoder->writer;
  const auto components = componentsOf(*encoder);
  const bool baseline = std::all_of(
      components.begin(), components.end(),
      [](const auto* component) { return component->dcId <= 1 && component->acId <= 1; });
  beginSegment(writer, baseline ? kSof0 : kSof1, 6 + 3 * encoder->componentCount);
  putBytes(writer, {kPrecision});
  encoder->heightOffset = static_cast<int32_t>(bytePosition(writer));
  putWord(writer, encoder->height);
  putWord(writer, encoder->width);
  putBytes(writer, {encoder->componentCount});
  for (const JpgEncCompInfo* component : components) {
    putBytes(writer, {component->id, 16 * component->h + component->v, component->quantId});
  }
}

void JpgEncWriteDHT(JpgEncContext* encoder, int32_t id, int32_t tableClass) {
  if (id < 0 || id >= kTableCount) return;
  JpgHuffTable& table = *(tableClass ? encoder->acTables : encoder->dcTables)[id];
  if (!table.pending) return;
  JpgHufWriter& writer = *encoder->writer;
  const int count = std::accumulate(table.counts + 1, std::end(table.counts), 0);
  beginSegment(writer, kDht, 1 + kMaxCodeLength + count);
  putBytes(writer, {(tableClass ? kAcClass : kDcClass) + id});
  JpgHufDump(&writer, table.counts + 1, kMaxCodeLength);
  JpgHufDump(&writer, table.values, count);
  table.pending = 0;
}

void JpgEncWriteSOS(JpgEncContext* encoder) {
  JpgHufWriter& writer = *encoder->writer;
  beginSegment(writer, kSos, 4 + 2 * encoder->componentCount);
  putBytes(writer, {encoder->componentCount});
  for (const JpgEncCompInfo* component : componentsOf(*encoder)) {
    putBytes(writer, {component->id, 16 * component->dcId + component->acId});
  }
  putBytes(writer, {writer.spectralStart, writer.spectralEnd, 0});
}

int JpgEncWriteFileTrailer(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  JpgHufWriter& writer = *encoder->writer;
  if (encoder->trailerWritten || writer.failure) return writer.failure;
  if (encoder->attacherOn) closeAttacher(*encoder);
  padToByte(writer);
  putBytes(writer, {kMarkerPrefix, kEoi});
  if (encoder->attacherOn) writeAttacher(*encoder);
  encoder->trailerWritten = drain(writer) == JPG_OK;
  return writer.failure;
}

int JpgEncReWriteImageSize(JpgEncContext* encoder, int32_t width, int32_t height) {
  if (!fitsFrameHeader(width, height) || height < 0) return JPG_ERR_PARAM;
  if (encoder->writer->failure) return encoder->writer->failure;
  const uint8_t fields[] = {static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width)};
  // Without a header, or once the writer has been emptied, there is nothing to patch.
  if (encoder->heightOffset == 0 ||
      encoder->heightOffset + sizeof fields > bytePosition(*encoder->writer)) {
    return JPG_ERR_UNSUPPORTED;
  }
  return patchBytes(*encoder->writer, encoder->heightOffset, fields, sizeof fields);
}
