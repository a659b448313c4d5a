// Where the encoder meets our decoder: transcoding, the index, the preview and continuation.

#include <optional>
#include <thread>

#include "jpegcodec/tests/decoder_host.h"
#include "jpegcodec/tests/encoder_rig.h"

namespace zev::test {
namespace {

// The size is a multiple of neither 8 nor 16, so the right and bottom MCUs are partly padding. The
// fixed seed makes calls with equal options return the same file.
Bytes peerFile(PeerOptions options) {
  options.width = 53;
  options.height = 50;
  return peerEncode(options, randomBytes(53 * 50 * options.components, 1));
}

// The parameters name no stream, so the Encoder built from them uses its own in memory.
JpgEncCreateParam transcoderParam(int width, int height, int subsampling) {
  return EncoderInput(JPG_FMT_DECODER_STREAM, width, height, subsampling)
      .createParam(nullptr, nullptr);
}

/// Copies `count` MCUs from the source's MCU at `column` and `row`, through the stream layer or,
/// from the encoder's own source, through the data layer.
int copyRun(DecoderHost& decoder, Encoder& encoder, int column, int row, int count,
            bool fromOwnSource = false) {
  JpgReadProp run = {JPG_LAYER_STREAM, 0, column, row, nullptr};
  // The read comes first to place the source at the run's first MCU. The count is filled in
  // afterwards, and the same `run` then describes the write.
  EXPECT_EQ(JpegDecoderReadMCUs(decoder.handle, &run), JPG_OK);
  run.count = count;
  // Called before every run, so a second run into the same encoder, as in the cropping below,
  // repeats the call after MCUs have been written.
  JpgEncWriteHeader(encoder);
  return fromOwnSource ? JpgEncDataLayer(encoder, &run) : JpgEncStreamLayer(encoder, &run);
}

TEST(Codec, HandlesOnSeveralThreadsShareNothing) {
  const Noise input(JPG_FMT_NV21, 120, 90);
  const auto roundTrip = [&input] { return DecoderHost(Encoder(input).encode(input)).image(); };
  std::array<Decoded, 4> results;
  std::vector<std::thread> threads;
  // Each thread writes only its own element of `results`, and all are joined before any is read.
  // The reference for the comparison is then made on this thread alone.
  for (Decoded& result : results) threads.emplace_back([&] { result = roundTrip(); });
  for (std::thread& thread : threads) thread.join();
  for (const Decoded& result : results)
    EXPECT_TRUE(result.result == JPG_OK && result == roundTrip());
}

TEST(Transcoding, KeepsEveryCoefficientWholeOrCropped) {
  const PeerOptions kSources[] = {{},
                                  {.components = 1, .h = 1, .v = 1},
                                  {.h = 2, .v = 1, .restartInterval = 3},
                                  {.h = 1, .v = 2, .quality = 100},
                                  {.h = 1, .v = 1},
                                  {.chromaH = 1, .chromaV = 2},
                                  {.chromaH = 2, .chromaV = 1, .optimised = true}};
  for (const PeerOptions& options : kSources) {
    SCOPED_TRACE(&options - kSources);
    const Bytes file = peerFile(options);
    const PeerImage original = peerDecode(file);
    const std::vector<Block> blocks = original.blocksByMcu();
    DecoderHost decoder(file);
    // The scale concerns decoded pictures. Setting it here shows that it does not reach the copied
    // coefficients, which must still equal those libjpeg reads from the source.
    decoder.set(JPG_DEC_PROP_SCALE, 8);
    const int subsampling = decoder.get<int32_t>(JPG_DEC_PROP_SUBSAMPLING);

    Encoder whole(transcoderParam(53, 50, subsampling), decoder.handle, JPG_HUFFMAN_SOURCE);
    ASSERT_EQ(whole.created, JPG_OK);
    ASSERT_EQ(copyRun(decoder, whole, 0, 0, decoder.mcuCount()), JPG_OK);
    const PeerImage copy = peerDecode(whole.finish());
    ASSERT_TRUE(copy.clean && copy.blocksByMcu() == blocks);
    EXPECT_EQ(copy.restartInterval, options.restartInterval);
    EXPECT_EQ(copy.components.back().quantisers, original.components.back().quantisers);

    // Two by two MCUs, taken from source column 1 in rows 1 and 2. DC values are coded as
    // differences from the block before, so a copy that starts in mid-image is right only if the
    // differences are formed anew; comparing whole blocks shows that.
    Encoder crop(transcoderParam(16 * options.h, 16 * options.v, subsampling), decoder.handle);
    std::vector<Block> expected;
    for (const int row : {1, 2}) {
      ASSERT_EQ(copyRun(decoder, crop, 1, row, 2), JPG_OK);
      // With the default options the source has four MCUs of six blocks to a row, so row 1 starts
      // at block (1 * 4 + 1) * 6 = 30 and contributes blocks 30 to 41.
      const auto first = blocks.begin() + (row * original.mcusPerRow + 1) * crop->blocksPerMcu;
      expected.insert(expected.end(), first, first + 2 * crop->blocksPerMcu);
    }
    EXPECT_TRUE(blocksIn(crop.finish()) == expected);
  }
}

TEST(Transcoding, TakesMcusInTheSourcesOrderOnly) {
  // 2 x 2 MCUs.
  const Bytes file = peerEncode({.width = 32, .height = 32}, randomBytes(32 * 32 * 3, 1));
  // A run may pass the end of a source row only where the encoder's row ends too, and may not
  // outlast the source. The count is first cut to what the encoder still lacks: in the last case
  // 99 becomes 4, which is the whole source, and is accepted.
  const struct {
    int width, height, column, row, count, result;
  } kRuns[] = {
      {96, 96, 0, 0, 36, JPG_ERR_UNSUPPORTED},  // Past the source's end.
      {32, 48, 0, 0, 6, JPG_ERR_UNSUPPORTED},
      {32, 32, 0, 1, 3, JPG_ERR_UNSUPPORTED},
      {64, 16, 0, 0, 4, JPG_ERR_UNSUPPORTED},  // Into a row that the encoder's does not end.
      {32, 32, 1, 0, 2, JPG_ERR_UNSUPPORTED},  // The columns do not line up.
      {16, 32, 0, 0, 2, JPG_ERR_UNSUPPORTED},
      {96, 96, 0, 0, 2, JPG_OK},
      {64, 16, 1, 0, 1, JPG_OK},
      {32, 48, 0, 0, 4, JPG_OK},
      {32, 32, 0, 0, 99, JPG_OK}};
  for (const bool fromOwnSource : {false, true}) {
    for (const auto& c : kRuns) {
      SCOPED_TRACE(testing::Message() << fromOwnSource << " " << &c - kRuns);
      // Both sides are made anew for each case, so that no earlier run has moved either position.
      DecoderHost decoder(file);
      Encoder encoder(transcoderParam(c.width, c.height, JPG_SAMPLING_420), decoder.handle);
      ASSERT_EQ(encoder.created, JPG_OK);
      EXPECT_EQ(copyRun(decoder, encoder, c.column, c.row, c.count, fromOwnSource), c.result);
      // The encoder's position as a count of MCUs. A refused run must leave it at 0, with nothing
      // copied in part; for the count of 99 into 2 x 2 MCUs it is 4.
      EXPECT_EQ(encoder->mcuRow * encoder->mcusPerRow + encoder->mcuColumn,
                c.result == JPG_OK ? std::min(c.count, encoder->mcusPerRow * encoder->mcuRows) : 0);
    }
  }
}

TEST(Transcoding, TakesNoMcusFromTheProgressHookOfADecoderThatDecodesRows) {
  const Bytes file = peerFile({});
  DecoderHost decoder(file);
  Encoder encoder(transcoderParam(53, 50, JPG_SAMPLING_420), decoder.handle);
  ASSERT_EQ(encoder.created, JPG_OK);
  struct Inside {
    JpgEncContext* encoder;
    JpgDecContext* source;
    std::optional<int> result;
  } inside{encoder, decoder.handle, std::nullopt};
  const JpgProgressFunc hook = [](int32_t, void* data) -> int32_t {
    auto& self = *static_cast<Inside*>(data);
    JpgWriteProp run = {JPG_LAYER_STREAM, 1, 0, 0, self.source};
    // Only the first call of the hook tries the copy. The optional also tells whether the hook ran
    // at all: were it never called, the empty result would fail the comparison below.
    if (!self.result) {
      JpgEncWriteHeader(self.encoder);
      self.result = JpgEncStreamLayer(self.encoder, &run);
    }
    return 0;
  };
  decoder.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, &inside});
  // A copy that took MCUs from the decoder in mid-picture would disturb the rows still to come, so
  // the picture is compared with one from a decoder that has no hook.
  EXPECT_TRUE(decoder.image() == DecoderHost(file).image());
  EXPECT_EQ(inside.result, JPG_ERR_UNSUPPORTED);

