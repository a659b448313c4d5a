// The functions through which hosts decode.

#include <algorithm>
#include <array>
#include <cstdlib>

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

/// What a frame header has set: the shape for which the host has sized its planes.
class Frame {
 public:
  explicit Frame(const JpgDecContext& decoder)
      : width_(decoder.width),
        height_(decoder.height),
        count_(decoder.componentCount),
        maxV_(decoder.maxV) {
    std::copy_n(decoder.components[0], kPlaneCount, components_.begin());
  }

  /// Whether planes for this frame also hold the rows of the decoder's new one.
  bool admits(const JpgDecContext& decoder, const Pitches& pitches) const {
    const auto fits = [&](const JpgCompInfo* component) {
      const JpgCompInfo& old = components_[component->index];
      const int columns = divideRoundingUp(component->width, 1 << decoder.scaleShift);
      return component->v * maxV_ <= old.v * decoder.maxV &&
             (component->width <= old.width || columns <= std::llabs(pitches[component->index]));
    };
    return decoder.componentCount <= count_ && std::ranges::all_of(componentsOf(decoder), fits);
  }

  /// The rows that planes for these lines surely have: whole MCU rows, down to the bottom edge.
  int roomFor(int lines) const {
    const int mcuHeight = kBlockSide * maxV_;
    return std::max(lines, std::min(divideRoundingUp(lines, mcuHeight) * mcuHeight, height_));
  }

  /// Keeps the properties consistent after headers that failed half-way.
  void restore(JpgDecContext& decoder) const {
    decoder.precision = 8;
    decoder.width = width_;
    decoder.height = height_;
    decoder.componentCount = count_;
    std::ranges::copy(components_, decoder.components[0]);
    JpgDecSetFrameInfo(&decoder);
  }

 private:
  int width_, height_, count_, maxV_;
  std::array<JpgCompInfo, kPlaneCount> components_;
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

int bindStream(JpgDecContext& decoder, void* stream, const Frame& old, const Pitches& pitches) {
  int result = readNewHeaders(decoder, stream);
  if (result == JPG_OK && !old.admits(decoder, pitches)) result = JPG_ERR_UNSUPPORTED;
  if (result == JPG_OK) {
    decoder.rowsDelivered = 0;  // The new frame's rows count from its own top.
    return restartIndex(decoder);
  }
  old.restore(decoder);
  decoder.hasScan = false;
  decoder.positionLost = true;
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
  if (decoder->mode != JPG_DEC_MODE_BASELINE) return JPG_ERR_STREAM;
  const Frame old(*decoder);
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
