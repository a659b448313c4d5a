// Unusual, malformed and damaged streams.

#include <algorithm>
#include <regex>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/tests/decoder_files.h"
#include "jpegcodec/tests/encoder_input.h"
#include "testing/build_kind.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::test {
namespace {

using namespace jpeg;

// The segment length 4 covers its own two bytes and the two of the line count. The count's high
// byte is fixed at 0, so heights up to 255 can be expressed.
Bytes lineCount(uint8_t height) { return {0xFF, kDnl, 0, 4, 0, height}; }

/// A DHT segment for AC table 3 with these counts from length 1 on.
Bytes huffmanSegment(Bytes counts) {
  // Callers may give just the leading counts, since the lengths they leave out become 0. `{3}`
  // thus means three codes of one bit and no longer ones, which is one more than one bit can tell
  // apart.
  counts.resize(16);
  int symbols = 0;
  for (const int count : counts) symbols += count;
  // 19 is the two length bytes, the byte with class and id, and the 16 counts. The symbols follow,
  // all zero, because the tests care about the shape of the code and not about its meaning. With
  // 257 symbols the length is 276, or 0x0114, so the high byte is needed too.
  const int length = 19 + symbols;
  return joined(
      {{0xFF, kDht, uint8_t(length >> 8), uint8_t(length), 0x13}, counts, Bytes(symbols)});
}

TEST(DecoderHeaders, AreAcceptedOrRefusedWithTheRightCode) {
  // The offsets point at the FF of a marker, so +1 is the marker code and +2 and +3 are the
  // segment length. In the SOF, +4 is the precision, +5 the height, +9 the component count, and
  // from +10 on there are three bytes per component: id, sampling factors, quantiser. In the SOS,
  // +5 starts pairs of component id and table ids, and with three components Ss and Se are at +11
  // and +12.
  const Bytes file = makeFile({.width = 24, .height = 20});
  const size_t dqt = markerAt(file, kDqt), sof = markerAt(file, kSof0), dht = markerAt(file, kDht),
               sos = markerAt(file, kSos);
  const Bytes progressive = makeFile({.width = 24, .height = 20, .progressive = true});
  // Bytes inserted here come after the frame header and the tables of the sound file, right in
  // front of its scan header. The scan itself stays intact, so an accepted insertion must leave
  // the samples as they were.
  const auto before = [&](const Bytes& bytes) { return inserted(file, sos, bytes); };
  // Some rows depend on small sums. 64 codes of 14 bits share one 8-bit prefix and take 64 entries
  // behind it, and the single 16-bit code takes 256 behind the next, 320 in all; 128 codes of 14
  // bits make that 384. Luma factors 0x77 give 49 blocks, and two of chroma make 51. The second
  // comment in "comments" carries FF and SOI as its text, which must be skipped and not parsed as
  // a marker.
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
    // A refused stream must leave no handle behind, and an accepted one must provide it. The
    // checks on samples below need that handle, so refused cases stop after this line.
    EXPECT_EQ(host.handle != nullptr, result == JPG_OK) << name;
    if (!host.handle) continue;
    // The reference is the unmodified file, not the case's own bytes: whatever was inserted or
    // patched in an accepted case must have no effect on the image.
    EXPECT_TRUE(sameOutput(host.image(), modelSamples(file))) << name;
  }
}

TEST(DecoderHeaders, ComponentsNamedRgbAreReported) {
  Bytes file = makeFile({.width = 8, .height = 8});
  EXPECT_EQ(DecoderHost(file).get<int32_t>(JPG_DEC_PROP_IS_RGB), 0);
  for (int i = 0; i < 3; ++i) {
    // The id has to change in the frame header and in the scan header alike, since a scan that
    // names a component the frame lacks is refused. The letters are of mixed case, and the
    // property is still expected to be 1.
    file[markerAt(file, kSof0) + 10 + 3 * i] = file[markerAt(file, kSos) + 5 + 2 * i] = "RgB"[i];
  }
  EXPECT_EQ(DecoderHost(file).get<int32_t>(JPG_DEC_PROP_IS_RGB), 1);
}

