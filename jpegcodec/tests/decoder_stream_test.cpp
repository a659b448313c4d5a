// Unusual, malformed and damaged streams.

#include <algorithm>
#include <regex>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/tests/decoder_files.h"
#include "testing/build_kind.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::test {
namespace {

using namespace jpeg;

Bytes lineCount(uint8_t height) { return {0xFF, kDnl, 0, 4, 0, height}; }

/// A DHT segment for AC table 3 with these counts from length 1 on.
Bytes huffmanSegment(Bytes counts) {
  counts.resize(16);
  int symbols = 0;
  for (const int count : counts) symbols += count;
  const int length = 19 + symbols;
  return joined(
      {{0xFF, kDht, uint8_t(length >> 8), uint8_t(length), 0x13}, counts, Bytes(symbols)});
}

TEST(DecoderHeaders, AreAcceptedOrRefusedWithTheRightCode) {
  const Bytes file = makeFile({.width = 24, .height = 20});
  const size_t dqt = markerAt(file, kDqt), sof = markerAt(file, kSof0), dht = markerAt(file, kDht),
               sos = markerAt(file, kSos);
  const Bytes progressive = makeFile({.width = 24, .height = 20, .progressive = true});
  const auto before = [&](const Bytes& bytes) { return inserted(file, sos, bytes); };
  const struct {
    const char* name;
    Bytes file;
    int result;
  } cases[] = {
      {"junk before SOI", inserted(file, 0, {1, 0xFF, kSof2, 0xFF, 0, 0xFF}), JPG_OK},
      {"fill and stray markers", before({0xFF, 0, 7, 0xFF, 0xFF, kTem, 0xFF, kRst7}), JPG_OK},
      {"early EOI", inserted(file, dht, {0xFF, kEoi}), JPG_OK},
      {"early DNL", before(lineCount(3)), JPG_OK},
      {"comments", before({0xFF, kCom, 0, 1, 0xFF, kCom, 0, 4, 0xFF, kSoi}), JPG_OK},
      {"SOF1", patched(file, sof + 1, {kSof1}), JPG_OK},
      {"320 sub-table entries",
       before(huffmanSegment({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 1})), JPG_OK},
      {"more of them", before(huffmanSegment({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 0, 1})),
       JPG_ERR_PARAM},
      {"over-full code", before(huffmanSegment({3})), JPG_ERR_PARAM},
      {"257 codes", before(huffmanSegment({0, 0, 0, 0, 0, 0, 0, 0, 200, 57})), JPG_ERR_STREAM},
      {"empty", {}, JPG_ERR_STREAM},
      {"second SOI", before({0xFF, kSoi}), JPG_ERR_STREAM},
      {"second SOF", before(slice(file, sof, dht)), JPG_ERR_STREAM},
      {"no SOF", patched(file, sof + 1, {kCom}), JPG_ERR_STREAM},
      {"lossless", patched(file, sof + 1, {0xC3}), JPG_ERR_UNSUPPORTED},
      {"DAC", before({0xFF, kDac}), JPG_ERR_UNSUPPORTED},
      {"reserved marker", before({0xFF, 0xF0}), JPG_ERR_UNSUPPORTED},
      {"12 bits", patched(file, sof + 4, {12}), JPG_ERR_STREAM},
      {"no height", patched(file, sof + 5, {0, 0}), JPG_ERR_STREAM},
      {"four components", patched(file, sof + 3, {20, 8, 0, 1, 0, 1, 4}), JPG_ERR_UNSUPPORTED},
      {"zero luma factor", patched(file, sof + 11, {0x20}), JPG_ERR_UNSUPPORTED},
      {"zero chroma factors", patched(file, sof + 14, {0, 1, 3, 0}), JPG_ERR_UNSUPPORTED},
      {"unequal chroma", patched(file, sof + 17, {0x21}), JPG_ERR_UNSUPPORTED},
      {"51 blocks", patched(file, sof + 11, {0x77}), JPG_ERR_UNSUPPORTED},
      {"quantiser id 4", patched(file, sof + 12, {4}), JPG_ERR_STREAM},
      {"undefined quantisers", patched(file, sof + 12, {2}), JPG_ERR_STREAM},
      {"DQT id 4", patched(file, dqt + 4, {4}), JPG_ERR_STREAM},
      {"short DQT", patched(file, dqt + 3, {66}), JPG_ERR_STREAM},
      {"DHT id 4", patched(file, dht + 4, {0x14}), JPG_ERR_STREAM},
      {"long DHT", patched(file, dht + 3, {32}), JPG_ERR_STREAM},
      {"undefined Huffman table", patched(file, dht + 4, {0x03}), JPG_ERR_STREAM},
      {"long DRI", before({0xFF, kDri, 0, 5, 0, 0, 0}), JPG_ERR_STREAM},
      {"table 3 under SOF0", inserted(patched(file, sos + 6, {3}), sos, huffmanSegment({1})),
       JPG_ERR_STREAM},
      {"unknown component", patched(file, sos + 7, {9}), JPG_ERR_STREAM},
      {"component twice", patched(file, sos + 7, {1}), JPG_ERR_STREAM},
      {"Se 64", patched(file, sos + 12, {64}), JPG_ERR_STREAM},
      {"cut in the tables", slice(file, 0, sos - 9), JPG_ERR_STREAM},
      {"cut in the scan header", slice(file, 0, segmentEnd(file, sos) - 1), JPG_ERR_STREAM},
      {"Ss 64", patched(progressive, markerAt(progressive, kSos, 1) + 7, {64}), JPG_ERR_STREAM},
      {"scan before its table", patched(progressive, markerAt(progressive, kSos, 1) + 6, {1}),
       JPG_ERR_STREAM},
  };
  for (const auto& [name, bytes, result] : cases) {
    DecoderHost host(bytes);
    EXPECT_EQ(host.created, result) << name;
    EXPECT_EQ(host.handle != nullptr, result == JPG_OK) << name;
    if (!host.handle) continue;
    EXPECT_TRUE(sameOutput(host.image(), modelSamples(file))) << name;
  }
}

TEST(DecoderHeaders, ComponentsNamedRgbAreReported) {
  Bytes file = makeFile({.width = 8, .height = 8});
  EXPECT_EQ(DecoderHost(file).get<int32_t>(JPG_DEC_PROP_IS_RGB), 0);
  for (int i = 0; i < 3; ++i) {
    file[markerAt(file, kSof0) + 10 + 3 * i] = file[markerAt(file, kSos) + 5 + 2 * i] = "RgB"[i];
  }
  EXPECT_EQ(DecoderHost(file).get<int32_t>(JPG_DEC_PROP_IS_RGB), 1);
}

TEST(DecoderHeaders, AComponentWithoutSamplesIsHarmless) {
  const Bytes grey = makeFile({.width = 20, .height = 12, .components = 1});
  const size_t sof = markerAt(grey, kSof0), sos = markerAt(grey, kSos);
  Bytes file = inserted(patched(grey, sos + 3, {10, 2}), sos + 7, {2, 0});
  file = inserted(patched(patched(file, sof + 3, {14}), sof + 9, {2}), sof + 13, {2, 0x00, 0});
  DecoderHost host(file);
  EXPECT_EQ(host.get(JPG_DEC_PROP_CHROMA_FACTORS).width, 0);
  EXPECT_TRUE(sameOutput(host.image(), modelSamples(grey)));
}

TEST(DecoderHeaders, AScanInAnotherOrderStillFillsEachComponentsBlocks) {
  const Bytes file = makeFile({.width = 16, .height = 8, .h = 1, .v = 1});
  const size_t sof = markerAt(file, kSof0);
  const Bytes coded = modelCoefficients(file);
  // The frame now lists the scan's second component first.
  const Bytes reordered = patched(file, sof + 10, {2, 0x11, 1, 1, 0x11, 0});
  Bytes expected;
  for (const int block : {1, 0, 2, 4, 3, 5}) {
    expected = joined({expected, slice(coded, 128 * block, 128 * block + 128)});
  }
  EXPECT_TRUE(
      sameBytes(DecoderHost(reordered).readAll(JPG_LAYER_COEFFICIENTS).planes[0], expected));
}

TEST(DecoderHeaders, WhatFollowsABaselineScanChangesNoOutput) {
  const Bytes file = makeFile({.width = 40, .height = 37, .restartInterval = 2});
  const Bytes other = makeFile({.width = 40, .height = 37, .quality = 40, .optimised = true}, 2);
  const Bytes tables = slice(other, markerAt(other, kDqt), markerAt(other, kSof0));
  const Bytes scan = slice(other, markerAt(other, kDht), other.size() - 2);
  const Bytes noRestarts = {0xFF, kDri, 0, 4, 0, 0};
  DecoderHost host(inserted(file, file.size() - 2, joined({tables, noRestarts, scan})));
  host.scanlines(32);
  EXPECT_EQ(host.scanlines(5).result, JPG_OK);
  EXPECT_EQ(host.handle->state, JPG_DEC_STATE_END);
  EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), modelSamples(file)));
}

