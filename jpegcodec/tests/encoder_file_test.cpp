// The segments of the file, and the ways in which it reaches the host.

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "jpegcodec/tests/encoder_rig.h"

namespace zev::test {
namespace {

/// The header's segments with their markers, up to the scan header.
std::vector<Bytes> segmentsOf(const Bytes& file) {
  std::vector<Bytes> segments;
  // Starts after the two bytes of the SOI marker and stops once the segment just stored is the
  // scan header, 0xDA.
  for (size_t at = 2; segments.empty() || segments.back()[1] != 0xDA;
       at += segments.back().size()) {
    // The big-endian length counts itself but not the marker, so a segment is 2 bytes longer: JFIF
    // at 2 has length 16 and ends with byte 19. Taking at() of the last byte, then adding 1,
    // throws on a truncated file yet allows a segment that ends with it.
    segments.emplace_back(&file.at(at), &file.at(at + 1 + 256 * file[at + 2] + file[at + 3]) + 1);
  }
  return segments;
}

std::vector<std::pair<int, int>> outlineOf(const Bytes& file) {
  std::vector<std::pair<int, int>> outline;
  for (const Bytes& segment : segmentsOf(file)) {
    // The marker's second byte with the value its length field should hold.
    outline.emplace_back(segment[1], segment.size() - 2);
  }
  return outline;
}

TEST(File, HasItsSegmentsInOrder) {
  const Noise input(JPG_FMT_YUV420P, 300, 20);
  Encoder encoder(input);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 3), JPG_OK);
  const Bytes& file = encoder.encode(input);
  // The table lengths follow from their contents: 2 + 1 + 64 = 67 for a quantiser, 2 + 1 + 16 + 12
  // = 31 for the DC codes and 2 + 1 + 16 + 162 = 181 for the AC codes.
  const std::vector<std::pair<int, int>> outline = {
      {0xE0, 16},  {0xE1, 662}, {0xDB, 67},  {0xDB, 67}, {0xC0, 17}, {0xC4, 31},
      {0xC4, 181}, {0xC4, 31},  {0xC4, 181}, {0xDD, 4},  {0xDA, 12}};
  ASSERT_EQ(outlineOf(file), outline);
  const auto segments = segmentsOf(file);
  EXPECT_EQ(segments[0],
            (Bytes{0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  // Height comes before width: 0, 20 is 20 and 1, 44 is 256 + 44 = 300. Luma is sampled 2x2 and
  // uses quantiser 0, and both chroma components share quantiser 1.
  EXPECT_EQ(segments[4],
            (Bytes{0xFF, 0xC0, 0, 17, 8, 0, 20, 1, 44, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
  EXPECT_EQ(segments[10], (Bytes{0xFF, 0xDA, 0, 12, 3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0}));
  // Restart markers change the bytes of the scan but must not change the coefficients.
  EXPECT_TRUE(blocksIn(file) == blocksIn(Encoder(input).encode(input)));
}

TEST(File, ExifTakesThePlaceOfJfif) {
  const Noise input(JPG_FMT_GRAY, 8, 8);
  // The longest payload that fits: 2 bytes of length, 4 of "Exif" and 65529 make 65535, the most a
  // 16-bit length can say.
  const Bytes exif = randomBytes(65529, 1);
  Encoder encoder(input);
  ASSERT_EQ(JpgEncoderSetProp(encoder, JPG_ENC_PROP_EXIF, exif.data(), exif.size()), JPG_OK);
  const Bytes& file = encoder.encode(input);
  const std::vector<std::pair<int, int>> outline = {
      {0xE1, 65535}, {0xE1, 662}, {0xDB, 67}, {0xC0, 11}, {0xC4, 31}, {0xC4, 181}, {0xDA, 8}};
  ASSERT_EQ(outlineOf(file), outline);
  // The name follows the SOI marker, the segment's marker and its length, 2 bytes each. The
  // payload comes right after it, at 10.
  EXPECT_EQ(std::memcmp(&file[6], "Exif", 4), 0);
  EXPECT_TRUE(sameBytes({&file[10], exif.size()}, exif));
}

TEST(File, QuantisersAreLibjpegsWithChromaCapped) {
  const Noise input(JPG_FMT_YUV420P, 8, 8);
  // Reads the tables back from an encoded file. The default angle of 180 leaves them as they are,
  // so they can be compared with the peer's.
  const auto ours = [&](int quality, int angle = 180) {
    Encoder encoder(input);
    EXPECT_EQ(encoder.set(JPG_ENC_PROP_QUALITY, quality), JPG_OK);
    EXPECT_EQ(encoder.set(JPG_ENC_PROP_ROTATION, angle), JPG_OK);
    return peerDecode(encoder.encode(input)).components;
  };
  for (const int quality : {25, 40, 49, 50, 85, 100}) {
    const auto peer =
        peerDecode(peerEncode({.width = 1, .height = 1, .quality = quality}, Bytes(3)));
    // One black pixel is enough, as only the quality shapes these tables.
    for (const int i : {0, 1}) {
      EXPECT_EQ(ours(quality)[i].quantisers, peer.components[i].quantisers);
    }
  }
  // At quality 0 luma reaches 255 while chroma stays below it, with 41 for DC and 238 for the
  // highest frequency.
  EXPECT_EQ(ours(0)[0].quantisers[0], 255);
  EXPECT_EQ(ours(0)[1].quantisers[0], 41);
  EXPECT_EQ(ours(0)[1].quantisers[63], 238);
  // A quarter turn swaps rows and columns. The luma table at quality 50 begins 16, 11 in its first
  // row and has 12 below the 16, so after the swap entry 1 is 12 and entry 8 is 11.
  EXPECT_EQ(ours(50, 270)[0].quantisers[1], 12);
  EXPECT_EQ(ours(50, 90)[0].quantisers[8], 11);
}

TEST(File, IsTheSameAndPatchedForEveryBufferSize) {
  const Noise input(JPG_FMT_YUV420P, 40, 37);
  Encoder reference(input);
  reference.set(JPG_ENC_PROP_RESTART_INTERVAL, 2);
  Bytes expected = reference.encode(input);
  // A patch finds the size fields in the stream, in the buffer or in both.
  std::ranges::copy(Bytes{3, 4, 1, 2}, &expected[827]);
  // The four size bytes lie at 827 to 830: 822 bytes of earlier segments, then the frame header's
  // marker, length and precision. The sizes around them put the buffer's end before, inside and
  // after the fields, and 1 << 20 keeps the whole file in the buffer.
  for (const int size : {1, 2, 3, 826, 827, 828, 829, 830, 831, 1 << 20}) {
    SCOPED_TRACE(size);
    JpgEncCreateParam param = input.createParam(nullptr, nullptr);
    param.bufferSize = size;
    Encoder encoder(param);
    encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 2);
    // The header must exist before it can be patched. The patch changes what the header says, not
    // the rows the encoder expects, so the 40x37 image is still coded in full.
    ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
    ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PATCH_SIZE, JpgSizeValue{0x102, 0x304}), JPG_OK);
    EXPECT_TRUE(sameBytes(encoder.encode(input), expected));
  }
}

TEST(File, StdioGetsACopyThatGrowsAndIsPatched) {
  const Noise input(JPG_FMT_YUV444P, 64, 64);
  const Bytes expected = Encoder(input).encode(input);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
  // With no hook, the stream is taken as a stdio file.
  JpgEncCreateParam param = input.createParam(file.get(), nullptr);
  param.height = 0;
  Encoder encoder(param);
  ASSERT_EQ(input.feed(encoder, 0, 64), JPG_OK);
  // Asked twice, because the first answer must not change the second.
  for (int i = 0; i < 2; ++i) {
    int64_t size = 0;
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_FILE_SIZE, size), JPG_OK);
    EXPECT_EQ(size, expected.size());
  }
  // The height was unknown at the start, so this patch gives the header the 64 rows that the
  // expected file has.
  ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PATCH_SIZE, JpgSizeValue{64, 64}), JPG_OK);
  int32_t length = 0;
  const uint8_t* copy = JpgEncoderGetOut(encoder, &length);
  EXPECT_TRUE(sameBytes({copy, copy + length}, expected));

  ASSERT_EQ(encoder.destroy(), JPG_OK);
  // One byte more than expected, so that a file which is too long is noticed as well.
  Bytes stored(expected.size() + 1);
  std::rewind(file.get());
  stored.resize(std::fread(stored.data(), 1, stored.size(), file.get()));
  EXPECT_TRUE(sameBytes(stored, expected));
}