TEST(DecoderHeaders, AComponentWithoutSamplesIsHarmless) {
  const Bytes grey = makeFile({.width = 20, .height = 12, .components = 1});
  const size_t sof = markerAt(grey, kSof0), sos = markerAt(grey, kSos);
  // The scan header is edited before the frame header because the latter comes first in the file:
  // adding three bytes there would shift `sos`. The new length 10 is 6 plus two bytes for each of
  // two components, and the pair {2, 0} goes in after the first component's pair.
  Bytes file = inserted(patched(grey, sos + 3, {10, 2}), sos + 7, {2, 0});
  // The frame length becomes 8 + 2 * 3 = 14, and the added component has id 2, sampling factors
  // 0x00 and quantiser 0. With no blocks per MCU it takes no bits from the scan, so the grey data
  // still decodes as before.
  file = inserted(patched(patched(file, sof + 3, {14}), sof + 9, {2}), sof + 13, {2, 0x00, 0});
  DecoderHost host(file);
  EXPECT_EQ(host.get(JPG_DEC_PROP_CHROMA_FACTORS).width, 0);
  EXPECT_TRUE(sameOutput(host.image(), modelSamples(grey)));
}

TEST(DecoderHeaders, AScanInAnotherOrderStillFillsEachComponentsBlocks) {
  // With 1 x 1 sampling an MCU has one block per component, so 16 x 8 gives two MCUs and six
  // blocks, coded as 0 to 5 in scan order.
  const Bytes file = makeFile({.width = 16, .height = 8, .h = 1, .v = 1});
  const size_t sof = markerAt(file, kSof0);
  const Bytes coded = modelCoefficients(file);
  // The frame now lists the scan's second component first.
  const Bytes reordered = patched(file, sof + 10, {2, 0x11, 1, 1, 0x11, 0});
  Bytes expected;
  // Coefficients come out in the order of the frame, while the bits are still read in that of the
  // scan. Swapping the first two components therefore swaps blocks 0 and 1, and 3 and 4, and
  // leaves the third component's blocks 2 and 5 in place.
  for (const int block : {1, 0, 2, 4, 3, 5}) {
    // A block is 64 coefficients of two bytes, hence 128 bytes.
    expected = joined({expected, slice(coded, 128 * block, 128 * block + 128)});
  }
  EXPECT_TRUE(
      sameBytes(DecoderHost(reordered).readAll(JPG_LAYER_COEFFICIENTS).planes[0], expected));
}

TEST(DecoderHeaders, WhatFollowsABaselineScanChangesNoOutput) {
  const Bytes file = makeFile({.width = 40, .height = 37, .restartInterval = 2});
  // Another quality and optimised Huffman tables make sure that the second set of tables differs
  // from the first. If one of them replaced a table in use, the samples would change.
  const Bytes other = makeFile({.width = 40, .height = 37, .quality = 40, .optimised = true}, 2);
  const Bytes tables = slice(other, markerAt(other, kDqt), markerAt(other, kSof0));
  const Bytes scan = slice(other, markerAt(other, kDht), other.size() - 2);
  const Bytes noRestarts = {0xFF, kDri, 0, 4, 0, 0};
  // Everything is put in front of the two bytes of the EOI, so the decoder meets new quantisers, a
  // restart interval of 0, new Huffman tables and a second scan while the stream is still open.
  DecoderHost host(inserted(file, file.size() - 2, joined({tables, noRestarts, scan})));
  // The 37 lines are fetched as 32, which is two full rows of MCUs, and the remaining 5. Taking
  // the last line must end the decoding without an error from what follows the scan.
  host.scanlines(32);
  EXPECT_EQ(host.scanlines(5).result, JPG_OK);
  EXPECT_EQ(host.handle->state, JPG_DEC_STATE_END);
  // Reading again after the end shows that the first scan can still be decoded with its own tables
  // and its restart interval of 2.
  EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), modelSamples(file)));
}