TEST(DecoderHeaders, ALineCountNeverLeadsOutsideThePlanes) {
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 24, .height = 37, .progressive = progressive});
    const Bytes luma = modelSamples(file).planes[0];
    for (const int height : {19, 90}) {
      DecoderHost host(inserted(file, file.size() - 2, lineCount(height)));
      EXPECT_EQ(host.image().result, JPG_OK);
      EXPECT_EQ(host.get(JPG_DEC_PROP_SIZE).height, height);
      EXPECT_EQ(host.get(JPG_DEC_PROP_MCU_COUNT).height, 3);

      // Only a baseline decoder has reported the first height, so its planes may be that small.
      const int rows = std::min(height, 37);
      Decoded output = host.planesFor(24, progressive ? height : rows);
      host.readInto(output.addresses().data(), output.pitches.data(),
                    {JPG_LAYER_YCBCR, 6, 0, 0, nullptr});
      EXPECT_TRUE(sameBytes(slice(output.planes[0], 0, 24 * rows), slice(luma, 0, 24 * rows)));
    }
  }
}

TEST(DecoderHeaders, TheKnownFileWithAnEmbeddedImageIsDecodedFromThatImagesScan) {
  const PeerOptions options{.width = 121, .height = 47, .quality = 20};
  const Bytes outer = makeFile(options, 1), inner = makeFile(options, 2);
  const Bytes scan = slice(inner, segmentEnd(inner, markerAt(inner, kSos)));
  for (const size_t size : {5088, 5089}) {
    Bytes file = outer;
    file.resize(size);
    file = patched(patched(file, 2634, {0xFF, kSoi}), 3281, scan);
    EXPECT_TRUE(sameOutput(DecoderHost(file, decoderParam(0, 8000)).image(),
                           modelSamples(size == 5088 ? inner : outer)));
  }
}

