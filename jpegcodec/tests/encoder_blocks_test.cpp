// The transform, the colour conversion, the block coder and their tables.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <numbers>
#include <random>

#include "jpegcodec/src/encoder/fdct_kernels.h"
#include "jpegcodec/src/encoder/rgb_kernels.h"
#include "jpegcodec/tests/encoder_model.h"
#include "jpegcodec/tests/encoder_rig.h"
#include "testing/build_kind.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

// Checks the stages a block passes through: transform with quantisation, colour conversion,
// Huffman coding and the derivation of code tables. Kernels run under a SIMD target are compared
// value by value with their plain counterparts, and the block coder with a model that keeps
// finished bytes apart from pending bits. Fixed cases cover rounding, the limits of the code
// tables and writers that a host supplies.
JpgRecipTable flatQuantiser(int value) {
  model::Quantisers quantisers;
  quantisers.fill(value);
  return model::reciprocalsOf(quantisers);
}

// The 8-point DCT basis at unit length: sqrt(1/8) for the constant function, 1/2 for the others. A
// vertical value times a horizontal one is the weight of a sample in a coefficient.
double basis(int frequency, int position) {
  return std::cos((2 * position + 1) * frequency * std::numbers::pi / 16) *
         (frequency ? 0.5 : std::sqrt(0.125));
}

// White is 127 after the level shift by 128, so DC is 8 * 127 = 1016, and 1016 / 16 = 63.5 becomes
// 63 or 64. Block{63} also demands zeros in the other coefficients.
TEST(Transform, TruncatesOrRounds) {
  const JpgRecipTable quantiser = flatQuantiser(16);
  const Bytes white(64, 255);
  Block block;
  JpgFDCTQ(block.data(), white.data(), 1, 8, &quantiser);
  EXPECT_EQ(block, Block{63});
  JpgFDCTQ_HQ(block.data(), white.data(), 1, 8, &quantiser);
  EXPECT_EQ(block, Block{64});
}

TEST(Transform, IsCloseToTheTrueDct) {
  const JpgRecipTable quantiser = flatQuantiser(2);
  const Bytes samples = randomBytes(64, 1);
  Block block;
  JpgFDCTQ_HQ(block.data(), samples.data(), 1, 8, &quantiser);
  for (int k = 0; k < 64; ++k) {
    double sum = 0;
    for (int i = 0; i < 64; ++i) {
      sum += (samples[i] - 128) * basis(k / 8, i / 8) * basis(k % 8, i % 8);
    }
    // The sum is halved for the quantiser of 2, so the tolerance of 8 is 16 before quantisation.
    EXPECT_NEAR(block[k], sum / 2, 8) << k;
  }
}

// Black and white in the pattern of a basis function drives its coefficient to the limit.
TEST(Transform, KernelsAreExactAtTheExtremesAndAtAnyStep) {
  const JpgRecipTable quantisers[] = {flatQuantiser(1), flatQuantiser(3)};
  forEachSimdTarget([&] {
    for (int pattern = 0; pattern < 128; ++pattern) {
      // Each k gets two opposite patterns: pattern 7 is k = 3 with white where the basis is
      // positive, pattern 6 has black there.
      const int step = 1 + pattern % 5, k = pattern / 2;
      // The last sample lies at 63 * step. Bytes between samples stay random, so a kernel that
      // reads one of them gives a different result.
      Bytes samples = randomBytes(63 * step + 1, pattern);
      for (int i = 0; i < 64; ++i) {
        samples[i * step] =
            (basis(k / 8, i / 8) * basis(k % 8, i % 8) > 0) == pattern % 2 ? 255 : 0;
      }
      // The second source starts at row 7 and steps backwards, which flips the block. One call
      // mixes two quantisers, so each block has to keep its own.
      const jpeg::BlockSource sources[] = {{&samples[0], step, 8 * step, &quantisers[0]},
                                           {&samples[56 * step], step, -8 * step, &quantisers[1]},
                                           {&samples[0], step, 8 * step, &quantisers[1]}};
      for (const auto rounding : {jpeg::Rounding::kTowardZero, jpeg::Rounding::kNearest}) {
        std::array<int16_t, 3 * 64> actual, expected;
        jpeg::transformBlocks(sources, 3, rounding, actual.data());
        for (int i = 0; i < 3; ++i) {
          jpeg::plain::transformBlock(sources[i], rounding, &expected[64 * i]);
        }
        ASSERT_EQ(actual, expected) << pattern;
      }
    }
  });
}