TEST(DecoderHeaders, ALineCountNeverLeadsOutsideThePlanes) {
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 24, .height = 37, .progressive = progressive});
    const Bytes luma = modelSamples(file).planes[0];
    for (const int height : {19, 90}) {
      // The line count stands after the scan, just before the EOI, and contradicts the 37 of the
      // frame header once from below and once from above.
      DecoderHost host(inserted(file, file.size() - 2, lineCount(height)));
      EXPECT_EQ(host.image().result, JPG_OK);
      // The image is decoded before the size is asked for, since the line count is found behind
      // the scan data. The new height is reported, but the MCU rows stay at the 3 that 37 lines
      // need: ceil(37 / 16).
      EXPECT_EQ(host.get(JPG_DEC_PROP_SIZE).height, height);
      EXPECT_EQ(host.get(JPG_DEC_PROP_MCU_COUNT).height, 3);

      // Only a baseline decoder has reported the first height, so its planes may be that small.
      const int rows = std::min(height, 37);
      Decoded output = host.planesFor(24, progressive ? height : rows);
      host.readInto(output.addresses().data(), output.pitches.data(),
                    {JPG_LAYER_YCBCR, 6, 0, 0, nullptr});
      // Only lines that both heights share can be compared with the model: 19 of them for the
      // lower count, and 37 for 90.
      EXPECT_TRUE(sameBytes(slice(output.planes[0], 0, 24 * rows), slice(luma, 0, 24 * rows)));
    }
  }
}

TEST(DecoderHeaders, TheKnownFileWithAnEmbeddedImageIsDecodedFromThatImagesScan) {
  const PeerOptions options{.width = 121, .height = 47, .quality = 20};
  // Both files use the same options, so they share their headers and tables, and the scan data of
  // one can be decoded under the headers of the other. Only the picture differs.
  const Bytes outer = makeFile(options, 1), inner = makeFile(options, 2);
  const Bytes scan = slice(inner, segmentEnd(inner, markerAt(inner, kSos)));
  // The sizes differ by one byte to show that the special case hangs on the exact file size. At
  // 5089 bytes the same patches must be ignored and the outer image decoded, so they have to lie
  // behind the outer scan's data.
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
      // The index is split into a column only, so a block is taken to reach over the full height
      // of the plane. That holds for images of at most 8 lines, as the callers use them.
      if (static_cast<int>(i) % width / 8 != left / 8) continue;
      same &= output.planes[0][i] == sound.planes[0][i];
      grey &= output.planes[0][i] == 128;
    }
    // Equality is tested first: a block that is grey in the sound image too counts as '=', not as
    // '.'.
    map += same ? '=' : grey ? '.' : '?';
  }
  return map;
}

TEST(DamagedScan, IsGreyFromWhereItIsCutOff) {
  // In the optimised tables, the ones of the closing marker's FF begin no code.
  for (const bool optimised : {false, true}) {
    const Bytes file =
        makeFile({.width = 77, .height = 7, .components = 1, .optimised = optimised});
    const Decoded sound = modelSamples(file);
    // The closing marker's FF may pass for the last bits of one more block.
    const std::regex shape(R"(=*\??\.*)");
    size_t soundBlocks = 0;
    // The first cut leaves no scan data at all and the last one leaves the whole file, EOI
    // included.
    for (size_t size = segmentEnd(file, markerAt(file, kSos)); size <= file.size(); ++size) {
      SCOPED_TRACE(testing::Message()
                   << (optimised ? "optimised" : "standard") << ", cut at " << size);
      // The second argument runs from 1 to 200 with the size of the cut, so the places where input
      // is refilled move about relative to the damage.
      DecoderHost host(slice(file, 0, size), decoderParam(1, 1 + size % 200));
      const Decoded output = host.image();
      ASSERT_EQ(output.result, JPG_OK);
      const std::string map = blockMap(output, sound);
      ASSERT_TRUE(std::regex_match(map, shape)) << map;
      // Overwritten on every pass, so after the loop it holds the count for the uncut file. 77
      // samples make 10 blocks, the last of them 5 wide, and all must be sound.
      soundBlocks = std::ranges::count(map, '=');

      Decoded backwards = host.planesFor(77, 7);
      // Reading the blocks from last to first makes the decoder find each position by itself
      // instead of continuing from the one before. The plane pointer is moved to the block's own
      // place, as output goes to where the pointer stands and not to the block's column.
      for (int column = 9; column >= 0; --column) {
        uint8_t* const plane = &backwards.planes[0][8 * column];
        host.readInto(&plane, backwards.pitches.data(), {JPG_LAYER_YCBCR, 1, column, 0, nullptr});
      }
      ASSERT_TRUE(sameOutput(backwards, output));
    }
    EXPECT_EQ(soundBlocks, 10u);
  }
}

