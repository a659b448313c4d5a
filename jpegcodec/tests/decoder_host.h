// A host of the decoder for the tests, the fuzzer and the benchmarks. It sizes its buffers exactly,
// from the properties alone.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "jpegcodec/tests/memory_stream.h"
#include "zev/jpeg_decoder.h"

namespace zev::test {

/// What a call wrote, in packed rows, and its result.
struct Decoded {
  // Fills the planes before a call, so that bytes the call leaves alone show up in a comparison.
  static constexpr uint8_t kUnwritten = 0xA5;

  std::array<uint8_t*, 3> addresses() {
    return {planes[0].data(), planes[1].data(), planes[2].data()};
  }
  std::array<int64_t, 3> widePitches() const { return {pitches[0], pitches[1], pitches[2]}; }
  bool operator==(const Decoded&) const = default;

  int result = JPG_OK;
  std::array<std::vector<uint8_t>, 3> planes;
  std::array<int32_t, 3> pitches{};
};

// Cannot be copied or moved, because `param` may point at the host's own `stream` and the handle
// must be destroyed only once.
class DecoderHost {
 public:
  /// Reads `file` through the stream hook, unless `parameters` name a stream.
  explicit DecoderHost(std::vector<uint8_t> file, const JpgDecCreateParam& parameters = {})
      : stream{std::move(file)}, param(parameters) {
    if (!param.stream) {
      param.stream = &stream;
      param.streamHook = MemoryStream::hook;
    }
    // Create may write to `param` as well: for a progressive file it clears indexInterval.
    created = JpegDecoderCreate(&handle, &param);
  }
  ~DecoderHost() { JpegDecoderDestroy(handle); }
  DecoderHost(const DecoderHost&) = delete;

  template <typename Value = JpgSizeValue>
  Value get(int64_t id) const {
    // The result of the call is dropped, so a value that the decoder does not write reads as zero.
    Value value{};
    JpegDecoderGetProp(handle, id, &value, sizeof value);
    return value;
  }

  // type_identity_t keeps Value from being deduced, so set(id, 8) passes the eight bytes of an
  // int64_t, not a four-byte int.
  template <typename Value = int64_t>
  int set(int64_t id, std::type_identity_t<Value> value) {
    return JpegDecoderSetProp(handle, id, &value, sizeof value);
  }

  int buildIndex() { return JpegDecoderGetProp(handle, JPG_DEC_PROP_BUILD_INDEX, this, 0); }

  /// A copy of the complete index; empty without one.
  std::vector<uint8_t> exportIndex() const {
    const auto index = get<JpgIndexValue>(JPG_DEC_PROP_INDEX);
    const auto* const bytes = static_cast<const uint8_t*>(index.record);
    return {bytes, bytes + index.size};
  }

  int importIndex(const std::vector<uint8_t>& record) {
    return set<JpgIndexValue>(JPG_DEC_PROP_INDEX,
                              {static_cast<int32_t>(record.size()), 0, record.data()});
  }

  /// Planes for an area that is given in pixels at full scale.
  Decoded planesFor(int64_t width, int64_t height) const {
    Decoded output;
    // The scale comes from the decoder, so it must be set before the planes are made. For 121
    // pixels at scale 8, luma gets (121 + 7) / 8 = 16 samples per row, and chroma of factor 2 gets
    // (121 + 15) / 16 = 8.
    const auto divisor = get<int64_t>(JPG_DEC_PROP_SCALE);
    for (int i = 0; i < get<int64_t>(JPG_DEC_PROP_COMPONENTS); ++i) {
      const JpgSizeValue factors = i == 0 ? JpgSizeValue{1, 1} : get(JPG_DEC_PROP_CHROMA_FACTORS);
      if (factors.width == 0 || factors.height == 0) continue;
      output.pitches[i] = static_cast<int32_t>(piecesOf(width, factors.width * divisor));
      output.planes[i].assign(output.pitches[i] * piecesOf(height, factors.height * divisor),
                              Decoded::kUnwritten);
    }
    return output;
  }

