// Sound files of every kind, by every route.

#include <cstdio>
#include <random>

#include "jpegcodec/tests/decoder_files.h"
#include "testing/build_kind.h"

namespace zev::test {
namespace {

// `mode` is what the decoder must report for a colour file of this kind.
struct Kind {
  const char* name;
  PeerOptions options;
  int mode = JPG_DEC_MODE_BASELINE;
};

const Kind kKinds[] = {
    {"Baseline", {}},
    {"OptimisedAtFullQuality", {.quality = 100, .optimised = true}},
    {"SixteenBitQuantisers", {.quality = 8}},
    {"Restarts", {.restartInterval = 3}},
    {"ScanPerComponent", {.scans = {{{0}}, {{1}}, {{2}}}}, JPG_DEC_MODE_MULTISCAN},
    {"ScanOfYAndCr", {.restartInterval = 2, .scans = {{{0, 2}}, {{1}}}}, JPG_DEC_MODE_MULTISCAN},
    {"Progressive", {.quality = 97, .progressive = true}, JPG_DEC_MODE_PROGRESSIVE},
    {"ProgressiveRestarts", {.restartInterval = 5, .progressive = true}, JPG_DEC_MODE_PROGRESSIVE},
};

class DecoderImage : public testing::TestWithParam<Kind> {
 protected:
  // The width is also the seed, so files of different widths hold different pictures.
  Bytes fileOf(int width, int height, int h = 2, int v = 2) const {
    PeerOptions options = GetParam().options;
    options.width = width;
    options.height = height;
    options.h = h;
    options.v = v;
    // The scans of a kind may name components 1 and 2, which a grey file does not have. Without
    // them a kind with several scans becomes an ordinary file, so its mode is not checked for
    // grey.
    if (h == 0) {
      options.components = 1;
      options.scans.clear();
    }
    return makeFile(options, width);
  }
};

INSTANTIATE_TEST_SUITE_P(, DecoderImage, testing::ValuesIn(kKinds),
                         [](const auto& kind) { return kind.param.name; });

TEST_P(DecoderImage, GivesLibjpegsCoefficientsAndTheFormulasSamples) {
  // Sampling factors of 0 stand for grey.
  for (const auto& [h, v] : {std::pair{0, 0}, {2, 2}, {2, 1}, {1, 2}, {1, 1}, {4, 1}}) {
    // Of these sizes only 32 x 16 fills its 4:2:0 MCUs; the others end inside one.
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 33}, {32, 16}, {97, 3}, {83, 59}}) {
      SCOPED_TRACE(testing::Message() << h << "x" << v << ", " << width << "x" << height);
      const Bytes file = fileOf(width, height, h, v);
      DecoderHost host(file);
      ASSERT_EQ(host.created, JPG_OK);
      if (h > 0) {
        EXPECT_EQ(host.get<int32_t>(JPG_DEC_PROP_MODE), GetParam().mode);
      }
      ASSERT_TRUE(
          sameBytes(host.readAll(JPG_LAYER_COEFFICIENTS).planes[0], modelCoefficients(file)));
      // The scales are 1, 2, 4 and 8. Each gets a new decoder, because image() goes on from the
      // row where the last call stopped.
      for (int shift = 0; shift < 4; ++shift) {
        DecoderHost fresh(file);
        fresh.set(JPG_DEC_PROP_SCALE, 1 << shift);
        ASSERT_TRUE(sameOutput(fresh.image(), modelSamples(file, shift))) << "shift " << shift;
      }
    }
  }
}