  // Once the rows are decoded, the decoder lends its MCUs again.
  ASSERT_EQ(copyRun(decoder, encoder, 0, 0, decoder.mcuCount()), JPG_OK);
  // Equality with the whole source also shows that the refused attempt left the encoder at its
  // first MCU.
  EXPECT_TRUE(blocksIn(encoder.finish()) == peerDecode(file).blocksByMcu());
}

TEST(Transcoding, TableIdsAboveOneGetAnExtendedFrame) {
  const Noise input(JPG_FMT_GRAY, 20, 20);
  DecoderHost decoder(peerFile({.components = 1, .h = 1, .v = 1}));
  JpgDecContext& source = *decoder.handle;
  // The tables move to other slots and the component's ids follow them, so the image means the
  // same. A baseline frame allows Huffman table ids 0 and 1 only; AC id 3 therefore needs the
  // extended sequential marker, 0xC1.
  std::swap(*source.acTables[0], *source.acTables[3]);
  std::swap(*source.quantTables[0], *source.quantTables[2]);
  source.components[0]->acId = 3;
  source.components[0]->quantId = 2;
  Encoder encoder(input.createParam(nullptr, nullptr), &source, JPG_HUFFMAN_SOURCE), plain(input);
  // The quality class sets the lowest bit of every DC coefficient, so the two encoders must agree
  // on it before their blocks can be equal.
  plain->qualityClass = 0;
  ASSERT_EQ(input.feed(encoder, 0, 20), JPG_OK);
  // A frame starts with 0xFF, the marker code, two length bytes and the precision, then the
  // height. The code thus lies 4 bytes before the height. The offset is read now because finish()
  // destroys the handle.
  const int markerAt = encoder->heightOffset - 4;
  EXPECT_EQ(encoder.finish().at(markerAt), 0xC1);
  EXPECT_TRUE(blocksIn(encoder.stream.bytes) == blocksIn(plain.encode(input)));
}