TEST(RgbConversion, KernelsAreExactForEveryColour) {
  forEachSimdTarget([] {
    std::array<uint8_t, 3 * 256> pixels, actual, expected;
    const jpeg::RgbPixels source = {&pixels[0], &pixels[1], &pixels[2], 3, 48};
    // Each pass holds all 256 blues for one red and green. A step of 255 still meets both 0 and
    // 65535, since 255 * 257 = 65535.
    for (int redGreen = 0; redGreen < 65536; redGreen += kSlowBuild ? 255 : 1) {
      for (int i = 0; i < 256; ++i) {
        pixels[3 * i] = redGreen >> 8;
        pixels[3 * i + 1] = redGreen;
        pixels[3 * i + 2] = i;
      }
      jpeg::convertRgb(source, {&actual[0], &actual[256], &actual[512], 16, 16, 0, 0});
      jpeg::plain::convertRgb(source, {&expected[0], &expected[256], &expected[512], 16, 16, 0, 0},
                              16, 16);
      ASSERT_EQ(actual, expected) << redGreen;
    }
  });
}

TEST(RgbConversion, Rgb565HasItsOwnWeights) {
  const std::array<int, 4> kCases[] = {{0xFFFF, 250, 128, 128}, {0xF800, 74, 87, 252}};
  for (const auto& [pixel, luma, blue, red] : kCases) {
    const std::vector<uint16_t> pixels(256, pixel);
    Bytes y(256), cb(64), cr(64), expected(256, luma);
    JpgEncCSC_RGB565_YUV420(pixels.data(), y.data(), cb.data(), cr.data(), 32);
    EXPECT_EQ(std::tie(y, cb, cr), std::tuple(expected, Bytes(64, blue), Bytes(64, red)));
    y.assign(256, 0);
    // Given one pixel, the last of the vector, the call must repeat it over all 256 luma samples.
    // Luma is cleared first, or the values of the call before would pass.
    JpgEncCSC_RGB565_YUV420_LastMCU(&pixels.back(), y.data(), cb.data(), cr.data(), 32, 1, 1);
    EXPECT_EQ(y, expected);
  }
}

/// From nearly empty to as long as a block can be.
Block randomBlock(std::mt19937& random) {
  // The gap is 1 to 64 and the limit 1 to 1023. AC values thus fit 10 bits and DC differences stay
  // within 2046, which the coder accepts.
  const unsigned gap = 1 << random() % 7, limit = (2 << random() % 10) - 1;
  const bool longest = random() % 16 == 0;
  Block block = {};
  for (int16_t& value : block) {
    // The subtraction wraps in unsigned arithmetic and the cast brings the sign back: with limit
    // 3, a remainder of 0 becomes -3.
    if (random() % gap == 0) value = static_cast<int>(random() % (2 * limit + 1) - limit);
    if (longest) value = 1023;
  }
  return block;
}