// The 40x16 image has three MCUs of six blocks. The record behind it takes 812 bytes: a head of
// 40, the first MCU's 6 * 128 = 768, and 4 that repeat the size 808, which is 0x328 with its low
// byte first.
TEST(File, AttacherHoldsTheFirstMcuAndTheEndState) {
  const Noise input(JPG_FMT_YUV420P, 40, 16);
  Encoder encoder(input);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 1), JPG_OK);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_ATTACHER, 1), JPG_OK);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_INDEX_INTERVAL, 1), JPG_OK);
  ASSERT_EQ(input.feed(encoder, 0, 16), JPG_OK);
  // Where the index puts the start of the second MCU. The attacher must report the same position
  // in its head.
  const uint32_t secondMcu = encoder->index->positions[1];
  const Bytes& file = encoder.finish();

  const Bytes image = Encoder(input).encode(input);
  ASSERT_EQ(file.size(), image.size() + 812);
  // The restart interval of 1 leaves no trace: the image equals one encoded without it.
  EXPECT_TRUE(sameBytes({file.data(), image.size()}, image));
  const std::vector<Block> blocks = blocksIn(image);
  EXPECT_EQ(std::memcmp(&file[image.size() + 40], blocks.data(), 768), 0);
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0x28, 3, 0, 0}));

  std::array<uint32_t, 10> head;
  std::memcpy(head.data(), &file[image.size()], 40);
  // The cast to uint16_t keeps a negative DC out of the upper half: -3 becomes 0xFFFD, not
  // 0xFFFFFFFD.
  const auto dc = [&](int block) -> uint32_t { return static_cast<uint16_t>(blocks[block][0]); };
  // Blocks 15, 16 and 17 are the last luma, Cb and Cr blocks, whose DCs are the final predictors.
  // The last word is compared with itself here and checked on its own below.
  EXPECT_EQ(head, (std::array<uint32_t, 10>{808, 6, 0, 0, 0, 0, dc(15) | dc(16) << 16, dc(17),
                                            secondMcu, head[9]}));
  // The last word is a length in bits. Rounded up to bytes, it covers the file up to the two bytes
  // of the end marker.
  EXPECT_EQ((head[9] + 7) / 8, image.size() - 2);
}

