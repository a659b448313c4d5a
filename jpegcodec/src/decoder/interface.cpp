// The functions through which hosts decode.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <type_traits>

#include "jpegcodec/src/decoder/geometry.h"
#include "jpegcodec/src/decoder/index.h"
#include "jpegcodec/src/decoder/output.h"

namespace zev::jpeg {
namespace {

constexpr int kPlaneCount = 3;

using Pitches = std::array<int32_t, kPlaneCount>;

Pitches narrowed(const JpgDecContext& decoder, const int64_t* pitches) {
  Pitches result{};
  for (int i = 0; i < decoder.componentCount; ++i) result[i] = static_cast<int32_t>(pitches[i]);
  return result;
}

/// The tables that a stream's headers may define, which a refused stream must not leave behind.
class Tables {
 public:
  explicit Tables(const JpgDecContext& decoder) {
    for (int id = 0; id < kTableCount; ++id) {
      quantisers_[id] = *decoder.quantTables[id];
      dcCodes_[id] = *decoder.dcTables[id];
      acCodes_[id] = *decoder.acTables[id];
      std::copy_n(decoder.multipliers[id], kBlockSize, multipliers_[id].begin());
    }
    std::ranges::copy(decoder.reader->dcTables, dcLookups_.begin());
    std::ranges::copy(decoder.reader->acTables, acLookups_.begin());
    restartInterval_ = decoder.reader->restartInterval;
  }

  /// The look-ups that the headers made stay in the decoder's list, which owns them.
  void restore(JpgDecContext& decoder) const {
    for (int id = 0; id < kTableCount; ++id) {
      *decoder.quantTables[id] = quantisers_[id];
      *decoder.dcTables[id] = dcCodes_[id];
      *decoder.acTables[id] = acCodes_[id];
      std::ranges::copy(multipliers_[id], decoder.multipliers[id]);
    }
    std::ranges::copy(dcLookups_, decoder.reader->dcTables);
    std::ranges::copy(acLookups_, decoder.reader->acTables);
    decoder.reader->restartInterval = restartInterval_;
  }

 private:
  std::array<JpgQuantTable, kTableCount> quantisers_;
  std::array<JpgHuffTable, kTableCount> dcCodes_, acCodes_;
  std::array<std::array<int32_t, kBlockSize>, kTableCount> multipliers_;
  std::array<const JpgHufLookup*, kTableCount> dcLookups_, acLookups_;
  int32_t restartInterval_;
};

/// The decoder as a new stream finds it: the frame for which the host has sized its planes, and all
/// that the stream's headers may change before it is refused.
class Snapshot {
 public:
  explicit Snapshot(const JpgDecContext& decoder) : decoder_(decoder), tables_(decoder) {
    std::copy_n(decoder.components[0], components_.size(), components_.begin());
  }

  /// Whether planes for this frame also hold the rows of the decoder's new one.
  bool admits(const JpgDecContext& decoder, const Pitches& pitches) const {
    const auto fits = [&](const JpgCompInfo* component) {
      const JpgCompInfo& old = components_[component->index];
      const int columns = divideRoundingUp(component->width, 1 << decoder.scaleShift);
      return component->v * decoder_.maxV <= old.v * decoder.maxV &&
             (component->width <= old.width || columns <= std::llabs(pitches[component->index]));
    };
    return decoder.componentCount <= decoder_.componentCount &&
           std::ranges::all_of(componentsOf(decoder), fits);
  }

  /// The rows that planes for these lines surely have: whole MCU rows, down to the bottom edge.
  int roomFor(int lines) const {
    const int mcuHeight = kBlockSide * decoder_.maxV;
    return std::max(lines,
                    std::min(divideRoundingUp(lines, mcuHeight) * mcuHeight, decoder_.height));
  }

  /// Puts the decoder back as it was, but that its reader stands in the refused stream. Memory that
  /// the headers took stays with the lists that own it, but for the scan records of another mode:
  /// a baseline decoder has none.
  void restore(JpgDecContext& decoder) const {
    releaseScans(decoder.hooks, decoder.scans);
    JpgDecContext restored = decoder_;
    restored.lookups = decoder.lookups;
    restored.lastLookup = decoder.lastLookup;
    restored.hasScan = false;
    restored.positionLost = true;
    decoder = restored;
    std::ranges::copy(components_, decoder.components[0]);
    tables_.restore(decoder);
  }

