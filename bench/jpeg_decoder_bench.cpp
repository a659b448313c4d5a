/*
 * Times our JPEG decoder against libjpeg-turbo on the photograph, encoded in memory beforehand:
 * whole baseline and progressive files, a reduced scale, and a single tile found through an index.
 * The whole-image races share raceWholeImage(), which makes the file, sizes both outputs and then
 * times a decoder's full life from creation to destruction. The tile race keeps one indexed
 * decoder and takes our own whole decode as its peer.
 */
#include <turbojpeg.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/race.h"
#include "jpegcodec/tests/decoder_host.h"

namespace zev::bench {
namespace {

using Bytes = std::vector<uint8_t>;
using TurboJpeg = std::unique_ptr<void, decltype(&tjDestroy)>;

constexpr int kQuality = 90;

// Aborting on any non-zero result keeps a failed decode, which might be quick, out of the timings.
void check(int result) {
  if (result != 0) std::abort();
}

Bytes encodePhotograph(int flags) {
  const scene::Frame& frame = photograph();
  Bytes planar = frame.bytes;
  const size_t pairs = frame.area() / 4;
  for (size_t i = 0; i < pairs; ++i) {
    // The frame stores chroma in pairs with V first, while the encoder wants all of U and then all
    // of V. Pair 0 sends its byte 1 to the start of the U plane and its byte 0 to the start of the
    // V plane, `pairs` bytes further on.
    planar[frame.area() + i] = frame.chroma()[2 * i + 1];
    planar[frame.area() + pairs + i] = frame.chroma()[2 * i];
  }
  const TurboJpeg peer(tjInitCompress(), tjDestroy);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A null buffer makes the library allocate one, which must go back through tjFree() once the
  // bytes are copied out. The 1 means that rows have no padding.
  check(tjCompressFromYUV(peer.get(), planar.data(), frame.width, 1, frame.height, TJSAMP_420,
                          &buffer, &size, kQuality, flags));
  Bytes file(buffer, buffer + size);
  tjFree(buffer);
  return file;
}

/// Creates a decoder, decodes the whole stream into `output` and destroys the decoder.
void decodeWhole(test::MemoryStream& stream, int divisor, test::Decoded& output) {
  // The stream serves every round, so it is rewound before a new decoder reads it.
  stream.position = 0;
  JpgDecCreateParam param{};
  param.stream = &stream;
  param.streamHook = test::MemoryStream::hook;
  test::DecoderHost host({}, param);
  check(host.set(JPG_DEC_PROP_SCALE, divisor));
  int64_t lines = photograph().height;
  check(host.scanlinesInto(output, lines));
}

void raceWholeImage(benchmark::State& state, const char* job, double goal, int flags, int divisor) {
  test::MemoryStream stream{encodePhotograph(flags)};
  const int width = photograph().width, height = photograph().height;
  // This decoder only works out the plane sizes for the scale. The timed work creates its own.
  test::DecoderHost sizer(stream.bytes);
  check(sizer.set(JPG_DEC_PROP_SCALE, divisor));
  test::Decoded ours = sizer.planesFor(width, height);
  // At a divisor of 8 this is 500x375. The same reduced size, passed to the peer below, is what
  // makes it scale.
  Bytes theirs(tjBufSizeYUV2(width / divisor, 1, height / divisor, TJSAMP_420));
  const TurboJpeg peer(tjInitDecompress(), tjDestroy);
  run(state, {.job = job,
              .peerName = "tjDecompressToYUV2, fast DCT",
              .goal = goal,
              .ours = [&] { decodeWhole(stream, divisor, ours); },
              .peer =
                  [&] {
                    check(tjDecompressToYUV2(peer.get(), stream.bytes.data(), stream.bytes.size(),
                                             theirs.data(), width / divisor, 1, height / divisor,
                                             TJFLAG_FASTDCT));
                  },
              .note = std::to_string(stream.bytes.size() / 1000) + " KB"});
}

void jpegDecodeBaseline(benchmark::State& state) {
  raceWholeImage(state, "JPEG decode, 12 MP baseline", 0.9, 0, 1);
}
ZEV_RACE(jpegDecodeBaseline);

void jpegDecodeProgressive(benchmark::State& state) {
  raceWholeImage(state, "JPEG decode, 12 MP progressive", 1.0, TJFLAG_PROGRESSIVE, 1);
}
ZEV_RACE(jpegDecodeProgressive);

void jpegDecodeEighth(benchmark::State& state) {
  raceWholeImage(state, "JPEG decode, 12 MP at scale 1/8", 1.0, 0, 8);
}
ZEV_RACE(jpegDecodeEighth);

void jpegDecodeTile(benchmark::State& state) {
  // The tile starts at the last MCU of an index entry, which is the worst case.
  constexpr int kSide = 256, kMcus = kSide / 16, kInterval = 16, kColumn = 127, kRow = 100;
  test::MemoryStream stream{encodePhotograph(0)};
  test::DecoderHost host(stream.bytes, test::decoderParam(kInterval));
  // The index is built once, outside the timing, so the race shows the cost of a tile when the
  // index is at hand.
  check(host.buildIndex());
  test::Decoded tile = host.planesFor(kSide, kSide);
  test::Decoded whole = host.planesFor(photograph().width, photograph().height);
  const auto decodeTile = [&] {
    // The addresses are fetched anew each round because the loop moves them on.
    auto planes = tile.addresses();
    // Each call reads one row of 16 MCUs. Counting in 16s from the start of a row, column 127 is
    // the last of 112 to 127, so 15 MCUs lie between the entry and the tile.
    for (int row = kRow; row < kRow + kMcus; ++row) {
      check(host.readInto(planes.data(), tile.pitches.data(),
                          {JPG_LAYER_YCBCR, kMcus, kColumn, row, nullptr}));
      // One MCU row is a sixteenth of each plane, chroma included. For 256 luma rows with a pitch
      // of 256 that is 65536 / 16 = 4096 bytes, or 16 rows.
      for (size_t i = 0; i < planes.size(); ++i) planes[i] += tile.planes[i].size() / kMcus;
    }
  };
  // The tile covers about 0.5% of the 12 million pixels; the goal allows 2% of the whole decode's
  // time.
  run(state, {.job = "JPEG decode, 256x256 tile by index",
              .peerName = "our decode of the whole image",
              .goal = 0.02,
              .ours = decodeTile,
              .peer = [&] { decodeWhole(stream, 1, whole); },
              .note = "an index entry per 16 MCUs"});
}
ZEV_RACE(jpegDecodeTile);

}  // namespace
}  // namespace zev::bench