TEST(File, CancelledCodingGoesOnAtTheNextRow) {
  const Noise input(JPG_FMT_YUV420P, 20, 60);
  Encoder encoder(input);
  std::vector<int> heard;
  // A result other than 0 cancels. Here that happens after the second of four MCU rows.
  const JpgProgressFunc hook = [](int32_t percent, void* list) -> int32_t {
    static_cast<std::vector<int>*>(list)->push_back(percent);
    return percent == 50;
  };
  ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PROGRESS, JpgProgressValue{hook, &heard}), JPG_OK);
  EXPECT_EQ(input.feed(encoder, 0, 60), JPG_ERR_CANCELLED);
  // Both rows coded before the cancellation stand, so the input goes on at row 32. The last MCU
  // row reports 100, and one more 100 follows within the same call.
  EXPECT_EQ(input.feed(encoder, 32, 28), JPG_OK);
  EXPECT_EQ(heard, (std::vector{25, 50, 75, 100, 100}));
  EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
}

TEST(File, CancelledRowsDoNotCountTowardAnUnknownHeight) {
  const Noise input(JPG_FMT_YUV420P, 20, 40);
  JpgEncCreateParam param = input.createParam(nullptr, nullptr);
  param.height = 0;
  Encoder encoder(param);
  // The first call spans three MCU rows, so 33 comes after the first of them. If all its 40 rows
  // counted, the height would end as 40 + 24 = 64 instead of 40.
  const JpgProgressFunc hook = [](int32_t percent, void*) -> int32_t { return percent == 33; };
  ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PROGRESS, JpgProgressValue{hook, nullptr}), JPG_OK);
  EXPECT_EQ(input.feed(encoder, 0, 40), JPG_ERR_CANCELLED);
  EXPECT_EQ(input.feed(encoder, 16, 24), JPG_OK);
  EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
}

