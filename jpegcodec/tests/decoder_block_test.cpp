// The reader's record and the exported block decoders, on hand-made bits.

#include <string>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/src/decoder/sequential_blocks.h"
#include "jpegcodec/tests/decoder_files.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::test {
namespace {

using namespace jpeg;

/// A decoder with the standard's luminance tables whose reader is bound to other data.
struct Rig {
  // The host first parses a valid 8 by 8 grey file, which sets up tables and component.
  // JpgDecHufInit then points the same reader at the test's own data, so the blocks are decoded
  // with tables that do not come from that data.
  explicit Rig(Bytes data, int bufferSize = 0)
      : host(makeFile({.width = 8, .height = 8, .components = 1}), decoderParam(0, bufferSize)),
        stream{std::move(data)} {
    JpgDecHufInit(&reader, &stream);
  }

  // Counts the bits consumed since the start of the data, stuffed bytes included. With the cursor
  // 4000 bytes in and five bits left in that byte, the result is 8 * 4000 + 8 - 5 = 32003.
  int position() const {
    return 8 * (reader.bufferPosition + (reader.cursor - reader.buffer)) + 8 - reader.bitsLeft;
  }

  // Members are initialised in this order: the two references below are taken from the host's
  // handle, so the host has to come before them, and the stream has to exist before the
  // constructor body binds it.
  DecoderHost host;
  MemoryStream stream;
  JpgHufReader& reader = *host.handle->reader;
  JpgCompInfo& component = *host.handle->components[0];
  Block block{};
};

/// Packs a text of 0s and 1s as entropy-coded data.
Bytes packed(std::string bits) {
  std::erase(bits, ' ');
  // The size is unsigned, so the negation wraps and the remainder is the number of bits missing:
  // 13 bits get three more, 16 get none. JPEG pads its last byte with 1s.
  bits.append(-bits.size() % 8, '1');
  Bytes bytes;
  for (size_t i = 0; i < bits.size(); i += 8) {
    bytes.push_back(std::stoi(bits.substr(i, 8), nullptr, 2));
    // A data byte of 0xFF is followed by a stuffed zero, or the reader would take it for the start
    // of a marker.
    if (bytes.back() == 0xFF) bytes.push_back(0);
  }
  return bytes;
}

Block blockOf(std::initializer_list<std::pair<int, int>> valuesByZigzagIndex) {
  Block block{};
  for (const auto& [index, value] : valuesByZigzagIndex) block[jpg_natural_order[index]] = value;
  return block;
}

TEST(DecoderReader, CountsItsWindowAndClosesTheDataWithAMarker) {
  Rig exact(Bytes(4096));
  EXPECT_TRUE(exact.reader.ended);
  // The whole stream fits the window, so the two bytes of the closing marker are counted too: 4096
  // + 2.
  EXPECT_EQ(exact.reader.remaining, 4098);
  EXPECT_EQ(JpgHufRead(&exact.reader), JPG_ERR_STREAM);

  Rig longer(randomBytes(4096 + 50, 1));
  JpgHufReader& reader = longer.reader;
  EXPECT_EQ(std::tuple(reader.ended, reader.remaining, reader.lookAhead), std::tuple(0, 4096, 50));
  // Bit 32003 lies in byte 4000 with three bits used, so 4096 - 4000 = 96 bytes and five bits
  // remain.
  EXPECT_EQ(JpgHufReset(&reader, 8 * 4000 + 3), JPG_OK);
  EXPECT_EQ(std::tuple(reader.bufferPosition, reader.remaining, reader.bitsLeft),
            std::tuple(0, 96, 5));

  // Runs ten bytes past the window into the look-ahead, as a long block may. The next read must
  // carry on from byte 4000 + 106 = 4106 and not from the window's start.
  reader.cursor += 106;
  reader.remaining -= 106;
  EXPECT_EQ(JpgHufRead(&reader), JPG_OK);
  EXPECT_EQ(std::tuple(reader.ended, reader.bufferPosition), std::tuple(1, 4096));
  EXPECT_TRUE(sameBytes({reader.cursor, static_cast<size_t>(reader.remaining)},
                        joined({slice(longer.stream.bytes, 4106), {0xFF, kEoi}})));
}

// The limit is tested after a coefficient is stored, so the one that reaches or passes it is still
// kept. In the first case runs of 9, 12 and 6 lead to indices 10, 23 and 30; 30 passes 24, and the
// next coefficient, at 40, is read but dropped.
TEST(DecoderBlock, StoresUpToTheCoefficientThatReachesTheLimit) {
  // The codes of T.81 tables K.3 and K.5. A coefficient is its run, then a value of +1.
  const std::string dcOfMinus3 = "011 00 ", zeros16 = "11111111001 ", end = "1010";
  const std::string run0 = "00 1 ", run3 = "111010 1 ", run6 = "1111011 1 ", run9 = "111111001 1 ",
                    run12 = "1111111010 1 ", run13 = "11111111000 1 ";
  const struct {
    int limit;
    std::string bits;
    Block stored;
    int last;
  } cases[] = {
      {24, run9 + run12 + run6 + run9 + end, blockOf({{0, -3}, {10, 1}, {23, 1}, {30, 1}}), 30},
      {24, run9 + run12 + run0 + run0 + end, blockOf({{0, -3}, {10, 1}, {23, 1}, {24, 1}}), 24},
      {24, run9 + run9 + zeros16 + run3 + end, blockOf({{0, -3}, {10, 1}, {20, 1}}), 20},
      {63, zeros16 + zeros16 + zeros16 + run13 + run0, blockOf({{0, -3}, {62, 1}, {63, 1}}), 63},
      {0, run0 + end, blockOf({{0, -3}}), 0},
  };
  for (const auto& [limit, bits, stored, last] : cases) {
    const std::string all = dcOfMinus3 + bits;
    const Bytes data = packed(all);
    Rig rig(data);
    rig.reader.storeLimit = limit;
    EXPECT_EQ(JpgDecBlock(&rig.reader, rig.block.data(), &rig.component), JPG_OK);
    EXPECT_EQ(rig.block, stored) << bits;
    EXPECT_EQ(rig.component.lastIndex, last);
    const int stuffing = 8 * std::ranges::count(data, 0xFF);
    // Dropped coefficients must still be consumed, or the next block would start in the wrong
    // place. The expected position is the count of bits without the spaces, plus eight for each
    // stuffed byte.
    EXPECT_EQ(rig.position(), all.size() - std::ranges::count(all, ' ') + stuffing) << bits;
  }
}

TEST(DecoderBlock, StopsAtAMarkerAndLeavesItPending) {
  Rig rig(joined({packed("011 11  00 1"), {0xFF, kRst0, 0, 0}}));
  // The second call finds no data left and must change nothing. Position 24 is the eight data bits
  // plus the 16 of the marker.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(JpgDecBlock(&rig.reader, rig.block.data(), &rig.component), JPG_OK);
    EXPECT_EQ(rig.block, blockOf({{0, 3}, {1, 1}}));
    EXPECT_EQ(rig.reader.pendingMarker, kRst0);
    EXPECT_EQ(rig.position(), 24);
  }
}