TEST(Transcoding, RefusesWhatItCannotCopy) {
  const JpgEncCreateParam param = transcoderParam(53, 50, JPG_SAMPLING_420);
  for (const PeerOptions& options :
       {PeerOptions{.h = 4, .v = 1}, {.h = 1, .v = 1}, {.progressive = true}}) {
    // Each source is refused on both routes: when it is given at creation, and when an encoder
    // created without a source first meets it in a run.
    DecoderHost decoder(peerFile(options));
    EXPECT_EQ(Encoder(param, decoder.handle).created, JPG_ERR_UNSUPPORTED);
    JpgWriteProp run = {JPG_LAYER_STREAM, 1, 0, 0, decoder.handle};
    EXPECT_EQ(JpgEncStreamLayer(Encoder(param), &run), JPG_ERR_UNSUPPORTED);
  }
  DecoderHost decoder(peerFile({.quality = 30}));
  Encoder clipped(param, decoder.handle, JPG_HUFFMAN_CLIP);
  EXPECT_EQ(copyRun(decoder, clipped, 0, 0, 16), JPG_ERR_OVERFLOW);

  JpgHuffTable& repeating = *decoder.handle->acTables[0];
  // The last of the 162 AC symbols becomes a repeat of the first, so the symbol that stood there
  // no longer has a code. Building the table still succeeds; it is the copying that reports the
  // overflow.
  repeating.values[161] = repeating.values[0];
  Encoder faulty(param, decoder.handle, JPG_HUFFMAN_SOURCE);
  EXPECT_EQ(JpgEncCreateHuffTable(faulty), JPG_OK);
  EXPECT_EQ(copyRun(decoder, faulty, 0, 0, 16), JPG_ERR_OVERFLOW);

  // 256 is the first value that does not fit a quantiser of 8 bits. This check comes last because
  // the decoder's table stays changed.
  decoder.handle->quantTables[1]->values[63] = 256;
  EXPECT_EQ(Encoder(param, decoder.handle).created, JPG_ERR_UNSUPPORTED);
}