/// For each MCU of a colour image whose chroma MCU is one block: '=' when it is as in `sound`, '.'
/// when grey, and else '?'. 4:2:0 by default.
std::string mcuMap(const Decoded& output, const Decoded& sound, int scaleShift, int lumaWidth = 16,
                   int lumaHeight = 16) {
  std::string map;
  // The pitch stands for the plane's width, so planes without padding are needed. At scale 1/8 a
  // width of 129 becomes 17 and a luma MCU 2, which gives 9 columns, as 129 / 16 does at full
  // size.
  const int columns = ceilDiv(sound.pitches[0], lumaWidth >> scaleShift);
  const int rows = ceilDiv(static_cast<int>(sound.planes[0].size()) / sound.pitches[0],
                           lumaHeight >> scaleShift);
  for (int mcu = 0; mcu < columns * rows; ++mcu) {
    bool same = true, grey = true;
    for (int i = 0; i < 3; ++i) {
      const int width = (i == 0 ? lumaWidth : 8) >> scaleShift;
      const int side = (i == 0 ? lumaHeight : 8) >> scaleShift, pitch = sound.pitches[i];
      const int height = static_cast<int>(sound.planes[i].size()) / pitch;
      // The limits clip MCUs that hang over the right or bottom edge, where the planes have no
      // samples to compare.
      for (int y = mcu / columns * side; y < std::min((mcu / columns + 1) * side, height); ++y) {
        for (int x = mcu % columns * width; x < std::min((mcu % columns + 1) * width, pitch); ++x) {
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
    // FF followed by 0 is a stuffed data byte and not a marker. With a restart interval of 1, what
    // remains is one marker behind each MCU.
    if (file[i] == 0xFF && file[i + 1] != 0) ends.push_back(i);
  }
  ASSERT_EQ(ends.size(), 9u * 5);
  const std::regex shape(R"(=*\??\.*)");
  for (int shift = 0; shift < 4; ++shift) {
    // The reference is made by the decoder itself from the whole file at the same scale, so this
    // test checks the effect of the cut and not the accuracy of the scaled samples.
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
      // A sample that was left alone would still hold 0x00 in one output and 0xFF in the other.
      ASSERT_TRUE(sameOutput(outputs[0], outputs[1]));
      const std::string map = mcuMap(outputs[0], sound, shift);
      ASSERT_TRUE(std::regex_match(map, shape)) << map;
      // Counts the MCUs whose data ends at or before the cut. If `size` equals the third entry of
      // `ends`, upper_bound stops at the fourth and the result is 3. It is a lower bound only,
      // since the MCU that was cut may happen to come out right as well.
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
      // The two bytes of the marker go, but the data after it stays, so the decoder next meets a
      // restart marker with a number it does not expect.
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
          // 80 x 48 has 5 columns and 3 rows of MCUs. `read` takes column, row and count in that
          // order, whereas the request given to `readInto` starts with the count. Reading forwards
          // sets the reference for the backward passes.
          mcus.push_back(forward.read(JPG_LAYER_COEFFICIENTS, mcu % 5, mcu / 5, 1));
        }
        // Without an index, with one that fills as it goes, and with a complete one.
        for (const int interval : {0, 1, 3}) {
          DecoderHost backward(cut, decoderParam(interval));
          if (interval == 3) backward.buildIndex();
          for (int mcu = 14; mcu >= 0; --mcu) {
            // The whole result is compared, coefficients and not samples, so a wrong DC prediction
            // after a seek shows up even where it would vanish in rounding.
            ASSERT_EQ(backward.read(JPG_LAYER_COEFFICIENTS, mcu % 5, mcu / 5, 1), mcus[mcu]) << mcu;
          }
        }
      }
    }
  }
}

