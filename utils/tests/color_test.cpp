/*
 * Checks the colour conversions against plain per-pixel formulas, through the free functions, the
 * ColorConvert object and its worker jobs. A Frames value holds one picture as YUV and as RGB; a
 * test copies it, converts the copy, and compares its planes with what afterToRgb or afterToYuv
 * works out from the untouched original. Conversions that take a dictionary get one built from
 * scramble, whose results are unlike the real formulas, so a table that is ignored shows up.
 */
#include "zev/color.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "testing/build_kind.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

using namespace zev_utils;
using Triple = std::array<uint8_t, 3>;

constexpr size_t kDictionaryBytes = 3 << 24;

// The sums are clamped and then truncated, not rounded: y = 255, u = 128, v = 255 gives a green of
// 255 - 127 * 0.7169 = 163.95, stored as 163. Each fma rounds once, so splitting one into a
// multiplication and an addition can carry a result across a whole number and change the byte.
Triple expectedRgb(int y, int u, int v) {
  const auto limit = [](double value) {
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
  };
  return {limit(std::fma(v - 128, 1.4075, y)),
          limit(std::fma(128 - v, 0.7169, std::fma(128 - u, 0.3455, y))),
          limit(std::fma(u - 128, 1.779, y))};
}

// The offsets 16 * 256 and 128 * 256 go in before the division and keep every dividend positive,
// so that truncation always rounds down. Pure red gives (66 * 255 + 128 + 4096) / 256 = 82.
Triple expectedYuv(int r, int g, int b) {
  return {uint8_t((66 * r + 129 * g + 25 * b + 128 + 16 * 256) / 256),
          uint8_t((-38 * r - 74 * g + 112 * b + 128 + 128 * 256) / 256),
          uint8_t((112 * r - 94 * g - 18 * b + 128 + 128 * 256) / 256)};
}

/// One frame in both forms, each at first noise, with every plane in a buffer of its own.
struct Frames {
  int width, height, format;
  Bytes luma = randomBytes(width * height, 1);
  Bytes chroma = randomBytes(height / 2 * width, 2);
  Bytes rgb = randomBytes(3 * width * height, 3);

  /// Declares half of each row as padding, which must make no difference.
  _tag_utils_IMAGEINFO describe(int as, uint8_t* first, uint8_t* second) const {
    return {uint32_t(as), width / 2, height, {first, second}, {width}, 0, 0, 0, 0};
  }
  _tag_utils_IMAGEINFO yuvImage() { return describe(format, luma.data(), chroma.data()); }
  _tag_utils_IMAGEINFO rgbImage() { return describe(IMG_FMT_RGB24, rgb.data(), nullptr); }

  // A chroma row is width bytes of pairs, one pair for two columns and two rows. IMG_FMT_NV21 has
  // V first, and any other format value is read as U first. With NV21 and width 6, the U of pixel
  // (3, 1) is byte 0 + 2 + 1 = 3.
  uint8_t& u(int x, int y) { return chroma[y / 2 * width + x / 2 * 2 + (format == IMG_FMT_NV21)]; }
  uint8_t& v(int x, int y) { return chroma[y / 2 * width + x / 2 * 2 + (format != IMG_FMT_NV21)]; }

  Frames afterToRgb(Triple convert(int, int, int) = expectedRgb) const {
    Frames f = *this;
    for (int i = 0; i < width * height; ++i) {
      const int x = i % width, y = i / width;
      // An odd last column or row has no pair of its own and borrows its neighbour's: at width 99,
      // column 98 reads the chroma of column 97. With a width or height of 1 the limit is -1,
      // there is no chroma to read, and the neutral 128 is used.
      const int nearX = std::min(x, width / 2 * 2 - 1), nearY = std::min(y, height / 2 * 2 - 1);
      const Triple pixel = nearX < 0 || nearY < 0
                               ? convert(luma[i], 128, 128)
                               : convert(luma[i], f.u(nearX, nearY), f.v(nearX, nearY));
      std::copy(pixel.begin(), pixel.end(), &f.rgb[3 * i]);
    }
    return f;
  }