TEST(Index, LetsTheDecoderSeek) {
  const Noise input(JPG_FMT_YUV420P, 100, 50);
  for (const int restartInterval : {0, 1, 3}) {
    Encoder encoder(input);
    encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, restartInterval);
    ASSERT_EQ(encoder.set(JPG_ENC_PROP_INDEX_BUDGET, 0), JPG_OK);
    ASSERT_EQ(encoder.set(JPG_ENC_PROP_INDEX_BUDGET, 3 * 40), JPG_OK);
    ASSERT_EQ(encoder.set(JPG_ENC_PROP_INDEX_INTERVAL, 5), JPG_OK);
    JpgIndexValue index = {};
    // 48 rows fill three of the four MCU rows, so the index must not be available yet. The last
    // two rows complete the image.
    ASSERT_EQ(input.feed(encoder, 0, 48), JPG_OK);
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_INDEX, index), JPG_ERR_NOT_READY);
    ASSERT_EQ(input.feed(encoder, 48, 2), JPG_OK);
    // Flushing completes the stream but keeps the handle, from which the index is read next;
    // finish() would destroy it.
    ASSERT_EQ(JpgEncoderFlushBuf(encoder), JPG_OK);
    ASSERT_EQ(encoder.get(JPG_ENC_PROP_INDEX, index), JPG_OK);
    // The image has 7 x 4 MCUs. At an interval of 2 a row has entries for columns 0, 2, 4 and 6,
    // so there are 16 entries of 10 bytes after the first 16 bytes: 176 in all.
    EXPECT_EQ(index.size, 16 + 10 * 4 * 4);  // An interval of 2.

    DecoderHost indexed(encoder.stream.bytes), plain(encoder.stream.bytes);
    ASSERT_EQ(indexed.set<JpgIndexValue>(JPG_DEC_PROP_INDEX, index), JPG_OK);
    // Going from the last MCU to the first makes every read after the first one a step backwards.
    // MCU 27 is column 6 of row 3.
    for (int mcu = 27; mcu >= 0; --mcu) {
      EXPECT_TRUE(indexed.read(JPG_LAYER_COEFFICIENTS, mcu % 7, mcu / 7, 1) ==
                  plain.read(JPG_LAYER_COEFFICIENTS, mcu % 7, mcu / 7, 1))
          << restartInterval << " " << mcu;
    }
  }
}