/// Each MCU on its own, the last first, into planes of the whole image. Only the first read can
/// start where the decoder stands, so without an index every other one parses its way there.
Decoded mcuByMcuBackwards(DecoderHost& host) {
  const JpgSizeValue size = host.get(JPG_DEC_PROP_SIZE), mcu = host.get(JPG_DEC_PROP_MCU_SIZE),
                     mcus = host.get(JPG_DEC_PROP_MCU_COUNT);
  const auto scale = host.get<int64_t>(JPG_DEC_PROP_SCALE);
  Decoded image = host.planesFor(size.width, size.height);
  // Numbers run row by row: with 5 columns, 14 is column 4 of row 2.
  for (int64_t number = mcus.width * mcus.height - 1; number >= 0; --number) {
    const int64_t column = number % mcus.width, row = number / mcus.width;
    std::array<uint8_t*, 3> planes = image.addresses();
    // A pitch of 0 marks a component the image does not have, so a grey image stops after luma and
    // its chroma factors are not used as divisors.
    for (int i = 0; i < 3 && image.pitches[i] != 0; ++i) {
      const JpgSizeValue factors =
          i == 0 ? JpgSizeValue{1, 1} : host.get(JPG_DEC_PROP_CHROMA_FACTORS);
      // MCU sizes are given at full scale, so the offset is divided by the chroma factor and then
      // by the scale. Column 3 of a 4:2:0 image at scale 1/8 starts at 3 * 16 / 2 / 8 = 3 in a
      // chroma plane and at 6 in luma.
      const int64_t left = column * mcu.width / factors.width / scale;
      planes[i] += row * mcu.height / factors.height / scale * image.pitches[i] + left;
    }
    // The results are or-ed together so that a failure in one MCU is not hidden by later
    // successes.
    image.result |= host.readInto(planes.data(), image.pitches.data(),
                                  {JPG_LAYER_YCBCR, 1, column, row, nullptr});
  }
  return image;
}

TEST(EndOfBandRuns, GiveEachMcuSoughtAsTheWholeImageHasIt) {
  // Runs that reach over several rows of MCUs and end inside one, cut by restarts or not, of
  // bands that are refined or not.
  constexpr int kWidth = 2040, kHeight = 64, kLongest = 600;
  // A row of 2040 samples is 255 blocks, so a run of 600 passes over two whole rows and ends
  // inside another. An MCU sought within such a run has no bits of its own in that scan, and the
  // decoder must know how much of the run is left there.
  const struct {
    const char* name;
    RunFileOptions options;
    bool complete = true;  ///< libjpeg reads zeros for missing data, where we leave blocks grey.
  } cases[] = {
      {"grey", {.width = kWidth, .height = kHeight, .longestRun = kLongest}},
      {"grey, restarts",
       {.width = kWidth, .height = kHeight, .restartInterval = 300, .longestRun = kLongest}},
      {"4:2:0",
       {.width = kWidth, .height = kHeight, .components = 3, .acScans = 3, .longestRun = kLongest}},
      {"4:2:0, restarts",
       {.width = kWidth,
        .height = kHeight,
        .components = 3,
        .acScans = 3,
        .restartInterval = 100,
        .longestRun = kLongest}},
      {"4:2:0, restarts, every third interval without data",
       {.width = kWidth,
        .height = kHeight,
        .components = 3,
        .acScans = 3,
        .restartInterval = 40,
        .emptyIntervals = 3,
        .longestRun = kLongest},
       false},
      {"4:2:0, refined",
       {.width = kWidth,
        .height = kHeight,
        .components = 3,
        .acScans = 2,
        .refines = true,
        .longestRun = kLongest}},
      {"grey, refined, restarts",
       {.width = kWidth,
        .height = kHeight,
        .acScans = 2,
        .refines = true,
        .restartInterval = 700,
        .longestRun = kLongest}},
      {"grey, refined, every other interval without data",
       {.width = kWidth,
        .height = kHeight,
        .acScans = 2,
        .refines = true,
        .restartInterval = 200,
        .emptyIntervals = 2,
        .longestRun = kLongest},
       false},
      {"grey, refined, DC data that ends in the first row",
       {.width = kWidth,
        .height = kHeight,
        .acScans = 2,
        .refines = true,
        .longestRun = kLongest,
        .dcMcus = 100},
       false},
      {"grey, DC blocks of no bits",
       {.width = kWidth, .height = kHeight, .longestRun = kLongest, .dcTakesNoBits = true},
       false},
      {"4:2:0, restarts, DC blocks of no bits",
       {.width = kWidth,
        .height = kHeight,
        .components = 3,
        .restartInterval = 300,
        .longestRun = kLongest,
        .dcTakesNoBits = true},
       false},
  };
  for (const auto& [name, options, complete] : cases) {
    const Bytes file = makeRunFile(options);
    // Scale 1/8 leaves the AC scans out.
    for (const int shift : {0, 3}) {
      SCOPED_TRACE(testing::Message() << name << ", scale 1/" << (1 << shift));
      DecoderHost once(file);
      once.set(JPG_DEC_PROP_SCALE, 1 << shift);
      const Decoded whole = once.image();
      if (complete) {
        // The model serves only where no data is missing. The incomplete cases still have to pass
        // the comparison below, which asks just that seeking and straight decoding agree.
        EXPECT_TRUE(sameOutput(whole, modelSamples(file, shift)));
      }
      DecoderHost host(file);
      host.set(JPG_DEC_PROP_SCALE, 1 << shift);
      // A second decoder is used so that nothing the first one learned while decoding in order can
      // help with the seeks.
      EXPECT_TRUE(sameOutput(mcuByMcuBackwards(host), whole));
    }
  }
}