/// For each block of a grey image: '=' when it is as in `sound`, '.' when grey, and else '?'.
std::string blockMap(const Decoded& output, const Decoded& sound) {
  std::string map;
  const int width = sound.pitches[0];
  for (int left = 0; left < width; left += 8) {
    bool same = true, grey = true;
    for (size_t i = 0; i < sound.planes[0].size(); ++i) {
      if (static_cast<int>(i) % width / 8 != left / 8) continue;
      same &= output.planes[0][i] == sound.planes[0][i];
      grey &= output.planes[0][i] == 128;
    }
    map += same ? '=' : grey ? '.' : '?';
  }
  return map;
}

TEST(DamagedScan, IsGreyFromWhereItIsCutOff) {
  const Bytes file = makeFile({.width = 77, .height = 7, .components = 1});
  const Decoded sound = modelSamples(file);
  // The closing marker's FF may pass for the last bits of one more block.
  const std::regex shape(R"(=*\??\.*)");
  size_t soundBlocks = 0;
  for (size_t size = segmentEnd(file, markerAt(file, kSos)); size <= file.size(); ++size) {
    DecoderHost host(slice(file, 0, size), decoderParam(1, 1 + size % 200));
    const Decoded output = host.image();
    ASSERT_EQ(output.result, JPG_OK) << size;
    const std::string map = blockMap(output, sound);
    ASSERT_TRUE(std::regex_match(map, shape)) << map;
    soundBlocks = std::ranges::count(map, '=');

    Decoded backwards = host.planesFor(77, 7);
    for (int column = 9; column >= 0; --column) {
      uint8_t* const plane = &backwards.planes[0][8 * column];
      host.readInto(&plane, backwards.pitches.data(), {JPG_LAYER_YCBCR, 1, column, 0, nullptr});
    }
    ASSERT_TRUE(sameOutput(backwards, output)) << size;
  }
  EXPECT_EQ(soundBlocks, 10u);
}

/// For each MCU of a 4:2:0 image: '=' when it is as in `sound`, '.' when grey, and else '?'.
std::string mcuMap(const Decoded& output, const Decoded& sound, int scaleShift) {
  std::string map;
  const int lumaSide = 16 >> scaleShift;
  const int columns = (sound.pitches[0] + lumaSide - 1) / lumaSide;
  const int rows =
      (static_cast<int>(sound.planes[0].size()) / sound.pitches[0] + lumaSide - 1) / lumaSide;
  for (int mcu = 0; mcu < columns * rows; ++mcu) {
    bool same = true, grey = true;
    for (int i = 0; i < 3; ++i) {
      const int side = (i == 0 ? 16 : 8) >> scaleShift, pitch = sound.pitches[i];
      const int height = static_cast<int>(sound.planes[i].size()) / pitch;
      for (int y = mcu / columns * side; y < std::min((mcu / columns + 1) * side, height); ++y) {
        for (int x = mcu % columns * side; x < std::min((mcu % columns + 1) * side, pitch); ++x) {
          same &= output.planes[i][y * pitch + x] == sound.planes[i][y * pitch + x];
          grey &= output.planes[i][y * pitch + x] == 128;
        }
      }
    }
    map += same ? '=' : grey ? '.' : '?';
  }
  return map;
}

