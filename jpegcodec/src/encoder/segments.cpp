/*
 * Writes the marker segments that frame the coded data, from the start of the file to its end
 * marker. JpgEncWriteHeader sends the whole head the first time and only a new frame header and
 * scan header after that. Quantisation and Huffman tables carry a pending flag, which is cleared
 * on writing, so a table shared by several components goes out once. The frame header notes where
 * its height lies, which lets JpgEncReWriteImageSize patch the size while those bytes are still in
 * the writer. Failures collect in the encoder and are returned at the end instead of being checked
 * after each write.
 */
#include "jpegcodec/src/encoder/segments.h"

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
// The size includes the null after the namespace and the one that ends the literal; both are
// written to the file.
static_assert(sizeof kXmpPacket == 660);

constexpr int kPrecision = 8;

// JPEG stores words with the high byte first: 660 goes out as 2, 148.
void putWord(JpgEncContext& encoder, int value) { putBytes(encoder, {value >> 8, value}); }

// The length field counts its own two bytes but not the marker, so a restart interval of 2 bytes
// is announced as 4. The caller must then write exactly contentLength bytes, or readers lose the
// next marker.
void beginSegment(JpgEncContext& encoder, Marker marker, int contentLength) {
  putBytes(encoder, {kMarkerPrefix, marker});
  putWord(encoder, 2 + contentLength);
}

void writeMetadata(JpgEncContext& encoder) {
  encoder.jfifMajor = encoder.jfifMinor = 1;
  encoder.densityUnits = 0;
  encoder.densityX = encoder.densityY = 1;
  // A file without Exif data gets a JFIF segment in any case; with Exif data, writeJfif decides.
  if (encoder.exifLength == 0) encoder.writeJfif = 1;
  if (encoder.writeJfif) {
    beginSegment(encoder, kApp0, 14);
    putBytes(encoder,
             {'J', 'F', 'I', 'F', 0, encoder.jfifMajor, encoder.jfifMinor, encoder.densityUnits});
    putWord(encoder, encoder.densityX);
    putWord(encoder, encoder.densityY);
    putBytes(encoder, {0, 0});  // No thumbnail.
  }
  if (encoder.exifLength != 0) {
    beginSegment(encoder, kApp1, 4 + encoder.exifLength);
    // Only the four letters are added here. The two zero bytes that Exif puts after them have to
    // come from the exif data itself.
    putBytes(encoder, {'E', 'x', 'i', 'f'});
    dump(encoder, encoder.exif, encoder.exifLength);
  }
  beginSegment(encoder, kApp1, sizeof kXmpPacket);
  dump(encoder, kXmpPacket, sizeof kXmpPacket);
}

void writeQuantTable(JpgEncContext& encoder, int id) {
  JpgQuantTable& table = *encoder.quantTables[id];
  if (!table.pending) return;
  beginSegment(encoder, kDqt, 1 + kBlockSize);
  putBytes(encoder, {id});
  // The table lies in memory row by row, but the file wants zigzag order.
  for (int k = 0; k < kBlockSize; ++k) putBytes(encoder, {table.values[jpg_natural_order[k]]});
  table.pending = 0;
}

// The tables have to precede the scan that uses them, which beginScan opens afterwards.
void writeFileHead(JpgEncContext& encoder) {
  const JpgHufWriter& writer = *encoder.writer;
  encoder.rowsCoded = 0;
  putBytes(encoder, {kMarkerPrefix, kSoi});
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
    beginSegment(encoder, kDri, 2);
    putWord(encoder, writer.restartInterval);
  }
}

// Decoders start each scan with DC predictions of zero and restart markers from number 0, so the
// encoder's state has to go back as well. Clearing trailerWritten lets endFile close the file
// again.
void beginScan(JpgEncContext& encoder) {
  JpgEncWriteSOS(&encoder);
  resetPrediction(encoder);
  encoder.writer->nextRestart = 0;
  encoder.trailerWritten = 0;
  // In continuation mode, the scans go down the image and then start on the next.
  encoder.mcuColumn = 0;
  // With 10 MCU rows, a scan begun at row 10 goes back to row 0. With an unknown height there is
  // no last row to wrap at.
  if (!encoder.heightUnknown && encoder.mcuRow >= encoder.mcuRows) encoder.mcuRow = 0;
}

}  // namespace