/// With an unknown height, the planes that the host sets before the rows hold the whole preview.
void expectPreviewLikeDecoder(int format, int subsampling, int scale, bool heightKnown) {
  SCOPED_TRACE(testing::Message() << "format " << format << "/" << subsampling << " at 1/" << scale
                                  << (heightKnown ? "" : ", height unknown"));
  const Noise input(format, 37, 43, subsampling);
  JpgEncCreateParam param = input.createParam(nullptr, nullptr);
  if (!heightKnown) param.height = 0;
  Encoder encoder(param);
  encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, scale);
  // A low quality makes the loss large, so a preview taken from data before quantisation would not
  // match what the decoder gets from the file.
  encoder.set(JPG_ENC_PROP_QUALITY, 20);
  JpgSizeValue size = {};
  ASSERT_EQ(encoder.get(JPG_ENC_PROP_PREVIEW_SIZE, size), JPG_OK);
  // The preview covers whole MCUs: 37 columns become 48 or 40, depending on the MCU's width, while
  // 43 rows become 48 for MCUs of 8 and of 16 rows alike.
  ASSERT_EQ(size.width * scale, input.h == 2 ? 48 : 40);
  ASSERT_EQ(size.height * scale, heightKnown ? 48 : 0);
  size.height = 48 / scale;
  const EncoderInput preview(format, size.width, size.height, subsampling);
  ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PREVIEW_PLANES,
                             JpgPlaneBuffers{preview.planes.data(), preview.pitches.data()}),
            JPG_OK);

  DecoderHost decoder(encoder.encode(input, 16));
  decoder.set(JPG_DEC_PROP_SCALE, scale);
  const Decoded decoded = decoder.image();
  // Packed 4:2:2 planes have chroma in every row, but with v == 2 one coded chroma row serves two
  // of them. The loop then also compares each chroma sample with the one a pitch below; otherwise
  // the offset is 0 and the sample is compared with itself.
  const bool doubled = format >= JPG_FMT_YUYV && format <= JPG_FMT_VYUY && input.v == 2;
  for (int i = 0; i < 3; ++i) {
    const int width = decoded.pitches[i];
    for (size_t at = 0; at < decoded.planes[i].size(); ++at) {
      const uint8_t* sample = &preview.at(i, at % width, at / width);
      ASSERT_EQ(*sample, decoded.planes[i][at]);
      ASSERT_EQ(*sample, sample[doubled && i > 0 ? preview.pitches[0] : 0]);
    }
  }
}

TEST(Preview, EqualsTheDecodersOutputInEveryLayout) {
  for (const int format : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 21, 22}) {
    for (const int scale : {1, 2, 4, 8}) {
      for (const bool heightKnown : {true, false}) {
        // The subsampling code is the format's lowest bit, so each format is tried with just one
        // of the codes 0 and 1.
        expectPreviewLikeDecoder(format, format % 2, scale, heightKnown);
      }
    }
  }
}

TEST(Preview, IsNotWrittenWithoutPlanes) {
  for (const int format : {JPG_FMT_GRAY, JPG_FMT_RGB24, JPG_FMT_NV12}) {
    const Noise input(format, 20, 20);
    Encoder encoder(input);
    ASSERT_EQ(encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, 2), JPG_OK);
    const JpgPlaneBuffers buffers = {input.planes.data(), input.pitches.data()};
    // For NV12 the test stops at the first operand and binds nothing. The other two formats must
    // refuse the buffers, so in all three cases a preview scale is set without planes.
    EXPECT_TRUE(format == JPG_FMT_NV12 ||
                JpgSetThumbnailBuffer(encoder, &buffers) == JPG_ERR_UNSUPPORTED);
    EXPECT_TRUE(sameBytes(encoder.encode(input), Encoder(input).encode(input)));
  }
}