TEST(DamagedScan, GivesTheSameSamplesByEveryRoadAtEveryScale) {
  // 40 x 20 with luma sampled 4 x 1 and a restart marker after every second MCU. A stray marker,
  // FF FF 55, damages the third MCU, and the data ends after the luma of the fifth. libjpeg reads
  // zeros for the bits that are missing, so it differs in their blocks, but it too gives grey for
  // the fourth MCU and the last.
  const Bytes cutAfterLuma = {
      0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
      0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x0D, 0x09, 0x0A, 0x0B, 0x0A,
      0x08, 0x0D, 0x0B, 0x0A, 0x0B, 0x0E, 0x0E, 0x0D, 0x0F, 0x13, 0x20, 0x15, 0x13, 0x12, 0x12,
      0x13, 0x27, 0x1C, 0x1E, 0x17, 0x20, 0x2E, 0x29, 0x31, 0x30, 0x2E, 0x29, 0x2D, 0x2C, 0x33,
      0x3A, 0x4A, 0x3E, 0x33, 0x36, 0x46, 0x37, 0x2C, 0x84, 0x2D, 0x40, 0x57, 0x41, 0x46, 0x4C,
      0x4E, 0x52, 0x53, 0x52, 0x32, 0x3E, 0x5A, 0x61, 0x5A, 0x50, 0x60, 0x4A, 0x51, 0x52, 0x4F,
      0xFF, 0xDB, 0x00, 0x43, 0x01, 0x0E, 0x0E, 0x0E, 0x13, 0x11, 0x13, 0x26, 0x15, 0x15, 0x26,
      0x4F, 0x35, 0x2D, 0x35, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F,
      0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F,
      0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F,
      0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00,
      0x14, 0x00, 0x28, 0x03, 0x01, 0x41, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4,
      0x00, 0x19, 0x00, 0x01, 0x00, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x06, 0x04, 0x05, 0xFF, 0xC4, 0x00, 0x23, 0x10,
      0x00, 0x02, 0x01, 0x04, 0x01, 0x04, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x01, 0x03, 0x02, 0x11, 0x21, 0x31, 0x12, 0x04, 0x05, 0x22, 0x41, 0x13, 0x14,
      0x51, 0x61, 0xFF, 0xC4, 0x00, 0x17, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x05, 0x03, 0x00, 0xFF, 0xC4, 0x00,
      0x1F, 0x11, 0x00, 0x02, 0x02, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x11, 0x41, 0x21, 0x04, 0x51, 0x71, 0x91, 0xA1,
      0xFF, 0xDD, 0x00, 0x04, 0x00, 0x02, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11,
      0x03, 0x11, 0x00, 0x3F, 0x00, 0xC5, 0xA4, 0x49, 0x22, 0xE4, 0x89, 0x58, 0x8B, 0x5A, 0x0D,
      0x5A, 0x2E, 0x49, 0x43, 0x60, 0x01, 0x18, 0x16, 0x93, 0x3F, 0xFF, 0xD0, 0xC6, 0xA4, 0x4D,
      0x22, 0xD4, 0xBD, 0x96, 0x25, 0xA2, 0xFF, 0xFF, 0x55, 0x3F, 0x21, 0x50, 0xE8, 0x80, 0x00,
      0x56, 0x04, 0xF2, 0x7F, 0xFF, 0xD1, 0xCA, 0xB4, 0xA9, 0x69, 0xA5, 0xEC, 0x96, 0x9D, 0x2B,
      0x3C, 0x11, 0x52, 0xA4, 0x92,
  };
  // Sampling 4 x 1 makes MCUs of 32 x 8, so 40 x 20 has two columns and three rows, and each
  // restart interval is exactly one row.
  const Bytes sound = makeFile(
      {.width = 40, .height = 20, .h = 4, .v = 1, .restartInterval = 2, .optimised = true});
  const size_t scan = segmentEnd(sound, markerAt(sound, kSos)), first = markerAt(sound, kRst0);
  // Halfway through the data of the first interval, so damage put here can touch only MCUs 0 and
  // 1. The restart marker lets decoding resume at MCU 2, hence four '=' at the end of those maps.
  const size_t inFirst = (scan + first) / 2;
  struct Case {
    std::string name;
    Bytes file;
    Bytes reference;  ///< The map's '=': the sound file, or libjpeg's reading of the damaged one.
    std::string map;
  };
  std::vector<Case> cases = {
      {"cut after the luma of an MCU", cutAfterLuma, cutAfterLuma, "==?=?="},
      {"stray marker after a fill byte", inserted(sound, inFirst, {0xFF, 0xFF, 0x55}), sound,
       "?.===="},
      {"stray marker", inserted(sound, inFirst, {0xFF, 0x55}), sound, "?.===="},
      {"fill bytes before a restart marker", inserted(sound, first, {0xFF, 0xFF}), sound, "======"},
  };
  // Cuts anywhere in the last interval, from its restart marker on.
  for (size_t size = markerAt(sound, kRst0 + 1); size < sound.size(); ++size) {
    // An empty map means that the outcome depends on the cut and is matched against `cutShape`
    // instead.
    cases.push_back({"cut at " + std::to_string(size), slice(sound, 0, size), sound, ""});
  }
  const std::regex cutShape(R"(====(==|=\?|=\.|\?\.|\.\.))");
  for (const auto& [name, file, reference, map] : cases) {
    for (int shift = 0; shift < 4; ++shift) {
      SCOPED_TRACE(testing::Message() << name << ", scale 1/" << (1 << shift));
      DecoderHost once(file);
      once.set(JPG_DEC_PROP_SCALE, 1 << shift);
      const Decoded whole = once.image();
      ASSERT_EQ(whole.result, JPG_OK);
      // The MCU size of 32 x 8 has to be passed because the defaults are those of 4:2:0.
      const std::string found = mcuMap(whole, modelSamples(reference, shift), shift, 32, 8);
      if (map.empty()) {
        EXPECT_TRUE(std::regex_match(found, cutShape)) << found;
      } else {
        EXPECT_EQ(found, map);
      }
      // Without an index, with one that fills as it goes, and with a complete one.
      for (const int interval : {0, 1, 2}) {
        DecoderHost host(file, decoderParam(interval));
        host.set(JPG_DEC_PROP_SCALE, 1 << shift);
        if (interval == 2) {
          // The index is built on the damaged file too, and the damage must not make that fail.
          EXPECT_EQ(host.buildIndex(), JPG_OK);
        }
        EXPECT_TRUE(sameOutput(mcuByMcuBackwards(host), whole)) << "interval " << interval;
      }
    }
  }
}