int endFile(JpgEncContext& encoder) {
  if (encoder.trailerWritten || encoder.failure) return encoder.failure;
  // Comes before the padding, so that the end position recorded is that of the last coded bit.
  if (encoder.attacherOn) closeAttacher(encoder);
  padToByte(*encoder.writer);
  putBytes(encoder, {kMarkerPrefix, kEoi});
  if (encoder.attacherOn) writeAttacher(encoder);
  // Set only once the output is drained; from then on, further calls write nothing.
  encoder.trailerWritten = drain(encoder) == JPG_OK;
  return encoder.failure;
}

}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgEncWriteHeader(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  if (isFrameFixed(*encoder)) return encoder->failure;
  // A new scan would send the rest of the call's rows to the top of the frame.
  if (encoder->coding) return JPG_ERR_UNSUPPORTED;
  // Markers must start on a byte boundary, and an earlier scan may have ended within a byte.
  padToByte(*encoder->writer);
  if (encoder->headerWritten) {
    JpgEncWriteSOF(encoder);
  } else {
    // Settled before the head is written, because beginScan reads it.
    encoder->heightUnknown = isHeightUnknown(*encoder);
    writeFileHead(*encoder);
  }
  beginScan(*encoder);
  encoder->headerWritten = 1;
  return encoder->failure;
}

void JpgEncWriteSOF(JpgEncContext* encoder) {
  JpgEncContext& context = *encoder;
  const auto components = componentsOf(context);
  // Baseline allows two tables of each class, so an id of 2 or more calls for the extended
  // sequential marker.
  const bool baseline = std::all_of(
      components.begin(), components.end(),
      [](const auto* component) { return component->dcId <= 1 && component->acId <= 1; });
  beginSegment(context, baseline ? kSof0 : kSof1, 6 + 3 * context.componentCount);
  putBytes(context, {kPrecision});
  // Has to stand right after the precision byte and before the height, as JpgEncReWriteImageSize
  // patches four bytes from here.
  context.heightOffset = static_cast<int32_t>(bytePosition(*context.writer));
  putWord(context, context.height);
  putWord(context, context.width);
  putBytes(context, {context.componentCount});
  for (const JpgEncCompInfo* component : components) {
    // The sampling factors share a byte: 2 by 2 becomes 34.
    putBytes(context, {component->id, 16 * component->h + component->v, component->quantId});
  }
}

void JpgEncWriteDHT(JpgEncContext* encoder, int32_t id, int32_t tableClass) {
  if (id < 0 || id >= kTableCount) return;
  JpgHuffTable& table = *(tableClass ? encoder->acTables : encoder->dcTables)[id];
  if (!table.pending) return;
  // The counts start at index 1, for codes of one bit. Their sum is the number of values: 12 of
  // them give a content of 1 + 16 + 12 = 29 bytes.
  const int count = std::accumulate(table.counts + 1, std::end(table.counts), 0);
  beginSegment(*encoder, kDht, 1 + kMaxCodeLength + count);
  putBytes(*encoder, {(tableClass ? kAcClass : kDcClass) + id});
  dump(*encoder, table.counts + 1, kMaxCodeLength);
  dump(*encoder, table.values, count);
  table.pending = 0;
}

void JpgEncWriteSOS(JpgEncContext* encoder) {
  const JpgHufWriter& writer = *encoder->writer;
  beginSegment(*encoder, kSos, 4 + 2 * encoder->componentCount);
  putBytes(*encoder, {encoder->componentCount});
  for (const JpgEncCompInfo* component : componentsOf(*encoder)) {
    putBytes(*encoder, {component->id, 16 * component->dcId + component->acId});
  }
  // The last byte holds the successive approximation bits, which are zero in a sequential scan.
  putBytes(*encoder, {writer.spectralStart, writer.spectralEnd, 0});
}

int JpgEncWriteFileTrailer(JpgEncContext* encoder) {
  if (!encoder) return JPG_ERR_PARAM;
  if (encoder->trailerWritten || encoder->failure) return encoder->failure;
  // Once a call has coded its last MCU, its progress hook may end the file as the host could
  // after the call; before, the end would fall among the call's MCUs.
  if (encoder->coding == kCodingMcus) return JPG_ERR_UNSUPPORTED;
  // Without a header there is no file to end yet, and the rows may still begin one. A header
  // written at creation is no more than that.
  if (!encoder->headerWritten || (encoder->continuation && !encoder->rowsCoded)) {
    return JPG_ERR_UNSUPPORTED;
  }
  return endFile(*encoder);
}

// Changes only the bytes in the writer; the encoder's own width and height stay as they are.
int JpgEncReWriteImageSize(JpgEncContext* encoder, int32_t width, int32_t height) {
  if (!fitsFrameHeader(width, height) || height < 0) return JPG_ERR_PARAM;
  if (encoder->failure) return encoder->failure;
  const uint8_t fields[] = {static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width)};
  // Without a header, or once the writer has been emptied, there is nothing to patch.
  if (encoder->heightOffset == 0 ||
      encoder->heightOffset + sizeof fields > bytePosition(*encoder->writer)) {
    return JPG_ERR_UNSUPPORTED;
  }
  return patchBytes(*encoder, encoder->heightOffset, fields, sizeof fields);
}