TEST(File, ContinuationRewritesItsHeaderForANewQuality) {
  const Noise input(JPG_FMT_YUV420P, 16, 16);
  JpgEncCreateParam param = input.createParam(nullptr, nullptr);
  param.continuation = 1;
  Encoder encoder(param), plain(input);
  plain.set(JPG_ENC_PROP_QUALITY, 30);
  // Taken before any row is fed, so that the end of the test can compare just this much of the
  // other encoder's file.
  const size_t headerSize = encoder.stream.bytes.size();
  ASSERT_EQ(input.feed(encoder, 0, 16), JPG_OK);

  EXPECT_EQ(JpgSetQuality(encoder, 30), JPG_ERR_UNSUPPORTED);
  // The header is rewritten in place, which takes a stream that can seek. The refusal must leave
  // the encoder able to try again.
  encoder.stream.seekable = false;
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_QUALITY, 30), JPG_ERR_STREAM);
  encoder.stream.seekable = true;
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_QUALITY, 30), JPG_OK);
  // The new quality begins the frame again: the rows fed before are gone and the header with the
  // new tables remains.
  EXPECT_TRUE(sameBytes(encoder.finish(), {plain.encode(input).data(), headerSize}));
}

/// The planes of an input, each copied into memory that ends where the plane ends.
struct GuardedInput {
  explicit GuardedInput(const EncoderInput& input) : pitches(input.pitches) {
    for (size_t i = 0; i < memory.size(); ++i) {
      if (!input.planes[i]) continue;
      // Two-plane formats point into one block: keep the offset of each plane within it.
      const size_t owner = input.memory[i].empty() ? 1 : i;
      const ptrdiff_t offset = input.planes[i] - input.memory[owner].data();
      // The first plane that needs a block copies it. A second plane in the same block finds the
      // copy and adds its own offset.
      if (!memory[owner]) {
        memory[owner] = std::make_unique<GuardedBytes>(input.memory[owner].size());
        std::ranges::copy(input.memory[owner], memory[owner]->data());
      }
      planes[i] = memory[owner]->data() + offset;
    }
  }

  // The planes go in unmoved, whatever startRow says, so they suit calls that begin at row 0.
  int feed(JpgEncContext* encoder, int32_t startRow, uint32_t rows) const {
    return JpgEncoderScanlines(encoder, planes.data(), pitches.data(), &startRow, &rows);
  }

  std::array<std::unique_ptr<GuardedBytes>, 3> memory;
  std::array<uint8_t*, 3> planes = {};
  std::array<int32_t, 3> pitches;
};

