// The marker segments of ITU-T T.81 Annex B.

#include <algorithm>
#include <array>
#include <numeric>

#include "jpegcodec/src/common/huffman_codes.h"
#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/reader.h"

namespace zev::jpeg {
namespace {

// A frame with four components passes the size checks but is then refused as unsupported, so at
// most three are ever stored.
constexpr int kMaxComponents = 4;
// The limit on table ids under SOF0; the other frame types may use kTableCount of them.
constexpr int kBaselineTableCount = 2;

/// The fields of one segment. After the end of the data they read as 0.
class Segment {
 public:
  /// Reads the length, which counts its own two bytes.
  explicit Segment(JpgHufReader& reader) : reader_(reader) {
    // Reading the length has already taken left_ to -2, so adding it leaves the payload: a length
    // of 67 gives 65. A length below 2 leaves a negative count, which end() rejects.
    const int length = word();
    left_ += length;
  }

  // Past the end of the data, left_ still falls by one per call, so loops that watch left()
  // terminate. The flag is sticky, which lets callers read several fields and check once.
  int byte() {
    const int value = readByte(reader_);
    cutOff_ |= value == kNoData;
    --left_;
    return std::max(value, 0);
  }

  int word() {
    // The high byte needs its own statement, because the operands of | may be evaluated in either
    // order.
    const int high = byte();
    return high << 8 | byte();
  }

  /// The bytes that its length still promises.
  int left() const { return left_; }
  bool isCutOff() const { return cutOff_; }

  /// Whether exactly the promised bytes have been read.
  int end() const { return cutOff_ || left_ != 0 ? JPG_ERR_STREAM : JPG_OK; }

  int skip() { return !cutOff_ && skipBytes(reader_, left_) ? JPG_OK : JPG_ERR_STREAM; }

