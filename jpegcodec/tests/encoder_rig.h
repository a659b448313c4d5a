// What the encoder's tests share.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "jpegcodec/tests/encoder_input.h"
#include "jpegcodec/tests/libjpeg_peer.h"
#include "jpegcodec/tests/memory_stream.h"
#include "testing/bytes.h"
#include "testing/guarded_bytes.h"
#include "zev/jpeg_encoder_core.h"

namespace zev::test {

/// An input full of noise. Coefficients are small enough to be coded.
struct Noise : EncoderInput {
  Noise(int inFormat, int inWidth, int inHeight, int subsampling = 0)
      : EncoderInput(inFormat, inWidth, inHeight, subsampling) {
    for (unsigned i = 0; i < 3; ++i) {
      std::ranges::copy(randomBytes(memory[i].size(), i + 1), memory[i].begin());
    }
    if (format != JPG_FMT_COEFFICIENTS) return;
    for (size_t i = 0; i < memory[0].size(); i += 2) {
      memory[0][i + 1] = memory[0][i] > 127 ? 255 : 0;
    }
  }
};

/// An encoder with a stream in memory.
class Encoder {
 public:
  explicit Encoder(JpgEncCreateParam param, JpgDecContext* source = nullptr, int huffmanMode = 0) {
    if (!param.stream) {
      param.stream = &stream;
      param.streamHook = MemoryStream::hook;
    }
    created = source ? JpgEncInit(&handle, &param, source, huffmanMode)
                     : JpgEncoderCreate(&handle, &param);
  }
  explicit Encoder(const EncoderInput& input) : Encoder(input.createParam(nullptr, nullptr)) {}
  Encoder(const Encoder&) = delete;
  ~Encoder() { destroy(); }

  operator JpgEncContext*() const { return handle; }
  JpgEncContext* operator->() const { return handle; }

  template <typename T>
  int setValue(int id, const T& value) {
    return JpgEncoderSetProp(handle, id, &value, sizeof value);
  }
  int set(int id, int64_t number) { return setValue(id, number); }

  template <typename T>
  int get(int id, T& value) {
    return JpgEncoderGetProp(handle, id, &value, sizeof value);
  }

  int destroy() { return JpgEncoderDestroy(std::exchange(handle, nullptr)); }

  const Bytes& finish() {
    EXPECT_EQ(destroy(), JPG_OK);
    return stream.bytes;
  }

  /// Codes the whole input, so many rows to a call, and ends the file.
  const Bytes& encode(const EncoderInput& input, int rowsPerCall = 65535) {
    for (int row = 0; row < input.height; row += rowsPerCall) {
      EXPECT_EQ(input.feed(handle, row, std::min(rowsPerCall, input.height - row)), JPG_OK);
    }
    return finish();
  }

  MemoryStream stream;
  JpgEncContext* handle = nullptr;
  int created;
};

/// The blocks of a file that libjpeg must read without a warning.
inline std::vector<Block> blocksIn(const Bytes& file) {
  const PeerImage image = peerDecode(file);
  EXPECT_TRUE(image.clean);
  return image.blocksByMcu();
}

}  // namespace zev::test
