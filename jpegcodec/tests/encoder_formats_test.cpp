// Every input format against the model, read back by libjpeg.

#include <cstring>

#include "jpegcodec/tests/encoder_model.h"
#include "jpegcodec/tests/encoder_rig.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

// Encodes noise in each sample format and checks the coefficients libjpeg reads back against the
// model's, or the bytes against a plain encode of the same input. The later tests reach that file
// by other routes: rows in several calls, coefficients, changed settings, and runs of MCUs whose
// planes are bound first. A run goes on from the encoder's current MCU and leaves in its count
// what it could not code. Planes have to be bound with JpgEncSetWriteProp before JpgEncDataLayer
// may read them.
template <typename Body>
void forEachSampleFormat(int width, int height, const Body& body) {
  for (int format = 0; format < JPG_FMT_COUNT; ++format) {
    // Coefficients are not samples and have a test of their own below. The formats between RGB24
    // and NV12 are passed over.
    if (format == JPG_FMT_COEFFICIENTS || (format > JPG_FMT_RGB24 && format < JPG_FMT_NV12)) {
      continue;
    }
    const bool anySampling = format == JPG_FMT_RGBP || format == JPG_FMT_RGB24;
    const bool packed422 = format >= JPG_FMT_YUYV && format <= JPG_FMT_VYUY;
    // Planar RGB and RGB24 are tried with five subsamplings and the packed 4:2:2 formats with two.
    // For the rest the format alone settles the layout.
    for (int subsampling = 0; subsampling < (anySampling ? 5 : packed422 ? 2 : 1); ++subsampling) {
      SCOPED_TRACE(testing::Message()
                   << "format " << format << "/" << subsampling << ", " << width << "x" << height);
      body(Noise(format, width, height, subsampling));
    }
  }
}

// Compares coefficients, not pixels, so a difference of 1 in one block is enough to fail. The
// default rowsPerCall is more than any image here has, which makes it a single call.
void expectModel(const EncoderInput& input, int quality, int qualityClass, bool rounds,
                 int rowsPerCall = 65535) {
  Encoder encoder(input);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_QUALITY, quality), JPG_OK);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_QUALITY_MODE, rounds), JPG_OK);
  const PeerImage image = peerDecode(encoder.encode(input, rowsPerCall));
  ASSERT_TRUE(image.clean);
  EXPECT_EQ(std::pair(image.width, image.height), std::pair(input.width, input.height));
  // The model works from the input and from what the file itself says of its layout, and its
  // blocks come in MCU order.
  EXPECT_TRUE(image.blocksByMcu() == model::blocksOf(input, image, qualityClass, rounds));
}

TEST(Formats, GiveTheModelsCoefficients) {
  forEachSimdTarget([] {
    // 32x16 fills its MCUs exactly, even those of 16x16. The others leave the last column, the
    // last row or both partly empty, down to a single pixel.
    for (const auto& [width, height] : {std::pair{1, 1}, {32, 16}, {37, 35}, {24, 42}, {46, 3}}) {
      forEachSampleFormat(width, height, [](const EncoderInput& input) {
        expectModel(input, 100, 5, false);
        expectModel(input, 90, 2, true);
      });
    }
  });
}

// Each pair sits at an edge of a class: 39 is still class 0 and 40 is class 1, 93 is class 2 and
// 94 is class 3. Class 5 belongs to 100 itself, as 101 falls back to class 4.
TEST(Formats, QualityClassMarksEveryDc) {
  const Noise input(JPG_FMT_YUV420P, 20, 20);
  const std::pair<int, int> kClasses[] = {{-7, 0}, {39, 0}, {40, 1}, {89, 1},  {90, 2}, {93, 2},
                                          {94, 3}, {95, 3}, {96, 4}, {100, 5}, {101, 4}};
  for (const auto& [quality, qualityClass] : kClasses) {
    SCOPED_TRACE(quality);
    expectModel(input, quality, qualityClass, true);
  }
}