TEST(DecoderBlock, ThatEndsInsideTheClosingMarkerLeavesItToTheParser) {
  // Coefficient 63 is cut off between its code and its six bits.
  Rig rig(packed("010 0  11111111001 11111111001 11111111001  11111111000 1  1111000"));
  EXPECT_EQ(JpgDecBlock(&rig.reader, rig.block.data(), &rig.component), JPG_OK);
  // The missing six bits come from the 0xFF of the closing marker. Six 1s read as +63.
  EXPECT_EQ(rig.block, blockOf({{0, -1}, {62, 1}, {63, 63}}));
  EXPECT_EQ(JpgDecReadHeader(rig.host.handle), JPG_OK);
}

TEST(DecoderBlock, MayBeLongerThanTheLookAheadWhereverTheWindowEnds) {
  std::string bits = "00";
  for (int i = 0; i < 63; ++i) bits += "1111111110000011 1111111111";  // Each is +1023.
  const Bytes data = packed(bits);
  ASSERT_GT(data.size(), 256u);
  Block expected;
  expected.fill(1023);
  expected[0] = 0;
  // Each coefficient takes 26 bits, so the block has 2 + 63 * 26 = 1640 bits before stuffing.
  // Small windows end many times within it, at changing places.
  for (int bufferSize = 1; bufferSize < 400; ++bufferSize) {
    Rig rig(data, bufferSize);
    ASSERT_EQ(JpgDecBlock(&rig.reader, rig.block.data(), &rig.component), JPG_OK);
    ASSERT_EQ(rig.block, expected) << bufferSize;
  }
}