// The samples come from another transform than libjpeg's, so they may differ from its samples by
// 1, but no more.
TEST_P(DecoderImage, StaysWithinOneOfLibjpegsAccurateTransform) {
  const Bytes file = fileOf(128, 96);
  const Decoded ours = DecoderHost(file).image();
  const PeerImage peer = peerDecode(file);
  for (int plane = 0; plane < 3; ++plane) {
    const Bytes& expected = peer.components[plane].samples;
    ASSERT_EQ(ours.planes[plane].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(ours.planes[plane][i], expected[i], 1);
  }
}

TEST_P(DecoderImage, IsTheSameRowByRowAndThroughStdio) {
  const Bytes file = fileOf(200, 104);
  const Decoded expected = modelSamples(file);
  JpgDecCreateParam param{};
  std::FILE* const stdioFile = std::tmpfile();
  std::fwrite(file.data(), 1, file.size(), stdioFile);
  std::rewind(stdioFile);
  // No hook is set here, so the decoder has to read the FILE by itself.
  param.stream = stdioFile;
  DecoderHost host({}, param);
  Decoded rows;
  // A strip is one row of 4:2:0 MCUs. As 104 = 6 * 16 + 8, the seventh call asks for 16 lines and
  // must report 8.
  for (int top = 0; top < 104; top += 16) {
    Decoded strip = host.planesFor(200, std::min(16, 104 - top));
    int64_t lines = 16;
    ASSERT_EQ(host.scanlinesInto(strip, lines), JPG_OK);
    ASSERT_EQ(lines, std::min(16, 104 - top));
    for (int i = 0; i < 3; ++i) rows.planes[i] = joined({rows.planes[i], strip.planes[i]});
  }
  EXPECT_TRUE(sameOutput(rows, expected));
  // The rows have used up the file, so this read has to go back to the first MCU through stdio.
  EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), expected));
  std::fclose(stdioFile);
}

TEST_P(DecoderImage, DoesNotDependOnTheBufferSize) {
  const Bytes file = fileOf(80, 48);
  const Decoded expected = modelSamples(file);
  const int size = static_cast<int>(file.size());
  // The sizes crowd around 128 and around the length of the file, so that the ends of the buffer
  // fall at many different places in the data.
  for (const int bufferSize : {1, 2, 3, 7, 64, 127, 128, 129, 131, 500, size - 129, size - 128,
                               size - 127, size - 126, size - 2, size - 1, size, size + 1}) {
    DecoderHost host(file, decoderParam(2, bufferSize));
    EXPECT_TRUE(sameOutput(host.image(), expected)) << bufferSize;
    EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), expected)) << bufferSize;
  }
}

/// One MCU of a 4:2:0 image.
Decoded mcuOf(const Decoded& image, int column, int row, int scaleShift) {
  Decoded mcu;
  for (int i = 0; i < 3; ++i) {
    // Luma has 16 samples a side and chroma 8 at full scale; at shift 3 that leaves 2 and 1.
    const int side = (i == 0 ? 16 : 8) >> scaleShift, pitch = image.pitches[i];
    // The last row and column are cut as the image is: with 75 lines, row 4 of luma ends at
    // min(80, 75) = 75 and so has 11 lines.
    const int bottom = std::min<int>((row + 1) * side, image.planes[i].size() / pitch);
    for (int y = row * side; y < bottom; ++y) {
      const int start = y * pitch + column * side;
      const int count = std::min(side, pitch - column * side);
      mcu.planes[i] = joined({mcu.planes[i], slice(image.planes[i], start, start + count)});
    }
  }
  return mcu;
}

TEST_P(DecoderImage, GivesEachMcuAlikeAfterAnySeeksScalesAndCancels) {
  const Bytes file = fileOf(100, 75);
  const Decoded expected[] = {modelSamples(file, 0), modelSamples(file, 1), modelSamples(file, 2),
                              modelSamples(file, 3)};
  for (const int interval : {0, 1, 3}) {
    DecoderHost host(file, decoderParam(interval, 300));
    // This hook cancels whatever reports to it, so the scanlines below may stop part of the way.
    // Their result is ignored, since only the next read counts: it must not depend on where they
    // stopped.
    host.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {[](int32_t, void*) { return 1; }, nullptr});
    // A fixed seed repeats the same steps in each run, so the step in a failure message can be
    // reached again.
    std::mt19937 random(interval);
    for (int step = 0; step < (kSlowBuild ? 60 : 300); ++step) {
      // 100 x 75 pixels make 7 x 5 MCUs, so each position lies in the image.
      const int shift = random() % 4, column = random() % 7, row = random() % 5;
      host.set(JPG_DEC_PROP_SCALE, 1 << shift);
      if (random() % 4 == 0) host.scanlines(32);
      ASSERT_TRUE(sameOutput(host.read(JPG_LAYER_YCBCR, column, row, 1),
                             mcuOf(expected[shift], column, row, shift)))
          << "interval " << interval << ", step " << step;
    }
  }
}

}  // namespace
}  // namespace zev::test