TEST(DamagedScan, IsGreyFromAnyCutBetweenRestartsAtEveryScale) {
  constexpr int kWidth = 129, kHeight = 65;
  const Bytes file = makeFile({.width = kWidth, .height = kHeight, .restartInterval = 1});
  const size_t scan = segmentEnd(file, markerAt(file, kSos));
  // Where each MCU's data ends: at the restart marker after it, or at the EOI.
  std::vector<size_t> ends;
  for (size_t i = scan; i + 1 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] != 0) ends.push_back(i);
  }
  ASSERT_EQ(ends.size(), 9u * 5);
  const std::regex shape(R"(=*\??\.*)");
  for (int shift = 0; shift < 4; ++shift) {
    const Decoded sound = [&] {
      DecoderHost whole(file);
      whole.set(JPG_DEC_PROP_SCALE, 1 << shift);
      return whole.image();
    }();
    for (size_t size = scan; size <= file.size(); size += kSlowBuild ? 7 : 1) {
      SCOPED_TRACE(testing::Message() << "scale 1/" << (1 << shift) << ", cut at " << size);
      // Two decodes into planes of different contents show that every sample is written.
      Decoded outputs[2];
      for (const uint8_t fill : {0x00, 0xFF}) {
        DecoderHost host(slice(file, 0, size), decoderParam(0, 64 + size % 512));
        host.set(JPG_DEC_PROP_SCALE, 1 << shift);
        Decoded& output = outputs[fill & 1] = host.planesFor(kWidth, kHeight);
        for (auto& plane : output.planes) std::ranges::fill(plane, fill);
        int64_t lines = kHeight;
        ASSERT_EQ(host.scanlinesInto(output, lines), JPG_OK);
      }
      ASSERT_TRUE(sameOutput(outputs[0], outputs[1]));
      const std::string map = mcuMap(outputs[0], sound, shift);
      ASSERT_TRUE(std::regex_match(map, shape)) << map;
      const auto complete = std::ranges::upper_bound(ends, size) - ends.begin();
      ASSERT_GE(std::ranges::count(map, '='), complete) << map;
    }
  }
}

TEST(DamagedScan, IsReadAlikeBackwardsAndForwardsWhereverItIsCutOff) {
  for (const int restartInterval : {0, 1, 2, 5}) {
    const Bytes sound = makeFile({.width = 80, .height = 48, .restartInterval = restartInterval});
    std::vector<Bytes> files = {sound};
    if (restartInterval != 0) {
      // Without its second restart marker, the blocks up to the third are grey.
      const size_t second = markerAt(sound, kRst0 + 1);
      files.push_back(joined({slice(sound, 0, second), slice(sound, second + 2)}));
    }
    for (const Bytes& file : files) {
      for (size_t size = segmentEnd(file, markerAt(file, kSos)); size <= file.size();
           size += kSlowBuild ? 29 : 3) {
        SCOPED_TRACE(testing::Message()
                     << "restarts " << restartInterval << ", "
                     << (file == sound ? "sound" : "damaged") << ", cut at " << size);
        const Bytes cut = slice(file, 0, size);
        DecoderHost forward(cut);
        std::vector<Decoded> mcus;
        for (int mcu = 0; mcu < 15; ++mcu) {
          mcus.push_back(forward.read(JPG_LAYER_COEFFICIENTS, mcu % 5, mcu / 5, 1));
        }
        // Without an index, with one that fills as it goes, and with a complete one.
        for (const int interval : {0, 1, 3}) {
          DecoderHost backward(cut, decoderParam(interval));
          if (interval == 3) backward.buildIndex();
          for (int mcu = 14; mcu >= 0; --mcu) {
            ASSERT_EQ(backward.read(JPG_LAYER_COEFFICIENTS, mcu % 5, mcu / 5, 1), mcus[mcu]) << mcu;
          }
        }
      }
    }
  }
}