TEST(BlockCoder, KeepsTheWritersRecordAfterEveryBlock) {
  forEachSimdTarget([] {
    for (const int bufferSize : {1, 100}) {
      Encoder encoder(Noise(JPG_FMT_GRAY, 8, 8));
      ASSERT_EQ(encoder.set(JPG_ENC_PROP_BUFFER_SIZE, bufferSize), JPG_OK);
      JpgHufWriter& writer = *encoder->writer;
      JpgEncCompInfo& luma = *encoder->components[0];
      model::BitCoder expected;
      std::mt19937 random(1);
      size_t handedOn = 0;
      for (int i = 0; i < 500; ++i) {
        const Block block = randomBlock(random);
        // The model must run before JpgEncBlock, which moves the predictor on to this block's DC.
        expected.add(block, luma.predictor, writer.dcCodes[0], writer.acCodes[0]);
        ASSERT_EQ(JpgEncBlock(&writer, block.data(), &luma), JPG_OK);
        // The buffer is handed on whole, and only between blocks: with a size of 100, a block that
        // ends at byte 130 sends all 130.
        if (expected.bytes.size() >= handedOn + bufferSize) handedOn = expected.bytes.size();

        ASSERT_EQ(writer.written, handedOn);
        ASSERT_EQ(writer.cursor - writer.buffer, expected.bytes.size() - handedOn);
        ASSERT_EQ(writer.bytesFree, bufferSize - (writer.cursor - writer.buffer));
        ASSERT_EQ(writer.pendingBits, expected.pending.size());
        ASSERT_EQ(luma.predictor, block[0]);
      }
      ASSERT_EQ(JpgHufFlush(&writer), JPG_OK);
      EXPECT_TRUE(sameBytes(encoder.stream.bytes, expected.bytes));
    }
  });
}

/// A writer of a host, which has exactly its fields and ends where the mapped memory ends.
class GuardedWriter {
 public:
  GuardedWriter() : page_(sysconf(_SC_PAGESIZE)) {
    pages_ = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(pages_, MAP_FAILED);
    EXPECT_EQ(mprotect(static_cast<uint8_t*>(pages_) + page_, page_, PROT_NONE), 0);
    // The writer's last byte is the last one before the protected page, so touching anything past
    // its fields faults. Its size is a multiple of its alignment, which keeps this address
    // aligned.
    writer_ = new (static_cast<uint8_t*>(pages_) + page_ - sizeof(JpgHufWriter)) JpgHufWriter{};
  }
  GuardedWriter(const GuardedWriter&) = delete;
  ~GuardedWriter() { munmap(pages_, 2 * page_); }

  JpgHufWriter* operator->() const { return writer_; }
  operator JpgHufWriter*() const { return writer_; }

 private:
  size_t page_;
  void* pages_;
  JpgHufWriter* writer_;
};