TEST(Formats, ManyCallsGiveTheBytesOfOne) {
  forEachSampleFormat(35, 53, [](const EncoderInput& input) {
    const Bytes whole = Encoder(input).encode(input);
    // One MCU row per call. With MCUs 16 rows high, the 53 rows arrive as 16, 16, 16 and 5.
    EXPECT_TRUE(sameBytes(Encoder(input).encode(input, 8 * input.v), whole));

    // Both 0 and -1 stand for an unknown height. The finished header must still hold the true one,
    // or the bytes would differ.
    for (const int unknown : {0, -1}) {
      JpgEncCreateParam param = input.createParam(nullptr, nullptr);
      param.height = unknown;
      EXPECT_TRUE(sameBytes(Encoder(param).encode(input, 16), whole));
    }
  });
}

TEST(Formats, PlanarRgbRowsAdvanceTogetherWhateverTheOtherPitches) {
  for (int subsampling = 0; subsampling <= JPG_SAMPLING_GRAY; ++subsampling) {
    SCOPED_TRACE(subsampling);
    Noise input(JPG_FMT_RGBP, 35, 53, subsampling);
    // Every plane is read with the first pitch.
    input.pitches[1] = input.pitches[2] = 0;
    expectModel(input, 90, 2, true, 16);
    EXPECT_TRUE(sameBytes(Encoder(input).encode(input, 16), Encoder(input).encode(input)));
  }
}

TEST(Formats, CoefficientsAreCodedAsTheyAreFromOneCall) {
  for (int subsampling = 0; subsampling <= JPG_SAMPLING_GRAY; ++subsampling) {
    const Noise input(JPG_FMT_COEFFICIENTS, 21, 19, subsampling);
    Encoder encoder(input);
    // A single row is announced, yet the call codes the whole image, since coefficients are taken
    // in one go.
    ASSERT_EQ(input.feed(encoder, 0, 1), JPG_OK);
    const std::vector<Block> blocks = blocksIn(encoder.finish());
    // With 4:2:0, 19 rows make two MCU rows and 21 columns make two MCUs of six blocks, so a row
    // holds 12 blocks.
    const size_t rows = ceilDiv(input.height, 8 * input.v), perRow = blocks.size() / rows;
    ASSERT_EQ(perRow, ceilDiv(input.width, 8 * input.h) * input.blocksPerMcu());
    for (size_t row = 0; row < rows; ++row) {
      // A block is 64 coefficients of 2 bytes, 128 in all. Rows are compared one by one because
      // each starts at the input's own pitch.
      EXPECT_EQ(std::memcmp(&blocks[row * perRow], &input.at(0, 0, row), 128 * perRow), 0);
    }
  }
}

TEST(Formats, SubsamplingChangesToWhatTheLayoutHolds) {
  const struct {
    int format, from, to, result;
  } kCases[] = {
      {JPG_FMT_RGB24, JPG_SAMPLING_GRAY, JPG_SAMPLING_420, JPG_OK},
      {JPG_FMT_RGB24, JPG_SAMPLING_444, JPG_SAMPLING_422, JPG_OK},
      {JPG_FMT_RGBP, JPG_SAMPLING_420, JPG_SAMPLING_GRAY, JPG_OK},
      {JPG_FMT_YUYV, JPG_SAMPLING_420, JPG_SAMPLING_422, JPG_OK},
      {JPG_FMT_YUV420P, 0, JPG_SAMPLING_444, JPG_ERR_UNSUPPORTED},
      {JPG_FMT_GRAY, 0, JPG_SAMPLING_420, JPG_ERR_UNSUPPORTED},
      {JPG_FMT_RGB565, 0, JPG_SAMPLING_444, JPG_ERR_UNSUPPORTED},
      {JPG_FMT_RGB24, 0, JPG_SAMPLING_OTHER, JPG_ERR_PARAM},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    // A refused change must leave the old layout, so the input then has the subsampling the
    // encoder began with.
    const Noise input(c.format, 35, 21, c.result == JPG_OK ? c.to : c.from);
    // One encoder is created with the final layout. The other starts at 9x9 and has to reach the
    // same state through its properties.
    Encoder direct(input), changed(Noise(c.format, 9, 9, c.from));
    for (Encoder* encoder : {&direct, &changed}) {
      // Attacher and index are switched on before the changes, so their records must be sized anew
      // for the new MCUs.
      ASSERT_EQ(encoder->set(JPG_ENC_PROP_ATTACHER, 1), JPG_OK);
      ASSERT_EQ(encoder->set(JPG_ENC_PROP_INDEX_INTERVAL, 1), JPG_OK);
    }
    EXPECT_EQ(changed.setValue(JPG_ENC_PROP_SIZE, JpgSizeValue{35, 21}), JPG_OK);
    EXPECT_EQ(changed.setValue(JPG_ENC_PROP_SUBSAMPLING, c.to), c.result);
    EXPECT_EQ(changed->index->recordSize, direct->index->recordSize);
    EXPECT_TRUE(sameBytes(changed.encode(input), direct.encode(input)));
  }
}