TEST(DamagedScan, ResynchronisesAtRestartMarkers) {
  const Bytes file = makeFile({.width = 64, .height = 8, .components = 1, .restartInterval = 1});
  // With one block per interval, the marker with number n stands right behind block n, so cutting
  // at `second` keeps blocks 0 to 2.
  const size_t second = markerAt(file, kRst0 + 2), third = markerAt(file, kRst0 + 3),
               fourth = markerAt(file, kRst0 + 4);
  // Where number 2 is due, 3 or 4 means that one or two intervals were lost, and their blocks turn
  // grey. Numbers 1 and 0 are leftovers to be skipped. Numbers 5 and 7 are too far off to count
  // blocks by and are taken for the missing 2. Another marker, such as a comment, ends the scan,
  // so the rest is grey.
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
  // The symbols begin 21 bytes after the marker's FF: 2 for the marker, 2 for the length, 1 for
  // the id and 16 counts. All 12 become 16, so the first DC code read is already out of range.
  DecoderHost host(patched(file, markerAt(file, kDht) + 21, Bytes(12, 16)));
  EXPECT_EQ(host.image().result, JPG_ERR_STREAM);
  // The second block lies behind the one that failed. Asking for it alone must report the error
  // again, and not deliver samples as if the scan had been read up to there.
  EXPECT_EQ(host.read(JPG_LAYER_YCBCR, 1, 0, 1).result, JPG_ERR_STREAM);
}