TEST(BlockCoder, EveryFunctionWorksOnAWriterOfTheHostsOwn) {
  Encoder encoder(Noise(JPG_FMT_GRAY, 8, 8));
  const JpgHufWriter& own = *encoder->writer;
  constexpr int kSize = 100;
  for (const bool fails : {false, true}) {
    GuardedWriter writer;
    // A block is coded to its end before the buffer is handed on, so the bytes can run past kSize
    // into the margin.
    Bytes buffer(kSize + JPG_WRITER_MARGIN);
    MemoryStream stream;
    *writer = own;
    writer->buffer = buffer.data();
    writer->size = kSize;
    writer->copy = nullptr;
    writer->copyCount = 0;
    writer->streamHook = fails ? [](int32_t, void*, void*) { return 0; } : MemoryStream::hook;
    ASSERT_EQ(JpgEncHufInit(writer, &stream), JPG_OK);

    // 150 bytes do not fit the buffer of 100, so the dump has to call the hook and a failing hook
    // shows at once.
    const Bytes head = randomBytes(3 * kSize / 2, 1);
    EXPECT_EQ(JpgHufDump(writer, head.data(), static_cast<int32_t>(head.size())),
              fails ? JPG_ERR_WRITE : JPG_OK);
    model::BitCoder expected;
    expected.bytes = head;
    JpgEncCompInfo luma = *encoder->components[0];
    Block captured = {};
    JpgAttachRecord attacher = {};
    // Room for one block: the first mark fills it and must note the bit position then, because by
    // the next mark a second block has been coded. The position includes the 150 bytes of the
    // head, also when the hook fails.
    attacher.capacity = attacher.blocksLeft = 1;
    attacher.blocks = captured.data();
    std::mt19937 random(1);
    size_t afterFirst = 0;
    for (int i = 0; i < 50; ++i) {
      const Block block = randomBlock(random);
      expected.add(block, luma.predictor, own.dcCodes[0], own.acCodes[0]);
      const int result = JpgEncBlock(writer, block.data(), &luma);
      // With a failing hook any result will do here. The flush below must still report the error.
      ASSERT_EQ(result, fails ? result : JPG_OK);
      EXPECT_EQ(JpgEncMarkFisrtMCU(writer, block.data(), &attacher), JPG_OK);
      if (i == 0) afterFirst = 8 * expected.bytes.size() + expected.pending.size();
    }
    EXPECT_EQ(JpgHufFlush(writer), fails ? JPG_ERR_WRITE : JPG_OK);
    EXPECT_EQ(attacher.secondMcuPosition, afterFirst);
    EXPECT_TRUE(sameBytes(stream.bytes, fails ? Bytes{} : expected.bytes));

    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    EXPECT_EQ(JpgStreamWrite(writer, file.get(), head.data(), 10, nullptr), 10);
    EXPECT_EQ(writer->copyCount, 0);
  }
}

TEST(BlockCoder, RefusesWhatItsTablesCannotCode) {
  // The predictor starts at 0, so a DC value is its own difference: 2047 takes 11 bits, 2048 takes
  // 12. AC values stop at 10 bits. The clip tables code a run of 3 zeros (position 4) but neither
  // 4 zeros (position 5) nor the 16-zero code that position 17 needs.
  const struct {
    bool clip;
    int zigzag, value, result;
  } kCases[] = {{false, 0, -2047, JPG_OK},
                {false, 0, 2048, JPG_ERR_OVERFLOW},
                {false, 63, 1023, JPG_OK},
                {false, 1, -1024, JPG_ERR_OVERFLOW},
                {false, 9, -32768, JPG_ERR_OVERFLOW},
                {true, 4, 1023, JPG_OK},
                {true, 5, 1, JPG_ERR_OVERFLOW},
                {true, 17, 1, JPG_ERR_OVERFLOW}};
  for (const auto& c : kCases) {
    Encoder encoder(Noise(JPG_FMT_GRAY, 8, 8));
    if (c.clip) JpgEncSetClipHuffTable(encoder);
    Block block = {};
    block[jpg_natural_order[c.zigzag]] = c.value;
    EXPECT_EQ(JpgEncBlock(encoder->writer, block.data(), encoder->components[0]), c.result)
        << &c - kCases;
  }
}

TEST(CodeTables, InvalidTablesAreNotMarked) {
  Encoder encoder(Noise(JPG_FMT_GRAY, 8, 8));
  // The counts are by code length. In the first table 5 gets code 0 and 200 gets code 10, so
  // length and code are both 2. The second would need the all-ones code 11, which JPEG forbids,
  // and the third lists a symbol twice.
  const std::pair<JpgHuffTable, int> kCases[] = {
      {{{0, 1, 1}, {5, 200}, 0}, 1}, {{{0, 1, 2}, {5, 6, 7}, 0}, 0}, {{{0, 1, 1}, {5, 5}, 0}, 0}};
  for (auto [table, pending] : kCases) {
    JpgHuffCode codes[256] = {};
    JpgEncDeriveHuffTable(encoder, &table, codes);
    EXPECT_EQ(table.pending, pending);
    EXPECT_EQ(std::pair(+codes[200].length, +codes[200].code), std::pair(2 * pending, 2 * pending));
  }
}

}  // namespace
}  // namespace zev::test