/// The JPG_LAYER_ value of runs of the input's format.
int runLayerOf(const EncoderInput& input) {
  return input.format == JPG_FMT_COEFFICIENTS ? JPG_LAYER_COEFFICIENTS
         : input.isRgb()                      ? JPG_LAYER_RGB
                                              : JPG_LAYER_YCBCR;
}

TEST(Formats, RunsOfMcusGiveTheBytesOfRows) {
  for (const int format : {JPG_FMT_GRAY, JPG_FMT_YUV420P, JPG_FMT_YUV444P, JPG_FMT_NV21,
                           JPG_FMT_YUYV, JPG_FMT_YU_YV, JPG_FMT_RGB565, JPG_FMT_COEFFICIENTS}) {
    SCOPED_TRACE(format);
    const Noise input(format, 37, 35);
    Encoder encoder(input);
    ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
    const bool coefficients = format == JPG_FMT_COEFFICIENTS;
    const int mode = runLayerOf(input);
    // Two whole rows, then the last row in two pieces, of which the second asks for too much.
    for (const int count :
         {2 * encoder->mcusPerRow, (encoder->mcuRows - 3) * encoder->mcusPerRow, 1, 99}) {
      // The planes are bound again for each run, starting at the MCU where the encoder stands now.
      const int column = encoder->mcuColumn, row = encoder->mcuRow;
      auto planes = input.planes;
      auto pitches = input.pitches;
      if (coefficients) {
        planes[0] = &input.at(0, 128 * input.blocksPerMcu() * column, row);
        // The input's pitch is in bytes, while a run of coefficients counts in values of 2 bytes.
        pitches[0] /= 2;
      } else {
        planes[0] = &input.at(0, 8 * input.h * column, 8 * input.v * row);
        // Planes after the first hold 8x8 samples per MCU, whatever the subsampling of luma.
        for (int i = 1; i < 3 && planes[i]; ++i) planes[i] = &input.at(i, 8 * column, 8 * row);
      }
      JpgPlaneBuffers buffers = {planes.data(), pitches.data()};
      JpgWriteProp run = {mode, count, 0, 0, &buffers};
      ASSERT_EQ(JpgEncSetWriteProp(encoder, &run), JPG_OK);
      ASSERT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK);
      // The last run asks for 99 with mcusPerRow - 1 left, and keeps the rest in its count. With
      // three MCUs per row it codes two and leaves 97 = 100 - 3.
      EXPECT_EQ(run.count, count == 99 ? 100 - encoder->mcusPerRow : 0);
    }
    // The image is complete, so one more MCU is an error, not an empty run.
    JpgWriteProp beyond = {mode, 1, 0, 0, nullptr};
    EXPECT_EQ(JpgEncDataLayer(encoder, &beyond), JPG_ERR_PARAM);
    EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
  }
}

/// The input's planes for one MCU row, which a host fills with each MCU row of the image in turn.
struct Strip : EncoderInput {
  explicit Strip(const EncoderInput& image)
      : EncoderInput(image.format, image.width, 8 * image.v, image.parameter) {}