TEST(DamagedScan, AProgressiveImageKeepsWhatTheOtherScansGive) {
  PeerOptions options{.width = 48, .height = 40, .components = 1};
  // The lists are components, Ss, Se, Ah and Al: first DC, then the AC coefficients without their
  // lowest bit, then that last bit as a refinement.
  options.scans = {{{0}, 0, 0, 0, 0}, {{0}, 1, 63, 0, 1}, {{0}, 1, 63, 1, 0}};
  const Bytes file = makeFile(options);
  // The index counts from 0, so this is the third table, the one used by the refinement scan.
  const size_t lastTable = markerAt(file, kDht, 2);
  const Bytes twoScans = joined({slice(file, 0, lastTable), {0xFF, kEoi}});
  // Every symbol of the refinement gets size 2.
  const Bytes symbols(segmentEnd(file, lastTable) - lastTable - 21, 0x02);
  DecoderHost host(patched(file, lastTable + 21, symbols));
  EXPECT_TRUE(sameOutput(host.image(), modelSamples(twoScans)));

  // Ends right behind the third scan header, so that scan has no data. It must make no difference
  // whether an EOI follows or the file simply stops.
  const Bytes emptyScan = slice(file, 0, segmentEnd(file, markerAt(file, kSos, 2)));
  EXPECT_TRUE(sameOutput(DecoderHost(emptyScan).image(),
                         DecoderHost(joined({emptyScan, {0xFF, kEoi}})).image()));

  // With one bad symbol the scan fails inside a block, whose first part counts on every pass.
  for (size_t i = 0; i < symbols.size(); ++i) {
    DecoderHost twice(patched(file, lastTable + 21 + i, {0x02}));
    // Refinement changes coefficients that are already there, so a second pass has to start from
    // the same values as the first. If it worked on the results of the first pass, the
    // coefficients would differ.
    const Decoded first = twice.readAll(JPG_LAYER_COEFFICIENTS);
    EXPECT_TRUE(sameOutput(twice.readAll(JPG_LAYER_COEFFICIENTS), first)) << i;
  }
}

TEST(DamagedScan, AComponentWithoutAScanIsGrey) {
  const Bytes file = makeFile({.width = 40, .height = 40, .scans = {{{0}}, {{1}}, {{2}}}});
  Decoded expected = modelSamples(file);
  std::ranges::fill(expected.planes[2], 128);
  // The file stops before the third scan header. The frame still promises three components, so the
  // last plane must be filled with 128 and the other two must be complete.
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
    // `fresh` decodes the requested part at once, whereas `used` has an index and another buffer
    // size, which grows with the seed from 1 on.
    DecoderHost fresh(file), used(file, decoderParam(1, 1 + seed));
    // Damage to a later header can make the decoder refuse the file, and then there is nothing to
    // compare.
    if (fresh.created != JPG_OK) continue;
    // A full pass at scale 1/8 leaves `used` at the end of the stream with its index filled.
    // Neither this nor the change of scale may influence what is read next.
    used.set(JPG_DEC_PROP_SCALE, 8);
    used.readAll(JPG_LAYER_YCBCR);
    used.set(JPG_DEC_PROP_SCALE, 1);
    // 40 x 33 has 3 by 3 MCUs, so column 1 of row 1 is number 4, and the five MCUs from there
    // reach exactly to the last one.
    ASSERT_TRUE(
        sameOutput(used.read(JPG_LAYER_YCBCR, 1, 1, 5), fresh.read(JPG_LAYER_YCBCR, 1, 1, 5)))
        << seed;
  }
}

}  // namespace
}  // namespace zev::test