TEST(DamagedScan, ResynchronisesAtRestartMarkers) {
  const Bytes file = makeFile({.width = 64, .height = 8, .components = 1, .restartInterval = 1});
  const size_t second = markerAt(file, kRst0 + 2), third = markerAt(file, kRst0 + 3),
               fourth = markerAt(file, kRst0 + 4);
  const struct {
    Bytes file;
    const char* map;
  } cases[] = {
      {joined({slice(file, 0, second), slice(file, third)}), "===.===="},
      {joined({slice(file, 0, second), slice(file, fourth)}), "===..==="},
      {inserted(file, second, {0xFF, kRst0 + 1, 9, 0xFF, kRst0, 0xFF, 0x55, 0xFF}), "========"},
      {patched(file, second, {0xFF, kRst0 + 5}), "========"},
      {patched(file, second, {0xFF, kRst0 + 7}), "========"},
      {inserted(file, second, {0xFF, kCom, 0, 2}), "===....."},
      {joined({slice(file, 0, second + 3), slice(file, third)}), "===.===="},
  };
  for (const auto& [bytes, map] : cases) {
    const Decoded output = DecoderHost(bytes).image();
    EXPECT_EQ(output.result, JPG_OK);
    EXPECT_EQ(blockMap(output, modelSamples(file)), map);
  }
}

TEST(DamagedScan, ADcCategoryAbove15IsAnErrorEveryTime) {
  const Bytes file = makeFile({.width = 16, .height = 8, .components = 1});
  DecoderHost host(patched(file, markerAt(file, kDht) + 21, Bytes(12, 16)));
  EXPECT_EQ(host.image().result, JPG_ERR_STREAM);
  EXPECT_EQ(host.read(JPG_LAYER_YCBCR, 1, 0, 1).result, JPG_ERR_STREAM);
}

TEST(DamagedScan, AProgressiveImageKeepsWhatTheOtherScansGive) {
  PeerOptions options{.width = 48, .height = 40, .components = 1};
  options.scans = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}};
  const Bytes file = makeFile(options);
  const size_t lastTable = markerAt(file, kDht, 2);
  const Bytes twoScans = joined({slice(file, 0, lastTable), {0xFF, kEoi}});
  // Every symbol of the refinement gets size 2.
  const Bytes symbols(segmentEnd(file, lastTable) - lastTable - 21, 0x02);
  DecoderHost host(patched(file, lastTable + 21, symbols));
  EXPECT_TRUE(sameOutput(host.image(), modelSamples(twoScans)));

  const Bytes emptyScan = slice(file, 0, segmentEnd(file, markerAt(file, kSos, 2)));
  EXPECT_TRUE(sameOutput(DecoderHost(emptyScan).image(),
                         DecoderHost(joined({emptyScan, {0xFF, kEoi}})).image()));

  // With one bad symbol the scan fails inside a block, whose first part counts on every pass.
  for (size_t i = 0; i < symbols.size(); ++i) {
    DecoderHost twice(patched(file, lastTable + 21 + i, {0x02}));
    const Decoded first = twice.readAll(JPG_LAYER_COEFFICIENTS);
    EXPECT_TRUE(sameOutput(twice.readAll(JPG_LAYER_COEFFICIENTS), first)) << i;
  }
}

TEST(DamagedScan, AComponentWithoutAScanIsGrey) {
  const Bytes file = makeFile({.width = 40, .height = 40, .scans = {{{0}}, {{1}}, {{2}}}});
  Decoded expected = modelSamples(file);
  std::ranges::fill(expected.planes[2], 128);
  EXPECT_TRUE(sameOutput(DecoderHost(slice(file, 0, markerAt(file, kSos, 2))).image(), expected));
}

TEST(DamagedScan, DecodesAlikeEveryTimeAndWithEveryBuffer) {
  for (unsigned seed = 0; seed < (kSlowBuild ? 100 : 600); ++seed) {
    Bytes file = makeFile({.width = 40,
                           .height = 33,
                           .restartInterval = static_cast<int>(seed % 3),
                           .progressive = seed % 2 == 0});
    const Bytes noise = randomBytes(8, seed);
    const size_t scan = segmentEnd(file, markerAt(file, kSos));
    for (int i = 0; i < 8; i += 2)
      file[scan + noise[i] * (file.size() - scan) / 256] = noise[i + 1];
    DecoderHost fresh(file), used(file, decoderParam(1, 1 + seed));
    if (fresh.created != JPG_OK) continue;
    used.set(JPG_DEC_PROP_SCALE, 8);
    used.readAll(JPG_LAYER_YCBCR);
    used.set(JPG_DEC_PROP_SCALE, 1);
    ASSERT_TRUE(
        sameOutput(used.read(JPG_LAYER_YCBCR, 1, 1, 5), fresh.read(JPG_LAYER_YCBCR, 1, 1, 5)))
        << seed;
  }
}

}  // namespace
}  // namespace zev::test