  void fill(const EncoderInput& image, int mcuRow) {
    for (size_t i = 0; i < memory.size(); ++i) {
      if (memory[i].empty()) continue;
      // Rounded up, because the last row in memory may be shorter than the pitch.
      const size_t rows = ceilDiv(static_cast<int>(memory[i].size()), pitches[i]);
      const size_t first = mcuRow * rows * pitches[i];
      // The image's last MCU row can be short: of 35 rows, 3 remain for a strip of 16. The rest of
      // the strip keeps the previous MCU row's samples, which must not reach the file.
      const size_t count = std::min(memory[i].size(), image.memory[i].size() - first);
      std::memcpy(memory[i].data(), image.memory[i].data() + first, count);
    }
  }
};

TEST(Formats, AStripBoundOnceServesEveryRun) {
  for (const int format : {JPG_FMT_GRAY, JPG_FMT_YUV420P, JPG_FMT_YUV440P, JPG_FMT_NV21,
                           JPG_FMT_YUYV, JPG_FMT_YU_YV, JPG_FMT_RGB565, JPG_FMT_COEFFICIENTS}) {
    SCOPED_TRACE(format);
    const Noise input(format, 37, 35);
    Strip strip(input);
    Encoder encoder(input);
    ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
    const bool coefficients = format == JPG_FMT_COEFFICIENTS;
    auto pitches = strip.pitches;
    if (coefficients) pitches[0] /= 2;
    JpgPlaneBuffers buffers = {strip.planes.data(), pitches.data()};
    // A count of 0 codes nothing yet. The planes are bound here once, and each later run has to
    // read the strip from its top again.
    JpgWriteProp run = {runLayerOf(input), 0, 0, 0, &buffers};
    ASSERT_EQ(JpgEncSetWriteProp(encoder, &run), JPG_OK);
    const int rows = encoder->mcuRows;
    for (int row = 0; row < rows; ++row) {
      strip.fill(input, row);
      // Each run counts down to 0, so the count is set anew.
      run.count = encoder->mcusPerRow;
      ASSERT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK) << "MCU row " << row;
      EXPECT_EQ(run.count, 0);
    }
    // The trailer is written here already, and finish() must not add another.
    EXPECT_EQ(JpgEncoderFlushBuf(encoder), JPG_OK);
    EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
  }
}

// Rows refused in the middle of an MCU row bind nothing, so the host's runs go on from its planes.
TEST(Formats, RowsThatAreRefusedLeaveTheRunsTheirPlanes) {
  const Noise input(JPG_FMT_YUV420P, 32, 32);
  Encoder encoder(input);
  ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
  JpgPlaneBuffers buffers = {input.planes.data(), input.pitches.data()};
  JpgWriteProp run = {JPG_LAYER_YCBCR, 1, 0, 0, &buffers};
  ASSERT_EQ(JpgEncSetWriteProp(encoder, &run), JPG_OK);
  // One of the row's two MCUs, which leaves the encoder in the middle of the row.
  ASSERT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK);
  EXPECT_EQ(input.feed(encoder, 0, 16), JPG_ERR_UNSUPPORTED);
  run.count = 1;
  EXPECT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK);
}

/// Copies the rows of a one-plane image from `first` on into memory that ends where they end.
struct GuardedRows {
  GuardedRows(const EncoderInput& input, int first, int count)
      : memory(input.pitches[0] * count), plane(memory.data()) {
    fill(input, first);
  }

  // Refills the same memory, so planes bound earlier stay valid.
  void fill(const EncoderInput& input, int first) {
    std::memcpy(plane, input.planes[0] + first * input.pitches[0], memory.size());
  }

  GuardedBytes memory;
  uint8_t* plane;
  // The result points at the member plane, so it is good for as long as this object is.
  JpgPlaneBuffers buffers(const EncoderInput& input) { return {&plane, input.pitches.data()}; }
};