 private:
  JpgDecContext decoder_;
  std::array<JpgCompInfo, std::extent_v<decltype(JpgDecContext::components)>> components_;
  Tables tables_;
};

/// Whether a run of MCUs left a baseline decoder inside an MCU row. A progressive one has always
/// passed the whole row.
bool standsInsideRow(const JpgDecContext& decoder) {
  return decoder.mode == JPG_DEC_MODE_BASELINE && decoder.mcuColumn != 0;
}

/// The image rows that decoding on from where the decoder stands can write: those from the next
/// MCU row that it can decode whole.
int rowsAhead(const JpgDecContext& decoder) {
  const int state = decoder.state;
  // After its scan, a baseline decoder only reads markers.
  const bool decodes = state == JPG_DEC_STATE_SCAN || state == JPG_DEC_STATE_DECODE ||
                       state == JPG_DEC_STATE_PROGRESSIVE;
  const int top = (decoder.mcuRow + (standsInsideRow(decoder) ? 1 : 0)) * kBlockSide * decoder.maxV;
  return decodes ? std::max(decoder.height - top, 0) : 0;
}

/// Reads a new stream's headers up to its scan.
int readNewHeaders(JpgDecContext& decoder, void* stream) {
  decoder.state = JPG_DEC_STATE_HEADER;
  decoder.seenSof = decoder.hasScan = false;
  JpgDecHufInit(decoder.reader, stream);
  if (const int result = decoder.functions.header(&decoder)) return result;
  for (JpgCompInfo* component : componentsOf(decoder)) component->predictor = 0;
  return decoder.state == JPG_DEC_STATE_SCAN ? JPG_OK : JPG_ERR_STREAM;
}

int bindStream(JpgDecContext& decoder, void* stream, const Snapshot& old, const Pitches& pitches) {
  int result = readNewHeaders(decoder, stream);
  if (result == JPG_OK && !old.admits(decoder, pitches)) result = JPG_ERR_UNSUPPORTED;
  if (result == JPG_OK) {
    decoder.rowsDelivered = 0;  // The new frame's rows count from its own top.
    return restartIndex(decoder);
  }
  old.restore(decoder);
  return result;
}

}  // namespace
}  // namespace zev::jpeg

using namespace zev::jpeg;

int JpegDecoderCreate(JpgDecContext** handle, JpgDecCreateParam* param) {
  if (handle) *handle = nullptr;
  return handle && param ? JpgDecInit(handle, param) : JPG_ERR_PARAM;
}

int JpegDecoderDestroy(JpgDecContext* decoder) { return JpgDecUninit(decoder); }

int JpegDecoderScanlines(JpgDecContext* decoder, uint8_t* const* planes, const int64_t* pitches,
                         void* /*reserved*/, int64_t* lines) {
  if (!decoder || !planes || !pitches || !lines) return JPG_ERR_PARAM;
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;
  if (!decoder->hasScan) return JPG_ERR_STREAM;
  if (const int result = bindPlanes(*decoder, planes, narrowed(*decoder, pitches).data())) {
    return result;
  }
  const int left = std::max(decoder->height - decoder->rowsDelivered, 0);
  const auto asked = static_cast<int32_t>(std::clamp<int64_t>(*lines, 0, left));
  // Only rows that are written count as delivered.
  const int count = std::min(asked, rowsAhead(*decoder));
  *lines = count;
  if (count < asked && count == 0) return JPG_ERR_UNSUPPORTED;
  // Rows are written whole, so the rest of the row that a run began is parsed without output.
  if (count > 0 && standsInsideRow(*decoder)) {
    if (const int result = seekMcu(*decoder, 0, decoder->mcuRow + 1)) {
      *lines = 0;
      return result;
    }
  }
  const int result = decoder->functions.image(decoder, count);
  decoder->rowsDelivered += count;
  return result;
}

int JpegDecoderReadMCUs(JpgDecContext* decoder, JpgReadProp* request) {
  if (!decoder || !request) return JPG_ERR_PARAM;
  if (const int result = JpgDecSetReadProp(decoder, request)) return result;
  if (!decoder->hasScan) return JPG_ERR_STREAM;
  if (decoder->mode == JPG_DEC_MODE_BASELINE) {
    if (!hasMcu(*decoder, request->column, request->row)) return JPG_ERR_PARAM;
    const auto column = static_cast<int>(request->column), row = static_cast<int>(request->row);
    if (const int result = seekMcu(*decoder, column, row)) return result;
  }
  return decoder->functions.readLayer[request->mode](decoder, request);
}

int JpegDecoderDefaultScanlines(JpgDecContext* decoder, uint8_t* const* planes,
                                const int64_t* pitches, void* reserved, int64_t* lines,
                                void* stream) {
  if (!decoder || !planes || !pitches || !lines || !stream) return JPG_ERR_PARAM;
  if (decoder->coding) return JPG_ERR_UNSUPPORTED;
  if (decoder->mode != JPG_DEC_MODE_BASELINE) return JPG_ERR_STREAM;
  const Snapshot old(*decoder);
  if (const int result = bindStream(*decoder, stream, old, narrowed(*decoder, pitches))) {
    return result;
  }
  // The new frame's last MCU row may reach further down than the old one's would have.
  const int height = decoder->height;
  const int room = old.roomFor(static_cast<int>(std::clamp<int64_t>(*lines, 0, height)));
  setOutputHeight(*decoder, std::min(room, height));
  const int result = JpegDecoderScanlines(decoder, planes, pitches, reserved, lines);
  setOutputHeight(*decoder, std::min(height, decoder->height));
  if (result == JPG_OK) decoder->rowsDelivered -= static_cast<int32_t>(*lines);
  return result;
}