TEST(DecoderBlock, AgreesWithTheMcuLoopsShortcutsOnAnyBits) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    const Bytes data = randomBytes(600, seed);
    // The two decoders get the same bytes but different windows, 1 to 196 bytes for the fast one,
    // so a difference in refilling shows up as well.
    Rig plain(data), fast(data, 1 + 5 * seed);
    const int limit = std::array{63, 24, 4, 0}[seed % 4];
    plain.reader.storeLimit = limit;
    while (!plain.reader.pendingMarker) {
      Block block{};
      DecodedMcu mcu;
      ASSERT_EQ(JpgDecBlock(&plain.reader, block.data(), &plain.component), JPG_OK);
      ASSERT_EQ(decodeMcu(*fast.host.handle, limit, mcu), JPG_OK);
      ASSERT_EQ(std::to_array(mcu.blocks[0]), block) << seed;
      ASSERT_EQ(fast.component.lastIndex, plain.component.lastIndex);
      ASSERT_EQ(fast.position(), plain.position());
    }
    EXPECT_EQ(fast.reader.pendingMarker, plain.reader.pendingMarker);
  }
}

TEST(DecoderBlock, ARefinementThatOvershootsStaysInsideTheBlock) {
  Rig rig(packed("11011 0  0 1"));  // Hand-made for a table whose code 11011 is run 2, size 1.
  JpgHuffTable& table = *rig.host.handle->acTables[0];
  // Swapping the two symbols keeps each in the table once while giving the code a new meaning. The
  // lookup is rebuilt by the next call, where 0x10 selects AC table 0.
  std::swap(*std::ranges::find(table.values, 0x12), *std::ranges::find(table.values, 0x21));
  ASSERT_EQ(JpgDecSetHuffTable(rig.host.handle, 0, 0x10), JPG_OK);
  rig.reader.spectralStart = 61;
  rig.block = blockOf({{61, 2}, {63, 2}});
  EXPECT_EQ(JpgDecBlockACRefine(&rig.reader, rig.block.data(), &rig.component), JPG_OK);
  // The run needs two zeros, but only index 62 is one. The correction bits 0 and 1 go to 61 and
  // 63, the walk leaves the block, and the new -1 lands on 63.
  EXPECT_EQ(rig.block, blockOf({{61, 2}, {63, -1}}));
  EXPECT_EQ(rig.position(), 8);
}

TEST(DecoderMcu, TheRgbFunctionAndAnImpossibleScaleDoNothing) {
  Rig rig(Bytes(10));
  EXPECT_EQ(JpgDecRGBMCU(rig.host.handle, 0, 0), JPG_OK);
  EXPECT_EQ(rig.position(), 0);
  Bytes samples(8);
  JpgDecStuff(samples.data(), 1, 1, 4);
  JpgDecStuff(samples.data() + 1, 2, 4, 2);
  // The first call writes nothing. The second fills a 2 by 2 square from index 1 with steps of 2
  // and 4, which gives indices 1, 3, 5 and 7.
  EXPECT_EQ(samples, (Bytes{0, 128, 0, 128, 0, 128, 0, 128}));
}

}  // namespace
}  // namespace zev::test