// In continuation mode a call's rows may run past the frame's height, and a new quality, size or
// subsampling would begin the frame again. From the progress hook, in the middle of a call, such
// changes are refused, and the call reads only the rows it was given.
TEST(File, AProgressHookCannotBeginTheFrameAgain) {
  struct Hook {
    const char* name;
    std::function<int(JpgEncContext*, const GuardedInput&)> act;
  };
  const Hook kHooks[] = {
      {"quality",
       [](JpgEncContext* encoder, const GuardedInput&) {
         const int64_t quality = 90;
         return JpgEncoderSetProp(encoder, JPG_ENC_PROP_QUALITY, &quality, sizeof quality);
       }},
      {"size",
       [](JpgEncContext* encoder, const GuardedInput&) {
         // Differs from the frame's 24x16, so accepting it would mean a new frame.
         const JpgSizeValue size = {24, 32};
         return JpgEncoderSetProp(encoder, JPG_ENC_PROP_SIZE, &size, sizeof size);
       }},
      {"subsampling",
       [](JpgEncContext* encoder, const GuardedInput&) {
         // Any other takes RGB pixels; even the same one sets the MCUs up again.
         const int32_t subsampling =
             encoder->format == JPG_FMT_RGB24 ? JPG_SAMPLING_444 : JPG_SAMPLING_420;
         return JpgEncoderSetProp(encoder, JPG_ENC_PROP_SUBSAMPLING, &subsampling,
                                  sizeof subsampling);
       }},
      {"header",
       [](JpgEncContext* encoder, const GuardedInput&) { return JpgEncWriteHeader(encoder); }},
      {"trailer",
       [](JpgEncContext* encoder, const GuardedInput&) { return JpgEncoderFlushBuf(encoder); }},
      {"rows", [](JpgEncContext* encoder,
                  const GuardedInput& input) { return input.feed(encoder, 0, 16); }},
  };
  for (const int format : {JPG_FMT_RGB24, JPG_FMT_RGB565, JPG_FMT_YUV420P, JPG_FMT_NV21}) {
    // Two MCU rows, the second of them short, for a frame of one.
    const Noise input(format, 24, 20);
    const GuardedInput guarded(input);
    JpgEncCreateParam param = input.createParam(nullptr, nullptr);
    param.height = 16;
    param.continuation = 1;
    // Codes the same rows without a hook, as the bytes that a refused change must leave untouched.
    Encoder plain(param);
    ASSERT_EQ(guarded.feed(plain, 0, 20), JPG_OK);
    for (const Hook& hook : kHooks) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", " << hook.name);
      Encoder encoder(param);
      struct Call {
        const Hook& hook;
        const GuardedInput& input;
        JpgEncContext* encoder;
        int result = -1;
      } call = {hook, guarded, encoder};
      const JpgProgressFunc progress = [](int32_t, void* user) -> int32_t {
        auto& at = *static_cast<Call*>(user);
        // Acts at the first report only: -1 means not yet tried, and the stored result stops later
        // reports from trying again.
        if (at.result == -1) at.result = at.hook.act(at.encoder, at.input);
        return 0;
      };
      ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PROGRESS, JpgProgressValue{progress, &call}), JPG_OK);
      EXPECT_EQ(guarded.feed(encoder, 0, 20), JPG_OK);
      EXPECT_EQ(call.result, JPG_ERR_UNSUPPORTED);
      EXPECT_TRUE(sameBytes(encoder.stream.bytes, plain.stream.bytes));
      // Once the call has returned, the change is made.
      EXPECT_EQ(hook.act(encoder, guarded), JPG_OK);
    }
  }
}