TEST(Formats, RunsReadOnlyThePlanesBoundForThem) {
  for (const int format : {JPG_FMT_GRAY, JPG_FMT_YUYV, JPG_FMT_RGB565}) {
    SCOPED_TRACE(format);
    const Noise input(format, 32, 64);
    Encoder encoder(input);
    const int mode = input.isRgb() ? JPG_LAYER_RGB : JPG_LAYER_YCBCR;
    const int mcuRow = 8 * input.v, perRow = encoder->mcusPerRow;
    // Its memory ends with the first MCU row. Reading on from there, as if the planes were still
    // bound, would fault.
    GuardedRows first(input, 0, mcuRow);
    int32_t start = 0;
    const auto rows = static_cast<uint32_t>(mcuRow);
    ASSERT_EQ(JpgEncoderScanlines(encoder, &first.plane, input.pitches.data(), &start, &rows),
              JPG_OK);

    // The rows' planes are not those of a run, nor of more rows, nor are those of refused rows.
    JpgWriteProp unbound = {mode, 2 * perRow, 0, 0, nullptr};
    EXPECT_EQ(JpgEncDataLayer(encoder, &unbound), JPG_ERR_UNSUPPORTED);
    EXPECT_EQ(JpgEncImage(encoder, input.width, mcuRow), JPG_ERR_UNSUPPORTED);
    // Three rows are neither a whole MCU row nor the end of the image. The refused call must not
    // bind its plane for the JpgEncImage that follows.
    const uint32_t wrongRows = 3;
    EXPECT_EQ(JpgEncoderScanlines(encoder, &first.plane, input.pitches.data(), &start, &wrongRows),
              JPG_ERR_PARAM);
    EXPECT_EQ(JpgEncImage(encoder, input.width, mcuRow), JPG_ERR_UNSUPPORTED);
    // None of the refused calls coded anything or moved the position.
    EXPECT_EQ(encoder->mcuRow, 1);
    // A run's planes serve the runs after it, refilled by the host, but none of another kind.
    GuardedRows strip(input, mcuRow, mcuRow);
    JpgPlaneBuffers buffers = strip.buffers(input);
    JpgWriteProp run = {mode, 0, 0, 0, &buffers};
    ASSERT_EQ(JpgEncSetWriteProp(encoder, &run), JPG_OK);
    // An empty run right after binding must neither read nor use up the planes.
    ASSERT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK);
    run.count = perRow;
    ASSERT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK);
    strip.fill(input, 2 * mcuRow);
    run.count = perRow;
    ASSERT_EQ(JpgEncDataLayer(encoder, &run), JPG_OK);
    JpgWriteProp coefficients = {JPG_LAYER_COEFFICIENTS, 1, 0, 0, &buffers};
    // Refused although the run carries buffers of its own: the planes bound are those of samples.
    EXPECT_EQ(JpgEncDataLayer(encoder, &coefficients), JPG_ERR_UNSUPPORTED);
    // One MCU row came as rows and two as runs. The remainder is fed as rows again, so both ways
    // mix in one file.
    EXPECT_EQ(encoder->mcuRow, 3);

    ASSERT_EQ(input.feed(encoder, 3 * mcuRow, input.height - 3 * mcuRow), JPG_OK);
    EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
  }
}

TEST(Formats, RunsNeedPlanesOfTheirKind) {
  const Noise input(JPG_FMT_UYVY, 16, 16);
  Encoder encoder(input);
  JpgPlaneBuffers buffers = {input.planes.data(), input.pitches.data()};
  for (const int mode : {-1, 0, 1, 2, 3, 4}) {
    JpgWriteProp run = {mode, 1, 0, 0, &buffers};
    // The buffers inside a run do not count until JpgEncSetWriteProp has bound them, so each mode
    // is refused, known or not.
    EXPECT_EQ(JpgEncDataLayer(encoder, &run), JPG_ERR_UNSUPPORTED) << mode;
  }
  // Binding fails as well: UYVY is taken neither as YCbCr nor as RGB runs, while YUYV is accepted
  // as YCbCr above.
  for (const int mode : {JPG_LAYER_YCBCR, JPG_LAYER_RGB}) {
    const JpgWriteProp run = {mode, 1, 0, 0, &buffers};
    EXPECT_EQ(JpgEncSetWriteProp(encoder, &run), JPG_ERR_UNSUPPORTED);
  }
}

}  // namespace
}  // namespace zev::test