  Frames afterToYuv(Triple convert(int, int, int) = expectedYuv) const {
    Frames f = *this;
    for (int i = 0; i < width * height; ++i) {
      const int x = i % width, y = i / width;
      const Triple pixel = convert(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
      f.luma[i] = pixel[0];
      // Chroma comes from the top-left pixel of each whole 2x2 block, without averaging. An odd
      // last column or row gives luma only.
      if (x % 2 || y % 2 || x + 1 == width || y + 1 == height) continue;
      f.u(x, y) = pixel[1];
      f.v(x, y) = pixel[2];
    }
    return f;
  }

  int toRgb(const uint8_t* table) {
    return YUV2RGBWithDictionary(luma.data(), chroma.data(), width, height, rgb.data(), format,
                                 table);
  }
  int toYuv(const uint8_t* table) {
    return RGB2NV21WithDictionary(rgb.data(), width, height, luma.data(), chroma.data(), format,
                                  table);
  }
  int toRgb() {
    return YUV2RGB_slow(luma.data(), chroma.data(), width, height, rgb.data(), format);
  }
  int toYuv() {
    return RGB2NV21_slow(rgb.data(), width, height, luma.data(), chroma.data(), format);
  }

  // All three buffers are compared, the source of the conversion included, so code that writes to
  // its input fails here too.
  void expect(const Frames& expected) const {
    SCOPED_TRACE(testing::Message() << width << "x" << height << ", format " << format);
    EXPECT_TRUE(sameBytes(luma, expected.luma));
    EXPECT_TRUE(sameBytes(chroma, expected.chroma));
    EXPECT_TRUE(sameBytes(rgb, expected.rgb));
  }
};

/// A conversion in which every output depends on every input, and its dictionary.
Triple scramble(int a, int b, int c) {
  return {uint8_t(a + 3 * b + 5 * c), uint8_t(7 * a + b + 9 * c), uint8_t(11 * a + 13 * b + c)};
}

/// The entries of a dictionary whose first index is `a`.
Bytes entriesOf(Triple convert(int, int, int), int a) {
  Bytes entries(3 << 16);
  // The high byte of i is the second index and the low byte the third, so input (a, b, c) sits at
  // byte 3 * (65536 * a + 256 * b + c) of a whole dictionary. The temporary returned by convert
  // lives until the end of the statement, long enough for the copy.
  for (int i = 0; i < 1 << 16; ++i)
    std::copy_n(convert(a, i >> 8, i & 255).data(), 3, &entries[3 * i]);
  return entries;
}

Bytes scrambleDictionary() {
  Bytes dictionary;
  dictionary.reserve(kDictionaryBytes);
  for (int a = 0; a < 256; ++a) {
    const Bytes entries = entriesOf(scramble, a);
    dictionary.insert(dictionary.end(), entries.begin(), entries.end());
  }
  return dictionary;
}

// A step of 51 visits 0, 51, 102, 153, 204 and 255, both ends included.
constexpr int kSweepStep = kSlowBuild ? 51 : 1;

TEST(Color, GivesTheKnownValues) {
  Frames frames{
      6, 2, IMG_FMT_NV21, {255, 255, 0, 0, 16, 128, 0, 0, 0, 0, 0, 0}, {255, 128, 0, 0, 128, 128}};
  frames.toRgb();
  // Pixels 1 to 5 are compared. Pixel 2 has y = u = v = 0: red and blue fall below 0 and are
  // clamped, and green is 128 * (0.3455 + 0.7169) = 135.99, stored as 135.
  EXPECT_EQ(Bytes(&frames.rgb[3], &frames.rgb[18]),
            (Bytes{255, 163, 255, 0, 135, 0, 0, 135, 0, 16, 16, 16, 128, 128, 128}));

  Frames red{2, 2, IMG_FMT_NV12};
  red.rgb = {255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0};
  red.toYuv();
  EXPECT_EQ(red.luma, (Bytes{82, 16, 235, 16}));
  EXPECT_EQ(red.chroma, (Bytes{90, 240}));
}

TEST(Color, ConvertsEveryYuvValue) {
  Frames frames{512, 512, IMG_FMT_NV21};
  // U goes by block row and V by block column, so the 256 x 256 blocks hold every chroma pair
  // once.
  for (int i = 0; i < 1 << 16; ++i) {
    frames.u(i % 256 * 2, i / 256 * 2) = i / 256;
    frames.v(i % 256 * 2, i / 256 * 2) = i % 256;
  }
  for (int y = 0; y < 256 && !HasFailure(); y += 4 * kSweepStep) {
    // The four pixels of a block get y, y + 1, y + 2 and y + 3, so with a sweep step of 1 all
    // 16777216 inputs fit in 64 frames.
    for (int i = 0; i < 512 * 512; ++i) frames.luma[i] = y + i % 2 + i / 512 % 2 * 2;
    const Frames expected = frames.afterToRgb();
    forEachSimdTarget([&] {
      Frames actual = frames;
      actual.toRgb();
      actual.expect(expected);
    });
  }
}

TEST(Color, ConvertsEveryRgbValue) {
  Frames frames{512, 512, IMG_FMT_NV21};
  for (int r = 0; r < 256 && !HasFailure(); r += kSweepStep) {
    // Each 2x2 block is one colour: green is the block row, and blue is the block column, because
    // i / 2 is cut to its low 8 bits on assignment.
    for (int i = 0; i < 512 * 512; ++i) {
      frames.rgb[3 * i] = r;
      frames.rgb[3 * i + 1] = i / 1024;
      frames.rgb[3 * i + 2] = i / 2;
    }
    const Frames expected = frames.afterToYuv();
    forEachSimdTarget([&] {
      Frames actual = frames;
      actual.toYuv();
      actual.expect(expected);
    });
  }
}

TEST(Color, FillsEveryDictionaryEntry) {
  forEachSimdTarget([] {
    ColorConvert converter;
    EXPECT_EQ(converter.getYUVToRGBDictionary(), 0);
    EXPECT_EQ(converter.getRGBToYuvDictionary(), 0);
    for (int a = 0; a < 256 && !HasFailure(); a += kSweepStep) {
      const size_t size = 3 << 16, at = a * size;
      EXPECT_TRUE(sameBytes({converter.yuvToRgbDictionary + at, size}, entriesOf(expectedRgb, a)));
      EXPECT_TRUE(sameBytes({converter.rgbToYuvDictionary + at, size}, entriesOf(expectedYuv, a)));
    }
  });
}

TEST(Color, ConvertsAnySizeWithOrWithoutADictionary) {
  const Bytes dictionary = scrambleDictionary();
  const Frames cases[] = {{0, 4, 1}, {1, 1, 1},  {1, 6, 2},  {70, 1, 1}, {2, 2, 0},
                          {3, 3, 1}, {32, 2, 2}, {70, 6, 1}, {99, 5, 2}};
  for (const Frames& frames : cases) {
    Frames a = frames, b = frames, c = frames, d = frames;
    // Bitwise or runs all four conversions whatever the others return, and a single nonzero result
    // fails the check.
    EXPECT_EQ(a.toRgb() | b.toYuv() | c.toRgb(dictionary.data()) | d.toYuv(dictionary.data()), 0);
    a.expect(frames.afterToRgb());
    b.expect(frames.afterToYuv());
    c.expect(frames.afterToRgb(scramble));
    d.expect(frames.afterToYuv(scramble));
  }
}

TEST(ColorConvert, ConvertsWholeRowsOfTheSourcesPitch) {
  ColorConvert converter;
  for (const Frames& frames : {Frames{80, 38, 1}, Frames{643, 19, 2}, Frames{2, 2, 1}}) {
    Frames a = frames, b = frames;
    _tag_utils_IMAGEINFO rgb = a.rgbImage(), yuv = b.yuvImage();
    // The targets claim a pitch of 1, which would garble the output if it were used in place of
    // the source's.
    rgb.pitch[0] = yuv.pitch[0] = 1;
    EXPECT_EQ(converter.NV21ToRGB(a.yuvImage(), rgb), 0);
    EXPECT_EQ(converter.RGBToNV21(b.rgbImage(), yuv), 0);
    a.expect(frames.afterToRgb());
    b.expect(frames.afterToYuv());
  }
}

TEST(ColorConvert, KeepsSmallFramesOnTheCallersThread) {
  for (const int pitch : {640, 642}) {
    Frames frames{pitch, 2, IMG_FMT_NV21};
    _tag_utils_IMAGEINFO rgb = frames.rgbImage();
    ColorConvert converter;
    const Fault noDictionary(Resource::kMemory);
    converter.NV21ToRGB(frames.yuvImage(), rgb);
    EXPECT_EQ(converter.parallel.pool != nullptr, pitch > 640);
    EXPECT_EQ(converter.yuvToRgbDictionary, nullptr);
  }
}

TEST(ColorConvert, FillsItsDictionaryWithoutWorkers) {
  const Fault fault(Resource::kThread, 0, Fault::kFromThenOn);
  ColorConvert converter;
  converter.getRGBToYuvDictionary();
  // The last entry is for (255, 255, 255): luma is (220 * 255 + 128 + 4096) / 256 = 235, and the
  // chroma weights cancel to leave 128.
  const uint8_t* white = converter.rgbToYuvDictionary + kDictionaryBytes - 3;
  EXPECT_EQ(Bytes(white, white + 3), (Bytes{235, 128, 128}));
}

TEST(ColorConvert, OneShotCallsWorkWhateverFails) {
  const Frames frames{36, 20, IMG_FMT_NV12};
  for (const Resource resource : {Resource::kMemory, Resource::kThread}) {
    const Fault fault(resource, 1, Fault::kFromThenOn);
    Frames a = frames, b = frames;
    EXPECT_EQ(YUVToRGB(a.luma.data(), a.chroma.data(), 36, 20, a.rgb.data(), a.format), 0);
    EXPECT_EQ(RGBToNV21(b.rgb.data(), 36, 20, b.luma.data(), b.chroma.data(), b.format), 0);
    a.expect(frames.afterToRgb());
    b.expect(frames.afterToYuv());
  }
}

TEST(ColorConvert, RemapsWithTheOldChromaAndKeepsTheBottomRightPixels) {
  const Bytes dictionary = scrambleDictionary();
  ColorConvert converter;
  for (Frames frames : {Frames{8, 36, 1}, Frames{5, 3, 2}}) {
    Frames expected = frames;
    for (int y = 0; y < frames.height / 2 * 2; ++y) {
      for (int x = 0; x < frames.width / 2 * 2; ++x) {
        uint8_t& luma = expected.luma[y * frames.width + x];
        // Chroma is read from frames, which is still unchanged, so all four pixels of a block see
        // the old pair. Each of them overwrites the pair in expected, and the last one visited,
        // the bottom right, remains.
        const Triple pixel = scramble(luma, frames.u(x, y), frames.v(x, y));
        std::tie(luma, expected.u(x, y), expected.v(x, y)) = std::tuple_cat(pixel);
      }
    }
    _tag_utils_IMAGEINFO image = frames.yuvImage();
    EXPECT_EQ(converter.YUVoYUVByDictionary(image, nullptr), 1);
    EXPECT_EQ(converter.YUVoYUVByDictionary(image, dictionary.data()), 0);
    frames.expect(expected);
  }
}

TEST(ColorConvert, JobsSkipWhatIsMissingAndLogAnUnknownTask) {
  ColorConvert converter;
  CZEVParallelParam worker{0, 1};
  const LogCapture log;
  for (const int task : {0, 1, 2, 3, 4, 5}) {
    _inputParam job{task, &converter, nullptr}, orphan{task, nullptr, nullptr};
    EXPECT_EQ(multithreadEngineColorUtils(&worker, &job), nullptr);
    EXPECT_EQ(multithreadEngineColorUtils(&worker, &orphan), nullptr);
  }
  // The twelve calls may leave one line only, so tasks 0 to 4 have to be skipped in silence.
  EXPECT_EQ(log.lines(),
            Lines{"6 multithreadEngineColorUtils 399 unknow type =5 utils/src/color_utils.cpp"});

  _inputParam remap{_inputParam::kRemap, &converter, nullptr};
  EXPECT_EQ(converter.NV21ToRGBFast(1, 0), 1);
  EXPECT_EQ(converter.RGBToNV21Fast(1, 0), 1);
  EXPECT_EQ(converter.YUVoYUVByDictionaryFast(1, 0, &remap), 1);
  Frames frames{4, 4, IMG_FMT_NV21};
  const Frames before = frames;
  _tag_utils_IMAGEINFO image = frames.yuvImage();
  converter.source = converter.target = &image;
  EXPECT_EQ(converter.YUVoYUVByDictionaryFast(1, 0, &remap), 1);
  EXPECT_EQ(converter.YUVoYUVByDictionaryFast(1, 0, nullptr), 1);
  frames.expect(before);
}

}  // namespace
}  // namespace zev::test