// The hook hears 100 once a call has coded its last MCU. A trailer from there ends the file as one
// right after the call would, also while the image has rows to come.
TEST(File, ATrailerFromTheHooksLastCallIsOneAfterTheCall) {
  const struct {
    const char* name;
    // Height 0 is an unknown height. In continuation mode the height is that of a frame, 16 rows,
    // while the input has 40 in each case.
    int format, height, continuation;
    int trailerCall;  ///< Of the calls of 16, 16 and 8 rows.
  } kCases[] = {
      {"after the last rows", JPG_FMT_YUV420P, 40, 0, 2},
      {"after the last rows, RGB", JPG_FMT_RGB24, 40, 0, 2},
      {"after the last rows of an unknown height", JPG_FMT_NV21, 0, 0, 2},
      {"after a frame", JPG_FMT_YUV420P, 16, 1, 1},
      {"before the last rows", JPG_FMT_YUV420P, 40, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Noise input(c.format, 24, 40);
    JpgEncCreateParam param = input.createParam(nullptr, nullptr);
    param.height = c.height;
    param.continuation = c.continuation;
    // Both get the same rows. One is ended after the call returns, the other from its hook during
    // the call.
    Encoder after(param), within(param);
    struct Attempt {
      JpgEncContext* encoder;
      const MemoryStream& stream;
      bool armed = false;
      int result = -1;
      size_t streamed = 0;
    } attempt = {within, within.stream};
    const JpgProgressFunc hook = [](int32_t percent, void* user) -> int32_t {
      auto& at = *static_cast<Attempt*>(user);
      // Calls before the chosen one also report 100, hence the flag. The chosen call may report it
      // twice, and the result keeps the second report from ending the file again.
      if (at.armed && percent == 100 && at.result == -1) {
        at.result = JpgEncoderFlushBuf(at.encoder);
        // Noted inside the hook, to show later that the rest of the call wrote nothing.
        at.streamed = at.stream.bytes.size();
      }
      return 0;
    };
    ASSERT_EQ(within.setValue(JPG_ENC_PROP_PROGRESS, JpgProgressValue{hook, &attempt}), JPG_OK);
    for (int call = 0, row = 0; row < input.height; ++call, row += 16) {
      const int rows = std::min(16, input.height - row);
      ASSERT_EQ(input.feed(after, row, rows), JPG_OK);
      attempt.armed = call == c.trailerCall;
      ASSERT_EQ(input.feed(within, row, rows), JPG_OK);
      if (!attempt.armed) continue;
      EXPECT_EQ(JpgEncoderFlushBuf(after), JPG_OK);
      EXPECT_EQ(attempt.result, JPG_OK);
      // The file reached the stream before the call returned, and the call wrote nothing more.
      EXPECT_EQ(attempt.streamed, within.stream.bytes.size());
      EXPECT_TRUE(sameBytes(within.stream.bytes, after.stream.bytes));
      // The trailer ends a plain file, even with rows left to feed. In continuation mode the third
      // call still follows it.
      if (!c.continuation) break;
    }
    EXPECT_TRUE(sameBytes(within.finish(), after.finish()));
  }
}

TEST(File, AnEncoderPassesItsSettingsOn) {
  const Noise input(JPG_FMT_NV12, 40, 40);
  Encoder first(input), second(input);
  first.set(JPG_ENC_PROP_QUALITY, 150);
  first.set(JPG_ENC_PROP_QUALITY_MODE, JPG_ENC_QUALITY_MODE_ROUNDING);
  first.set(JPG_ENC_PROP_RESTART_INTERVAL, 2);
  // The first encoder has already coded its rows when it passes its settings on, and the second
  // must not inherit them.
  ASSERT_EQ(input.feed(first, 0, 40), JPG_OK);

  second.destroy();
  const JpgEncCreateParam param = input.createParam(&second.stream, MemoryStream::hook);
  // The new encoder takes the place of the destroyed one in the same wrapper, so encode() and the
  // stream keep working with it.
  ASSERT_EQ(JpgEncInitFromEnc(&second.handle, &param, first, JPG_HUFFMAN_SOURCE), JPG_OK);
  int64_t quality = 0, mode = 0;
  EXPECT_EQ(second.get(JPG_ENC_PROP_QUALITY, quality), JPG_OK);
  EXPECT_EQ(second.get(JPG_ENC_PROP_QUALITY_MODE, mode), JPG_OK);
  // The quality is handed on as it was set, 150.
  EXPECT_EQ(quality, 150);
  EXPECT_EQ(mode, JPG_ENC_QUALITY_MODE_ROUNDING);
  EXPECT_TRUE(sameBytes(second.encode(input), first.finish()));
}

}  // namespace
}  // namespace zev::test