TEST(Continuation, FramesAreReadOneAfterAnotherHoweverFarTheFileBeforeWasRead) {
  const Noise input(JPG_FMT_RGB24, 37, 21);
  Encoder settings(input), encoder(input);
  // Leaves a null handle and keeps the stream object, so that the encoder copied from `settings`
  // can take this one's place and be destroyed with it.
  encoder.destroy();
  JpgEncCreateParam param = input.createParam(&encoder.stream, MemoryStream::hook);
  param.continuation = 1;
  ASSERT_EQ(JpgEncInitFromEnc(&encoder.handle, &param, settings, JPG_HUFFMAN_STANDARD), JPG_OK);
  std::vector<size_t> starts;
  for (int frame = 0; frame < 2; ++frame) {
    ASSERT_EQ(input.feed(encoder, 0, 21), JPG_OK);
    // The 0xFF of the frame's marker lies 5 bytes before its height, so each slice of the stream
    // starts exactly at a frame.
    starts.push_back(encoder->heightOffset - 5);
  }
  const Bytes stream = encoder.finish();
  starts.push_back(stream.size());
  // An ordinary file from the same settings gives both the expected picture and the decoder with
  // which the frames are read.
  const Bytes file = settings.encode(input);
  const Decoded expected = DecoderHost(file).image();

  // Each frame counts its rows from its own top, whatever was read of the stream before.
  for (int64_t firstLines : {0, 8, 16, 21}) {
    SCOPED_TRACE(firstLines);
    DecoderHost decoder(file);
    Decoded first = decoder.planesFor(37, 21);
    // Stops the decoder before the first row, within the first MCU row, at its end and at the end
    // of the image.
    ASSERT_EQ(decoder.scanlinesInto(first, firstLines), JPG_OK);
    for (int frame = 0; frame < 2; ++frame) {
      MemoryStream next = {{stream.begin() + starts[frame], stream.begin() + starts[frame + 1]}};
      const Decoded decoded = decoder.defaultScanlines(next, 37, 21);
      EXPECT_EQ(decoded.result, JPG_OK);
      EXPECT_TRUE(decoded.planes == expected.planes) << frame;
    }
  }
}

TEST(Continuation, MakesEachCallAFrameThatTheDecoderReads) {
  for (const bool endEachFrame : {false, true}) {
    const Noise input(JPG_FMT_RGB24, 37, 21);
    Encoder settings(input), encoder(input);
    settings.set(JPG_ENC_PROP_RESTART_INTERVAL, 4);
    encoder.destroy();
    JpgEncCreateParam param = input.createParam(&encoder.stream, MemoryStream::hook);
    param.continuation = 1;
    ASSERT_EQ(JpgEncInitFromEnc(&encoder.handle, &param, settings, JPG_HUFFMAN_STANDARD), JPG_OK);
    // The stream holds no frame yet, so the decoder has to be created from the header data alone.
    DecoderHost decoder(encoder.stream.bytes);
    ASSERT_EQ(decoder.created, JPG_OK);

    std::vector<int> starts;
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(input.feed(encoder, 0, 21), JPG_OK);
      starts.push_back(encoder->heightOffset - 5);
      // Without a flush the two sides are the same constant, and the frames simply follow one
      // another.
      EXPECT_EQ(endEachFrame ? JpgEncoderFlushBuf(encoder) : JPG_OK, JPG_OK);
    }
    const Bytes& stream = encoder.finish();
    // 0xFF 0xD9 is the end-of-image marker. Only the flush writes it in this mode; destroying the
    // encoder does not add one.
    EXPECT_EQ(stream[stream.size() - 2] == 0xFF && stream.back() == 0xD9, endEachFrame);
    starts.push_back(stream.size());

    const Decoded expected = DecoderHost(settings.encode(input)).image();
    // One decoder reads all three frames in turn, so state left over from a frame would show in
    // the next.
    for (int frame = 0; frame < 3; ++frame) {
      MemoryStream next = {{stream.begin() + starts[frame], stream.begin() + starts[frame + 1]}};
      const Decoded decoded = decoder.defaultScanlines(next, 37, 21);
      EXPECT_EQ(decoded.result, JPG_OK);
      EXPECT_TRUE(decoded.planes == expected.planes) << frame;
    }
  }
}

}  // namespace
}  // namespace zev::test