 private:
  JpgHufReader& reader_;
  // Goes negative when more is read than the length promised.
  int left_ = 0;
  bool cutOff_ = false;
};

/// Whether a baseline scan lies behind us. Hosts may return to it, so its set-up must not change.
bool isAfterBaselineScan(const JpgDecContext& decoder) {
  return decoder.mode == JPG_DEC_MODE_BASELINE && decoder.hasScan;
}

// Setting bit 0x20 folds case: 'R' is 0x52 and becomes 0x72, 'r'. Frames without exactly three
// components compare unequal.
bool isNamedRgb(const JpgDecContext& decoder) {
  constexpr int kLowerCase = 0x20;
  return std::ranges::equal(
      componentsOf(decoder), std::array{'r', 'g', 'b'}, {},
      [](const JpgCompInfo* component) { return component->id | kLowerCase; });
}

int readFrame(JpgDecContext& decoder, int marker) {
  // A repeated SOF must not disturb the mode or the limit; JpgDecReadSOF rejects it right after.
  if (!decoder.seenSof) {
    decoder.tableIdLimit = marker == kSof0 ? kBaselineTableCount : kTableCount;
    if (marker == kSof2) decoder.mode = JPG_DEC_MODE_PROGRESSIVE;
  }
  return JpgDecReadSOF(&decoder, marker == kSof2);
}

int readHuffmanTables(JpgDecContext& decoder) {
  Segment segment(*decoder.reader);
  // A table takes at least 17 bytes, one selector and 16 counts, so anything shorter is left for
  // end() to reject.
  while (segment.left() > kMaxCodeLength) {
    const int selector = segment.byte();
    // Bits outside kAcClass stay in id, so an unknown table class fails the range check as well.
    const int tableClass = selector & kAcClass, id = selector - tableClass;
    if (id >= kTableCount) return JPG_ERR_STREAM;
    JpgHuffTable& table = *(tableClass == kDcClass ? decoder.dcTables : decoder.acTables)[id];
    std::generate_n(table.counts + 1, kMaxCodeLength, [&] { return segment.byte(); });
    const int count = std::accumulate(std::begin(table.counts), std::end(table.counts), 0);
    // Checked before the symbols are read, so they can neither overrun the values array nor run
    // into the next segment.
    if (count > kMaxSymbols || count > segment.left()) return JPG_ERR_STREAM;
    std::generate_n(table.values, count, [&] { return segment.byte(); });
    if (segment.isCutOff()) return JPG_ERR_STREAM;
    // Turns the counts and values into the form that decoding uses. It comes after the cut-off
    // check, since missing bytes would have read as 0.
    if (const int result = JpgDecSetHuffTable(&decoder, id, tableClass)) return result;
  }
  if (segment.end() == JPG_OK) decoder.seenDht = true;
  return segment.end();
}

int readQuantTables(JpgDecContext& decoder) {
  Segment segment(*decoder.reader);
  while (segment.left() > 0 && !segment.isCutOff()) {
    const int selector = segment.byte();
    // The low four bits name the table and the high four its precision: 0x11 means 16-bit entries
    // for table 1.
    const int id = selector & 15;
    if (id >= kTableCount) return JPG_ERR_STREAM;
    const bool isWide = selector >> 4 != 0;
    for (int i = 0; i < kBlockSize; ++i) {
      // The segment lists its values in zigzag order, while the table is kept in natural order.
      decoder.quantTables[id]->values[jpg_natural_order[i]] =
          isWide ? segment.word() : segment.byte();
    }
    // A table cut short becomes undefined even if an earlier segment had defined it, so no scan
    // can start with it.
    decoder.quantDefined[id] = !segment.isCutOff();
    JpgDecSetDeQuantScale(&decoder, id);
  }
  if (segment.end() == JPG_OK) decoder.seenDqt = true;
  return segment.end();
}

int readRestartInterval(JpgDecContext& decoder) {
  Segment segment(*decoder.reader);
  const int interval = segment.word();
  // Takes effect at the next scan, when beginScan copies it into mcusToRestart.
  if (segment.end() == JPG_OK) decoder.reader->restartInterval = interval;
  return segment.end();
}

int readLineCount(JpgDecContext& decoder) {
  Segment segment(*decoder.reader);
  const int height = segment.word();
  // Before the first scan a well-formed DNL is accepted but has no effect.
  if (segment.end() != JPG_OK || !decoder.hasScan) return segment.end();
  decoder.height = height;
  // The host may have sized its planes by either height.
  if (isAfterBaselineScan(decoder)) {
    // The smaller height wins: a DNL of 600 lines over a component height of 480 keeps 480. In the
    // progressive path JpgDecInitProgressive applies the new height instead.
    setOutputHeight(decoder, std::min(height, decoder.components[0]->height));
  }
  return JPG_OK;
}

/// False for a component that the frame lacks or the scan has already, or a bad table id.
bool readScanComponent(JpgDecContext& decoder, Segment& segment) {
  const Components frame = componentsOf(decoder), scan = scanComponentsOf(decoder);
  const auto match = std::ranges::find(frame, segment.byte(), &JpgCompInfo::id);
  if (match == frame.end() || std::ranges::find(scan, *match) != scan.end()) return false;
  const int tables = segment.byte();
  if (std::max(tables >> 4, tables & 15) >= decoder.tableIdLimit) return false;
  (*match)->dcId = tables >> 4;
  (*match)->acId = tables & 15;
  // Reached only after all the checks, and repeats are refused, so the list cannot outgrow the
  // frame's components.
  decoder.scanComponents[decoder.scanComponentCount++] = *match;
  return true;
}

bool hasTablesForScan(const JpgDecContext& decoder) {
  const JpgHufReader& reader = *decoder.reader;
  const bool isSequential = !decoder.progressiveFrame;
  // In a progressive frame only the first DC scan uses a DC table. A refining one, with approxHigh
  // above 0, reads plain bits and needs neither table.
  const bool needsDc = isSequential || (reader.spectralStart == 0 && reader.approxHigh == 0);
  const bool needsAc = isSequential || reader.spectralStart != 0;
  return std::ranges::all_of(scanComponentsOf(decoder), [&](const JpgCompInfo* component) {
    return decoder.quantDefined[component->quantId] &&
           (!needsDc || reader.dcTables[component->dcId]) &&
           (!needsAc || reader.acTables[component->acId]);
  });
}

/// False when it is malformed.
bool readScanHeader(JpgDecContext& decoder) {
  JpgHufReader& reader = *decoder.reader;
  Segment segment(reader);
  const int count = segment.byte();
  // Each component takes two bytes and three parameters follow, so with 3 components exactly 9
  // bytes must be left.
  if (count == 0 || segment.left() != 2 * count + 3) return false;
  decoder.scanComponentCount = 0;
  for (int i = 0; i < count; ++i) {
    if (!readScanComponent(decoder, segment)) return false;
  }
  reader.spectralStart = segment.byte();
  reader.storeLimit = segment.byte();
  const int approximation = segment.byte();
  reader.approxHigh = approximation >> 4;
  reader.approxLow = approximation & 15;
  // A scan that starts inside the closing marker would have no place in the stream to return to.
  const bool isCutOff = reader.ended && reader.remaining < kMarkerSize;
  // Both ends of the band index a block of 64 coefficients, so 63 is the highest value allowed.
  return !isCutOff && std::max(reader.spectralStart, reader.storeLimit) < kBlockSize;
}

int beginScan(JpgDecContext& decoder) {
  // The order counts: hasTablesForScan looks at the components and band that readScanHeader has
  // just stored.
  if (!decoder.seenSof || !readScanHeader(decoder) || !hasTablesForScan(decoder)) {
    return JPG_ERR_STREAM;
  }
  JpgHufReader& reader = *decoder.reader;
  reader.eobRun = 0;
  reader.nextRestart = 0;
  reader.mcusToRestart = reader.restartInterval;
  decoder.state = JPG_DEC_STATE_SCAN;
  if (decoder.mode == JPG_DEC_MODE_BASELINE) {
    // The header's last byte has been consumed, so this is the position of the first coded bit.
    reader.scanStart = bitPosition(reader);
    // A scan that omits a component must be followed by others, so the file changes to the mode
    // that JpgDecInit prepares through JpgDecInitProgressive.
    if (decoder.scanComponentCount < decoder.componentCount) decoder.mode = JPG_DEC_MODE_MULTISCAN;
  }
  decoder.seenSos = decoder.hasScan = true;
  // Undoes the mark that JpgDecReadHeader sets when it searches beyond an earlier scan.
  decoder.positionLost = false;
  return JpgDecSetScanInfo(&decoder);
}

int beginImage(JpgDecContext& decoder) {
  if (decoder.seenSoi) return JPG_ERR_STREAM;
  decoder.reader->restartInterval = 0;
  decoder.seenSoi = true;
  return JPG_OK;
}

bool isSkipped(const JpgDecContext& decoder, int marker) {
  if ((marker >= kApp0 && marker <= kApp15) || marker == kCom) return true;
  const bool setsUpScan = marker == kDht || marker == kDqt || marker == kDri || marker == kSos;
  // SOF and SOI are not skipped: they reach readSegment, where a repeated one is an error.
  return setsUpScan && isAfterBaselineScan(decoder);
}

int readSegment(JpgDecContext& decoder, int marker) {
  if (isSkipped(decoder, marker)) return Segment(*decoder.reader).skip();
  // These markers carry no length, so no Segment may be built for them. EOI gets here only while
  // the stream is incomplete, and the search then goes on.
  if (marker == kTem || marker == kEoi || (marker >= kRst0 && marker <= kRst7)) return JPG_OK;
  switch (marker) {
    case kSoi:
      return beginImage(decoder);
    case kSof0:
    case kSof1:
    case kSof2:
      return readFrame(decoder, marker);
    case kDht:
      return readHuffmanTables(decoder);
    case kDqt:
      return readQuantTables(decoder);
    case kDri:
      return readRestartInterval(decoder);
    case kDnl:
      return readLineCount(decoder);
    case kSos:
      return beginScan(decoder);
    default:
      // DHT lies within this range too but has its own case above, so only DAC needs excluding.
      const bool isFrame = marker >= kSof0 && marker <= kSof15 && marker != kDac;
      if (isFrame && !isAfterBaselineScan(decoder)) decoder.mode = JPG_DEC_MODE_UNSUPPORTED;
      return JPG_ERR_UNSUPPORTED;
  }
}

bool isStreamComplete(const JpgDecContext& decoder) {
  return decoder.seenSoi && decoder.seenSof && decoder.seenDqt && decoder.seenDht &&
         decoder.seenSos;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpgDecReadSOF(JpgDecContext* decoder, int32_t progressive) {
  if (decoder->seenSof) return JPG_ERR_STREAM;
  decoder->progressiveFrame = progressive;
  Segment segment(*decoder->reader);
  decoder->precision = segment.byte();
  decoder->height = segment.word();
  decoder->width = segment.word();
  const int count = segment.byte();
  // Three bytes describe each component, so a frame with 3 must have 9 left. A height of 0 is
  // refused even though a later DNL could supply one.
  if (decoder->precision != 8 || segment.left() != 3 * count || decoder->width < 1 ||
      decoder->height < 1 || count < 1 || count > kMaxComponents) {
    return JPG_ERR_STREAM;
  }
  if (count == kMaxComponents) return JPG_ERR_UNSUPPORTED;

  decoder->componentCount = count;
  for (int i = 0; i < count; ++i) {
    JpgCompInfo& component = *decoder->components[i];
    component.index = i;
    component.id = segment.byte();
    const int factors = segment.byte(), quantId = segment.byte();
    if (quantId >= kTableCount || segment.isCutOff()) return JPG_ERR_STREAM;
    component.h = factors >> 4;
    component.v = factors & 15;
    component.quantId = quantId;
  }
  // Set only after all components were read, so scan headers are refused after a broken frame
  // header.
  decoder->seenSof = true;
  decoder->isRgb = isNamedRgb(*decoder);
  return JpgDecSetFrameInfo(decoder);
}

int JpgDecReadHeader(JpgDecContext* decoder) {
  JpgHufReader& reader = *decoder->reader;
  alignToByte(reader);
  // Searching for markers moves the reader off the coded data, so rows cannot be decoded until
  // another scan begins.
  if (decoder->hasScan) decoder->positionLost = true;

  for (int marker = findMarker(reader); marker != kNoData; marker = findMarker(reader)) {
    // The block decoders stop while a marker is pending, so it is cleared as soon as it is taken.
    reader.pendingMarker = 0;
    if (!decoder->seenSoi && marker != kSoi) continue;
    if (marker == kEoi && isStreamComplete(*decoder)) {
      decoder->state = JPG_DEC_STATE_END;
      return JPG_OK;
    }
    // Noted beforehand, because readSegment may set hasScan. Only the segment that begins the
    // baseline scan ends the search, with the reader at its first coded bit.
    const bool hadScan = decoder->hasScan;
    if (const int result = readSegment(*decoder, marker)) return result;
    if (!hadScan && isAfterBaselineScan(*decoder)) return JPG_OK;
  }
  return JPG_ERR_STREAM;
}
