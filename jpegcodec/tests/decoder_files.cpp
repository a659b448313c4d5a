/*
 * Builds JPEG files for the decoder tests and works out what decoding them should give. Generated
 * pixels go through the peer encoder; the peer decoder then turns a file back into coefficients,
 * which are returned as raw bytes or run through the IDCT model to make sample planes. Decoder
 * output is compared with that model by result and by plane. The byte helpers at the end find
 * markers and cut, join or alter files so that tests can make damaged or unusual streams.
 */
#include "jpegcodec/tests/decoder_files.h"

#include <algorithm>

#include "jpegcodec/tests/idct_model.h"

namespace zev::test {
namespace {

// The block is in natural order, so the largest zigzag index has to be searched for. An empty
// block gives 0, the same as one with just a DC value.
int lastIndexOf(const Block& block) {
  int last = 0;
  for (int i = 0; i < 64; ++i) last = std::max<int>(last, block[i] ? jpg_zigzag_tbl[i] : 0);
  return last;
}

// Skips the first start-of-scan marker; markerAt returns the file size when there is no second
// one.
bool hasSeveralScans(const Bytes& file) { return markerAt(file, 0xDA, 1) < file.size(); }

}  // namespace

Bytes makeFile(const PeerOptions& options, unsigned seed) {
  Bytes pixels = randomBytes(options.width * options.height * options.components, seed);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int channel = i % options.components, pixel = i / options.components;
    const int x = pixel % options.width, y = pixel / options.width;
    // Cuts the image into 16 by 16 patches of five kinds: flat, gradient, gradient with noise
    // below 12 or below 18, and pure noise. With four channels the smooth kinds reach at most 130
    // + 95 + 17 = 242, so they fit a byte.
    const int patch = (x / 16 + 2 * (y / 16) + seed) % 5;
    const int smooth = 40 + 30 * channel + (patch == 0 ? 0 : (x + y) / 2 % 96);
    pixels[i] = patch == 4 ? pixels[i] : smooth + pixels[i] % (patch < 2 ? 1 : 6 * patch);
  }
  return peerEncode(options, pixels);
}

Decoded modelSamples(const Bytes& file, int scaleShift) {
  const PeerImage image = peerDecode(file);
  const bool fullTransforms = hasSeveralScans(file);
  const int divisor = 1 << scaleShift, side = 8 / divisor;
  Decoded model;
  for (size_t i = 0; i < image.components.size(); ++i) {
    const PeerComponent& component = image.components[i];
    // Rounds up, so a partly covered sample counts: width 17 at shift 1 gives (17 + 1) / 2 = 9.
    const int width = model.pitches[i] = (component.width + divisor - 1) / divisor;
    const int height = (component.height + divisor - 1) / divisor;
    model.planes[i].resize(width * height);
    for (int top = 0; top < height; top += side) {
      for (int left = 0; left < width; left += side) {
        const Block& block = component.block(left / side, top / side);
        const auto samples = idct::samples(block.data(), component.quantisers.data(), scaleShift,
                                           fullTransforms ? 63 : lastIndexOf(block));
        // Blocks at the right and bottom edges reach past the plane, so just the part inside it is
        // copied. The model's rows are eight samples apart at any scale.
        for (int y = top; y < std::min(top + side, height); ++y) {
          std::copy_n(&samples[8 * (y - top)], std::min(side, width - left),
                      &model.planes[i][y * width + left]);
        }
      }
    }
  }
  return model;
}

Bytes modelCoefficients(const Bytes& file) {
  const std::vector<Block> blocks = peerDecode(file).blocksByMcu();
  const auto* const bytes = reinterpret_cast<const uint8_t*>(blocks.data());
  return {bytes, bytes + blocks.size() * sizeof(Block)};
}

testing::AssertionResult sameOutput(const Decoded& actual, const Decoded& expected) {
  if (actual.result != expected.result) {
    return testing::AssertionFailure() << "result " << actual.result << ", not " << expected.result;
  }
  for (size_t i = 0; i < actual.planes.size(); ++i) {
    auto same = sameBytes(actual.planes[i], expected.planes[i]);
    if (!same) return same << " in plane " << i;
  }
  return testing::AssertionSuccess();
}

size_t markerAt(const Bytes& file, int code, int skipped) {
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    // The count goes down only on a match, because && stops before it otherwise. With skipped at 1
    // the second match is returned.
    if (file[i] == 0xFF && file[i + 1] == code && skipped-- == 0) return i;
  }
  return file.size();
}

size_t segmentEnd(const Bytes& file, size_t marker) {
  // The big-endian length includes its own two bytes but not the marker's: a length of 67 ends 69
  // bytes after the marker.
  return marker + 2 + 256 * file[marker + 2] + file[marker + 3];
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes whole;
  for (const Bytes& part : parts) std::ranges::copy(part, std::back_inserter(whole));
  return whole;
}

Bytes slice(const Bytes& file, size_t begin, size_t end) {
  return {file.begin() + begin, file.begin() + std::min(end, file.size())};
}

Bytes inserted(Bytes file, size_t at, const Bytes& bytes) {
  return joined({slice(file, 0, at), bytes, slice(file, at)});
}

Bytes patched(Bytes file, size_t at, const Bytes& bytes) {
  // Overwrites in place and never grows the file, so at plus the number of bytes must not exceed
  // its size.
  std::ranges::copy(bytes, file.begin() + at);
  return file;
}

}  // namespace zev::test