  // `lines` goes in as the number wanted and comes back as the number given.
  int scanlinesInto(Decoded& output, int64_t& lines) {
    return output.result = JpegDecoderScanlines(handle, output.addresses().data(),
                                                output.widePitches().data(), nullptr, &lines);
  }

  Decoded scanlines(int64_t lines) {
    Decoded output = planesFor(get(JPG_DEC_PROP_SIZE).width, lines);
    scanlinesInto(output, lines);
    return output;
  }

  Decoded image() { return scanlines(get(JPG_DEC_PROP_SIZE).height); }

  /// Binds another stream, and decodes its first lines into planes of the given width.
  Decoded defaultScanlines(MemoryStream& next, int64_t width, int64_t lines) {
    // The planes are sized before the call, so by the sampling of the old frame and not of the one
    // in `next`.
    Decoded output = planesFor(width, lines);
    output.result = JpegDecoderDefaultScanlines(
        handle, output.addresses().data(), output.widePitches().data(), nullptr, &lines, &next);
    return output;
  }

  // The request is a copy, so what the decoder writes into it is lost to the caller.
  int readInto(uint8_t* const* planes, const int32_t* pitches, JpgReadProp request) {
    JpgPlaneBuffers buffers{planes, pitches};
    request.buffers = &buffers;
    return JpegDecoderReadMCUs(handle, &request);
  }

  Decoded read(int mode, int64_t column, int64_t row, int64_t count) {
    const auto size = get(JPG_DEC_PROP_SIZE), mcu = get(JPG_DEC_PROP_MCU_SIZE);
    const auto mcus = get(JPG_DEC_PROP_MCU_COUNT);
    // A run that passes the end of its row needs whole rows. In an image of 3 x 2 MCUs, 1000 MCUs
    // from column 2 give min(1004 / 3, 2) = 2 rows, and so 3 columns.
    const int64_t rows = std::min(piecesOf(column + count, mcus.width), mcus.height - row);
    const int64_t columns = rows > 1 ? mcus.width : std::min(count, mcus.width - column);
    Decoded output;
    // The pitch counts coefficients of two bytes each, hence the factor 2 in the size of the
    // plane.
    if (mode == JPG_LAYER_COEFFICIENTS) {
      output.pitches[0] =
          static_cast<int32_t>(columns * get<int64_t>(JPG_DEC_PROP_BLOCKS_PER_MCU) * 64);
      output.planes[0].assign(std::max<int64_t>(2 * output.pitches[0] * rows, 1),
                              Decoded::kUnwritten);
    } else {
      // An MCU at the right or bottom edge is cut to the image: at a width of 100, column 6 keeps
      // min(16, 100 - 96) = 4 pixels.
      const int64_t left = rows > 1 ? 0 : column * mcu.width;
      output = planesFor(std::min(columns * mcu.width, size.width - left),
                         std::min(rows * mcu.height, size.height - row * mcu.height));
    }
    output.result = readInto(output.addresses().data(), output.pitches.data(),
                             {mode, count, column, row, nullptr});
    return output;
  }

  Decoded readAll(int mode) { return read(mode, 0, 0, mcuCount()); }

  int64_t mcuCount() const {
    const auto mcus = get(JPG_DEC_PROP_MCU_COUNT);
    return mcus.width * mcus.height;
  }

  MemoryStream stream;
  JpgDecCreateParam param;
  JpgDecContext* handle = nullptr;
  int created;

 private:
  // Rounds up, and gives at least 1, so that a plane is not empty even for an area of no size.
  static int64_t piecesOf(int64_t size, int64_t piece) {
    return std::max<int64_t>((size + piece - 1) / piece, 1);
  }
};

inline JpgDecCreateParam decoderParam(int64_t indexInterval, int64_t bufferSize = 0) {
  JpgDecCreateParam param{};
  param.indexInterval = indexInterval;
  param.bufferSize = bufferSize;
  return param;
}

}  // namespace zev::test
