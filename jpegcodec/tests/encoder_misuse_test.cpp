// Bad arguments, calls out of turn, and streams and memory that fail.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "jpegcodec/src/common/memory.h"
#include "jpegcodec/tests/encoder_rig.h"
#include "testing/faults.h"
#include "testing/guarded_bytes.h"

namespace zev::test {
namespace {

// The rows mark the edges of each range: 65535 is accepted for both sides and 65536 is refused,
// and a width of 0 is refused. The result also tells causes apart: a buffer size of -1 is a bad
// parameter, while INT32_MAX is a legal number that fails for want of memory. The first row shows
// that NV21 accepts a subsampling of 9, whereas RGB24 refuses -1.
TEST(Misuse, CreationChecksItsParameters) {
  const struct {
    int width, height, bufferSize, format, subsampling, result;
  } kCases[] = {{65535, 65535, 0, JPG_FMT_NV21, 9, JPG_OK},
                {0, 8, 0, JPG_FMT_GRAY, 0, JPG_ERR_PARAM},
                {65536, 8, 0, JPG_FMT_GRAY, 0, JPG_ERR_PARAM},
                {8, 65536, 0, JPG_FMT_GRAY, 0, JPG_ERR_PARAM},
                {8, 8, -1, JPG_FMT_GRAY, 0, JPG_ERR_PARAM},
                {8, 8, INT32_MAX, JPG_FMT_GRAY, 0, JPG_ERR_NOMEM},
                {8, 8, 0, JPG_FMT_COUNT, 0, JPG_ERR_PARAM},
                {8, 8, 0, JPG_FMT_YUV_OTHER, 0, JPG_ERR_PARAM},
                {8, 8, 0, JPG_FMT_RGB24, -1, JPG_ERR_PARAM},
                {8, 8, 0, JPG_FMT_RGB565, JPG_SAMPLING_444, JPG_ERR_UNSUPPORTED}};
  for (const auto& c : kCases) {
    // The parameters are set by position, so a change in the member order of JpgEncCreateParam has
    // to be followed here.
    const Encoder encoder(JpgEncCreateParam{nullptr, c.width, c.height, c.bufferSize,
                                            static_cast<uint32_t>(c.format), c.subsampling, 0,
                                            nullptr, nullptr, nullptr, nullptr});
    // The loop variable is a reference into the table, so its address minus the table's start is
    // the row number shown on failure.
    EXPECT_EQ(encoder.created, c.result) << &c - kCases;
    // A handle must exist exactly when creation succeeds; a refused creation leaves null.
    EXPECT_EQ(encoder.handle != nullptr, c.result == JPG_OK);
  }
}

// One encoder takes the whole series of refused calls and must then still encode like a fresh one,
// so a refusal may not leave any state behind.
TEST(Misuse, NullArgumentsAndWrongSizesAreRefused) {
  const Noise input(JPG_FMT_GRAY, 8, 8);
  Encoder encoder(input);
  const auto* planes = input.planes.data();
  const int32_t* pitches = input.pitches.data();
  int32_t row = 0;
  const uint32_t rows = 8;
  int64_t value = 1;
  // A second copy of a live handle, used as the output argument of a creation that fails. The
  // encoder object still holds the handle, so clearing this copy loses nothing.
  JpgEncContext* stale = encoder;
  const std::array<uint8_t*, 3> none = {};
  // Each record lacks one half: the first has planes without pitches, the second pitches without
  // planes.
  JpgPlaneBuffers runPlanes[] = {{input.planes.data(), nullptr}, {nullptr, pitches}};
  JpgWriteProp runs[] = {{JPG_LAYER_YCBCR, 1, 0, 0, nullptr},
                         {JPG_LAYER_YCBCR, 1, 0, 0, &runPlanes[0]},
                         {JPG_LAYER_COEFFICIENTS, 1, 0, 0, &runPlanes[1]}};
  // Calls in a braced list run from left to right, so the order of the entries is the order of the
  // calls. The Exif entry claims 65530 bytes for an 8-byte variable, so it must be refused before
  // the value is read.
  const int results[] = {JpgEncoderCreate(nullptr, nullptr),
                         JpgEncoderCreate(&stale, nullptr),
                         JpgEncoderDestroy(nullptr),
                         JpgEncoderFlushBuf(nullptr),
                         JpgEncoderScanlines(nullptr, planes, pitches, &row, &rows),
                         JpgEncoderScanlines(encoder, nullptr, pitches, &row, &rows),
                         JpgEncoderScanlines(encoder, planes, nullptr, &row, &rows),
                         JpgEncoderScanlines(encoder, planes, pitches, nullptr, &rows),
                         JpgEncoderScanlines(encoder, planes, pitches, &row, nullptr),
                         JpgEncoderScanlines(encoder, none.data(), pitches, &row, &rows),
                         JpgEncSetWriteProp(encoder, &runs[0]),
                         JpgEncSetWriteProp(encoder, &runs[1]),
                         JpgEncSetWriteProp(encoder, &runs[2]),
                         input.feed(encoder, 0, 0),
                         input.feed(encoder, 0, 1U << 31),
                         JpgEncoderSetProp(nullptr, JPG_ENC_PROP_EXIF, &value, 8),
                         JpgEncoderSetProp(encoder, JPG_ENC_PROP_EXIF, &value, 65530),
                         JpgEncoderSetProp(encoder, JPG_ENC_PROP_ATTACHER, &value, 4),
                         JpgEncoderGetProp(encoder, JPG_ENC_PROP_QUALITY, &value, 4),
                         JpgEncoderGetProp(encoder, JPG_ENC_PROP_QUALITY, nullptr, 8),
                         encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 65536),
                         encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, -1),
                         encoder.set(JPG_ENC_PROP_INDEX_INTERVAL, -1),
                         encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, 3),
                         encoder.set(JPG_ENC_PROP_ROTATION, 45),
                         encoder.set(JPG_ENC_PROP_QUALITY_MODE, 2),
                         encoder.set(JPG_ENC_PROP_BUFFER_SIZE, 0),
                         encoder.setValue(JPG_ENC_PROP_SIZE, JpgSizeValue{0, 8}),
                         encoder.setValue(JPG_ENC_PROP_PATCH_SIZE, JpgSizeValue{8, 65536})};
  // The reference is needed for the index: a copy of the element would have an address outside the
  // array.
  for (const int& result : results) EXPECT_EQ(result, JPG_ERR_PARAM) << &result - results;
  // The failed creation has to overwrite its output with null, so that a caller can't go on using
  // an old pointer.
  EXPECT_EQ(stale, nullptr);
  EXPECT_EQ(JpgEncoderGetOut(nullptr, &row), nullptr);
  // Within the range the property is unsupported here, while 65536 gave JPG_ERR_PARAM above, so
  // the range is judged first.
  EXPECT_EQ(encoder.setValue(JPG_ENC_PROP_PATCH_SIZE, JpgSizeValue{8, 8}), JPG_ERR_UNSUPPORTED);
  // Unlike the calls above, setting this id reports success; the comparison that follows shows
  // that it has no effect on the output.
  EXPECT_EQ(encoder.set(0x2FFF, 1), JPG_OK);
  EXPECT_TRUE(sameBytes(encoder.encode(input), Encoder(input).encode(input)));
}

// Each call is made without an encoder, with a new one, and again once the header is out. It must
// be refused each time without writing a byte or moving the row position, and the image must still
// come out as from an encoder that never saw the call.
TEST(Misuse, InnerFunctionsRefuseANullRecord) {
  const Noise input(JPG_FMT_NV12, 32, 32);
  const Bytes expected = Encoder(input).encode(input);
  const std::function<int(JpgEncContext*)> kCalls[] = {
      [](JpgEncContext* encoder) { return JpgEncSetWriteProp(encoder, nullptr); },
      [](JpgEncContext* encoder) { return JpgEncDataLayer(encoder, nullptr); },
      [](JpgEncContext* encoder) { return JpgEncStreamLayer(encoder, nullptr); },
      [](JpgEncContext* encoder) { return JpgSetThumbnailBuffer(encoder, nullptr); },
      [](JpgEncContext* encoder) { return JpgEncInitContext(encoder, nullptr); },
      [](JpgEncContext*) { return JpgEncHufInit(nullptr, nullptr); },
      [](JpgEncContext*) { return JpgHufFlush(nullptr); },
      [](JpgEncContext*) { return JpgHufDump(nullptr, "", 1); },
      [](JpgEncContext* encoder) {
        // The test itself may not read through a null encoder, so it passes a null writer then.
        // With a live encoder the null text with a length of 4 is what must be refused.
        return JpgHufDump(encoder ? encoder->writer : nullptr, nullptr, 4);
      },
      [](JpgEncContext* encoder) {
        int16_t blocks[64] = {};
        JpgAttachRecord record = {};
        // There is room for exactly one block, so a call that stored something before checking its
        // arguments would bring blocksLeft down to 0.
        record.capacity = record.blocksLeft = 1;
        record.blocks = blocks;
        const JpgHufWriter* writer = encoder ? encoder->writer : nullptr;
        const int results[] = {JpgEncMarkFisrtMCU(writer, nullptr, &record),
                               JpgEncMarkFisrtMCU(writer, blocks, nullptr)};
        // Two calls are folded into one result: their common code if they agree and the record is
        // unspent, otherwise -1.
        return results[0] == results[1] && record.blocksLeft == 1 ? results[0] : -1;
      }};
  for (const auto& call : kCalls) {
    SCOPED_TRACE(&call - kCalls);
    Encoder encoder(input);
    // A preview makes the preview planes' record one that is read.
    ASSERT_EQ(encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, 2), JPG_OK);
    EXPECT_EQ(call(nullptr), JPG_ERR_PARAM);
    EXPECT_EQ(call(encoder), JPG_ERR_PARAM);
    ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
    const size_t header = encoder.stream.bytes.size();
    EXPECT_EQ(call(encoder), JPG_ERR_PARAM);
    EXPECT_EQ(encoder.stream.bytes.size(), header);
    EXPECT_EQ(encoder->mcuRow, 0);
    ASSERT_EQ(input.feed(encoder, 0, 32), JPG_OK);
    // The expected bytes come from an encoder without a preview, so this also checks that a
    // preview leaves the main image unchanged.
    EXPECT_TRUE(sameBytes(encoder.finish(), expected));
  }
  Encoder encoder(input);
  ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
  // The null argument is judged by its effect on the table, whose pending count has to remain 0.
  JpgEncDeriveHuffTable(encoder, encoder->dcTables[0], nullptr);
  EXPECT_EQ(encoder->dcTables[0]->pending, 0);
}

// Takes away one plane at a time from every format that has planes.
TEST(Misuse, ANullPlaneIsRefusedBeforeAnythingIsWritten) {
  for (int format = 0; format < JPG_FMT_COUNT; ++format) {
    if (format >= JPG_FMT_DECODER_STREAM && format <= JPG_FMT_RESERVED_20) continue;
    const bool anySampling = format == JPG_FMT_RGBP || format == JPG_FMT_RGB24;
    // For the two RGB formats the second pass asks for gray output. An RGBP image still has three
    // planes then, and a missing one is refused although one component is coded.
    for (const int subsampling : {0, anySampling ? JPG_SAMPLING_GRAY : 0}) {
      const Noise input(format, 20, 20, subsampling);
      for (size_t missing = 0; missing < 3; ++missing) {
        // A null pointer marks a plane the format doesn't have. NV12 and NV21 have three non-null
        // pointers, because the second and third point one byte apart into the same chroma plane,
        // and losing either one counts.
        if (!input.planes[missing]) continue;
        SCOPED_TRACE(testing::Message()
                     << "format " << format << "/" << subsampling << ", plane " << missing);
        Encoder encoder(input);
        ASSERT_EQ(encoder.created, JPG_OK);
        // This copies the pointers, not the samples, so the input stays whole for the next round.
        auto planes = input.planes;
        planes[missing] = nullptr;
        int32_t row = 0;
        const uint32_t rows = 16;
        EXPECT_EQ(JpgEncoderScanlines(encoder, planes.data(), input.pitches.data(), &row, &rows),
                  JPG_ERR_PARAM);
        // The encoder is destroyed before the stream is inspected, so that bytes held back until
        // then would be seen too.
        EXPECT_EQ(encoder.destroy(), JPG_OK);
        EXPECT_TRUE(encoder.stream.bytes.empty());
      }
    }
  }
}

// Both ways of asking for the end of the file, a flush and a query for the file size, are refused
// while no rows have been coded, and the encoder must remain usable afterwards.
TEST(Misuse, ATrailerBeforeTheFirstRowsWritesNothing) {
  const Noise input(JPG_FMT_NV12, 20, 20);
  // The lambda below writes here by reference; the value -1 can't be a file size, so it shows that
  // a refused query left the variable alone.
  int64_t size = -1;
  const std::function<int(Encoder&)> kTrailers[] = {
      [](Encoder& encoder) { return JpgEncoderFlushBuf(encoder); },
      [&](Encoder& encoder) { return encoder.get(JPG_ENC_PROP_FILE_SIZE, size); }};
  // In continuation mode the header is there from the start, and each call is a frame.
  for (const int continuation : {0, 1}) {
    JpgEncCreateParam param = input.createParam(nullptr, nullptr);
    param.continuation = continuation;
    const Bytes expected = Encoder(param).encode(input, 16);
    for (const auto& trailer : kTrailers) {
      SCOPED_TRACE(testing::Message()
                   << "continuation " << continuation << ", trailer " << &trailer - kTrailers);
      Encoder encoder(param);
      // A copy, taken before the trailer is tried, since the stream's own bytes may grow.
      const Bytes header = encoder.stream.bytes;
      EXPECT_EQ(trailer(encoder), JPG_ERR_UNSUPPORTED);
      EXPECT_TRUE(encoder.stream.bytes == header);
      EXPECT_EQ(size, -1);
      EXPECT_TRUE(sameBytes(encoder.encode(input, 16), expected));
    }
  }
}

/// The first `size` bytes of a number, followed by zeros, ending where readable memory ends.
GuardedBytes valueOf(int64_t number, size_t size) {
  GuardedBytes value(size);
  std::ranges::fill(value.bytes(), 0);
  // The smaller size protects both sides: with 4 bytes the copy stops at the end of the buffer,
  // with 16 it stops at the end of the number. On a little-endian machine the first bytes are the
  // low ones, so 2^32 + 2 cut to 4 bytes is 2.
  std::memcpy(value.data(), &number, std::min(size, sizeof number));
  return value;
}

// Quality and preview scale accept 4 or 8 bytes, but differ in the upper half of 8: quality
// ignores it, so 2^32 + 90 sets 90, while the scale counts it, so 2^32 + 4 is refused. In 4 bytes
// the upper half is never stored, and 2^32 + 2 is a valid 2. After a refusal the quality still
// reads 85.
TEST(Misuse, NumbersAreReadAtTheSizeTheHostStates) {
  constexpr int64_t kHighHalf = int64_t{1} << 32;
  const struct {
    int id, size;
    int64_t number;
    int result, quality, divisor;
  } kCases[] = {{JPG_ENC_PROP_QUALITY, 4, 90, JPG_OK, 90, 0},
                {JPG_ENC_PROP_QUALITY, 8, kHighHalf + 90, JPG_OK, 90, 0},
                {JPG_ENC_PROP_QUALITY, 0, 90, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_QUALITY, 1, 90, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_QUALITY, 2, 90, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_QUALITY, 16, 90, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_PREVIEW_SCALE, 4, 2, JPG_OK, 85, 2},
                {JPG_ENC_PROP_PREVIEW_SCALE, 4, kHighHalf + 2, JPG_OK, 85, 2},
                {JPG_ENC_PROP_PREVIEW_SCALE, 4, -8, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_PREVIEW_SCALE, 8, 4, JPG_OK, 85, 4},
                {JPG_ENC_PROP_PREVIEW_SCALE, 8, kHighHalf + 4, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_PREVIEW_SCALE, 1, 2, JPG_ERR_PARAM, 85, 0},
                {JPG_ENC_PROP_PREVIEW_SCALE, 16, 2, JPG_ERR_PARAM, 85, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - kCases);
    // The input is a temporary that is gone after this statement. That is enough here, because no
    // rows are fed.
    Encoder encoder(Noise(JPG_FMT_YUV420P, 64, 64));
    const GuardedBytes value = valueOf(c.number, c.size);
    EXPECT_EQ(JpgEncoderSetProp(encoder, c.id, value.data(), c.size), c.result);
    int64_t quality = 0;
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_QUALITY, quality), JPG_OK);
    EXPECT_EQ(quality, c.quality);
    JpgSizeValue preview = {};
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_PREVIEW_SIZE, preview), JPG_OK);
    // A scale of 2 has to give a preview width of 32, and 32 * 2 is the image width of 64 again.
    EXPECT_EQ(preview.width * c.divisor, c.divisor ? 64 : 0);
  }
}

// Sizes one byte off on either side are refused before the right size is tried. The buffers end
// where readable memory ends, so a read past the stated size would crash instead of going
// unnoticed.
TEST(Misuse, EveryPropertyTouchesOnlyTheBytesOfItsSize) {
  const Noise input(JPG_FMT_YUV420P, 32, 32);
  Encoder encoder(input);
  const struct {
    int id, size;
    int64_t number;  ///< In the first 8 bytes, and for a size in the next 8 too.
    int result;
  } kSettable[] = {{JPG_ENC_PROP_QUALITY, 8, 80, JPG_OK},
                   {JPG_ENC_PROP_QUALITY, 4, 85, JPG_OK},
                   {JPG_ENC_PROP_PROGRESS, 16, 0, JPG_OK},
                   {JPG_ENC_PROP_PREVIEW_SCALE, 8, 4, JPG_OK},
                   {JPG_ENC_PROP_PREVIEW_SCALE, 4, 2, JPG_OK},
                   {JPG_ENC_PROP_PREVIEW_PLANES, 16, 0, JPG_ERR_PARAM},
                   {JPG_ENC_PROP_SIZE, 16, 32, JPG_OK},
                   {JPG_ENC_PROP_RESTART_INTERVAL, 8, 2, JPG_OK},
                   {JPG_ENC_PROP_SUBSAMPLING, 4, JPG_SAMPLING_420, JPG_OK},
                   {JPG_ENC_PROP_BUFFER_SIZE, 8, 512, JPG_OK},
                   {JPG_ENC_PROP_ROTATION, 8, 0, JPG_OK},
                   {JPG_ENC_PROP_QUALITY_MODE, 8, 1, JPG_OK},
                   {JPG_ENC_PROP_INDEX_INTERVAL, 8, 1, JPG_OK},
                   {JPG_ENC_PROP_INDEX_BUDGET, 8, 1000, JPG_OK},
                   {JPG_ENC_PROP_ATTACHER, 8, 0, JPG_OK},
                   {JPG_ENC_PROP_PATCH_SIZE, 16, 32, JPG_ERR_UNSUPPORTED}};
  for (const auto& c : kSettable) {
    // std::hex stays in force for the rest of the message, so a size of 16 is shown as 10.
    SCOPED_TRACE(testing::Message() << "setting " << std::hex << c.id << " of " << c.size);
    for (const int size : {c.size - 1, c.size + 1}) {
      EXPECT_EQ(JpgEncoderSetProp(encoder, c.id, valueOf(c.number, size).data(), size),
                JPG_ERR_PARAM);
    }
    const GuardedBytes value = valueOf(c.number, c.size);
    // A size property is a width and a height of 8 bytes each. Without the second copy the height
    // would be 0, and a zero side is a bad parameter.
    if (c.size == 16) std::memcpy(value.data() + 8, &c.number, 8);
    EXPECT_EQ(JpgEncoderSetProp(encoder, c.id, value.data(), c.size), c.result);
  }
  // The Exif block is read when the header is written, and its size is its length.
  const GuardedBytes exif = valueOf(0, 10);
  // The buffer must outlive the feed below, which is what writes the header.
  ASSERT_EQ(JpgEncoderSetProp(encoder, JPG_ENC_PROP_EXIF, exif.data(), 10), JPG_OK);
  // All 32 rows go in before the queries, since a file size can't be had before the first rows and
  // the index belongs to coded data.
  ASSERT_EQ(input.feed(encoder, 0, 32), JPG_OK);

  const struct {
    int id, size;
  } kReadable[] = {{JPG_ENC_PROP_QUALITY, 8},
                   {JPG_ENC_PROP_PREVIEW_SIZE, 16},
                   {JPG_ENC_PROP_QUALITY_MODE, 8},
                   {JPG_ENC_PROP_INDEX, 16},
                   {JPG_ENC_PROP_FILE_SIZE, 8}};
  for (const auto& c : kReadable) {
    SCOPED_TRACE(testing::Message() << "getting " << std::hex << c.id << " of " << c.size);
    for (const int size : {c.size - 1, c.size + 1}) {
      const GuardedBytes value = valueOf(0, size);
      EXPECT_EQ(JpgEncoderGetProp(encoder, c.id, value.data(), size), JPG_ERR_PARAM);
      // A refused query must leave the host's buffer as it was, here zeros.
      EXPECT_TRUE(std::ranges::all_of(value.bytes(), [](uint8_t byte) { return byte == 0; }));
    }
    const GuardedBytes value = valueOf(0, c.size);
    EXPECT_EQ(JpgEncoderGetProp(encoder, c.id, value.data(), c.size), JPG_OK);
  }
}

// The first 16 rows bring out the header. From then on a property stored in it may be set to the
// value it already has, but not to another one.
TEST(Misuse, NothingMayContradictTheHeader) {
  const Noise input(JPG_FMT_RGB24, 20, 40);
  Encoder encoder(input);
  ASSERT_EQ(input.feed(encoder, 0, 16), JPG_OK);
  const int results[] = {encoder.set(JPG_ENC_PROP_QUALITY, 90),
                         encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 1),
                         encoder.set(JPG_ENC_PROP_ROTATION, 90),
                         encoder.set(JPG_ENC_PROP_ATTACHER, 1),
                         encoder.setValue(JPG_ENC_PROP_SUBSAMPLING, int32_t{JPG_SAMPLING_444}),
                         encoder.setValue(JPG_ENC_PROP_SIZE, JpgSizeValue{200, 40})};
  for (const int& result : results) EXPECT_EQ(result, JPG_ERR_UNSUPPORTED) << &result - results;
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_BUFFER_SIZE, 100), JPG_ERR_PARAM);

  // These are the values in force, so setting them again contradicts nothing and succeeds.
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_QUALITY, 85), JPG_OK);
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 0), JPG_OK);
  EXPECT_EQ(encoder.setValue(JPG_ENC_PROP_SUBSAMPLING, int32_t{JPG_SAMPLING_420}), JPG_OK);
  // Called in the middle of the image, this must not disturb the tables the header has announced;
  // the comparison at the end would show it.
  JpgEncSetClipHuffTable(encoder);
  // Starting at row 16, 24 rows reach the height of 40 and complete the image.
  ASSERT_EQ(input.feed(encoder, 16, 24), JPG_OK);
  EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
}

// Here an MCU is 16 rows high and the image 36, so it takes two full MCU rows and one of 4 real
// rows.
TEST(Misuse, RowsStayInsideTheImage) {
  for (const int format : {JPG_FMT_YUV420P, JPG_FMT_RGB24}) {
    const Noise input(format, 20, 36);
    Encoder encoder(input);
    // Ten rows end neither on an MCU row nor at the bottom of the image, so the call is refused,
    // and the encoder still expects row 0.
    EXPECT_EQ(input.feed(encoder, 0, 10), JPG_ERR_PARAM);
    EXPECT_EQ(input.feed(encoder, 0, 32), JPG_OK);
    // The call runs to row 80 though the image ends at 36. It is accepted, and the surplus must
    // not be read, because the planes have no bytes after their last row.
    EXPECT_EQ(input.feed(encoder, 32, 48), JPG_OK);
    // Going back to row 0 is a bad argument while the file is open; after the flush the same call
    // is out of turn and gets the other code.
    EXPECT_EQ(input.feed(encoder, 0, 16), JPG_ERR_PARAM);
    EXPECT_EQ(JpgEncoderFlushBuf(encoder), JPG_OK);
    EXPECT_EQ(input.feed(encoder, 0, 16), JPG_ERR_UNSUPPORTED);
    EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
  }
}

// A height of 0 means that the height isn't known yet. Ten rows, less than an MCU row of 16, can
// then only be the last ones, so the call that is refused for a taller image of known height ends
// this one.
TEST(Misuse, AShortCallEndsAnImageOfUnknownHeight) {
  for (const int format : {JPG_FMT_YUV420P, JPG_FMT_RGB24, JPG_FMT_RGB565}) {
    const Noise input(format, 20, 10);
    JpgEncCreateParam param = input.createParam(nullptr, nullptr);
    param.height = 0;
    Encoder encoder(param);
    ASSERT_EQ(encoder.set(JPG_ENC_PROP_INDEX_BUDGET, 1000), JPG_OK);
    // The height limit of 65535 holds for unknown heights too, and this refusal must not count as
    // the short call.
    EXPECT_EQ(input.feed(encoder, 0, 65536), JPG_ERR_PARAM);
    ASSERT_EQ(input.feed(encoder, 0, 10), JPG_OK);
    EXPECT_EQ(input.feed(encoder, 0, 10), JPG_ERR_UNSUPPORTED);
    JpgIndexValue index;
    // The rows are in, but the index can't be read before the file is finished.
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_INDEX, index), JPG_ERR_NOT_READY);
    // Equal bytes mean that the height of 10, learnt late, ends up in the file as if it had been
    // given at creation.
    EXPECT_TRUE(sameBytes(encoder.finish(), Encoder(input).encode(input)));
  }
}

TEST(Misuse, InnerFunctionsRefuseWhatIsNotThere) {
  Encoder encoder(Noise(JPG_FMT_RGB24, 64, 16));
  ASSERT_EQ(JpgEncWriteHeader(encoder), JPG_OK);
  // A coefficient layer with no buffers attached. The data layer function reports it as
  // unsupported, whereas JpgEncSetWriteProp calls a missing buffer a bad parameter.
  JpgWriteProp unbound = {JPG_LAYER_COEFFICIENTS, 4, 0, 0, nullptr};
  EXPECT_EQ(JpgEncDataLayer(encoder, &unbound), JPG_ERR_UNSUPPORTED);
  // The writer is set up anew after the header went out, and from then on a request to rewrite the
  // image size must be refused.
  JpgEncHufInit(encoder->writer, &encoder.stream);
  EXPECT_EQ(JpgEncReWriteImageSize(encoder, 64, 16), JPG_ERR_UNSUPPORTED);
}

// Creation accepts these formats and the first feed still writes the header before it is refused,
// unlike a feed with a null plane, which writes nothing.
TEST(Misuse, FormatsWithoutPlanesGetOnlyAHeader) {
  for (const int format : {JPG_FMT_DECODER_STREAM, JPG_FMT_RESERVED_19, JPG_FMT_RESERVED_20}) {
    const Noise input(format, 8, 8);
    Encoder encoder(input);
    EXPECT_EQ(input.feed(encoder, 0, 8), JPG_ERR_UNSUPPORTED);
    EXPECT_TRUE(encoder->headerWritten);
  }
}

/// Fails one write, seek or tell.
struct FaultyStream : MemoryStream {
  static int32_t hook(int32_t operation, void* stream, void* argument) {
    auto& self = *static_cast<FaultyStream*>(stream);
    // A flush fails each time but isn't counted or recorded. The test still expects success when
    // nothing else fails, so the encoder must not treat a failed flush as lost data.
    if (operation == JPG_STREAM_FLUSH) return -1;
    // The count is compared before it is lowered. With granted at 2, two calls pass, the third
    // finds 0 and fails, and later ones find negative numbers and pass again. One failure followed
    // by a working stream shows whether the encoder remembers it.
    if (self.granted-- != 0) return MemoryStream::hook(operation, &self, argument);
    self.failed = operation;
    return -1;
  }

  int granted = 0;
  // The operation that was failed, or -1 while none has been.
  int failed = -1;
};

// Each round lets one more call through than the last, so the failure moves step by step through
// header, rows, trailer and destruction, until a round ends without one.
TEST(Failures, EveryStreamFailureIsReported) {
  const Noise input(JPG_FMT_YUV420P, 32, 32);
  for (int granted = 0;; ++granted) {
    SCOPED_TRACE(granted);
    FaultyStream stream;
    stream.granted = granted;
    JpgEncCreateParam param = input.createParam(&stream, FaultyStream::hook);
    // With the height left open, the size has to be put into the header after the rows, which
    // brings seeking into the run.
    param.height = 0;
    param.bufferSize = 1;
    Encoder encoder(param);
    encoder.set(JPG_ENC_PROP_RESTART_INTERVAL, 1);
    const int coded = input.feed(encoder, 0, 32);
    EXPECT_EQ(coded, stream.failed < 0 ? JPG_OK : JPG_ERR_WRITE);
    const int flushed = JpgEncoderFlushBuf(encoder);
    // Taken before the encoder is destroyed, to separate a failure up to the flush from one that
    // comes later.
    const bool lost = stream.failed >= 0;
    EXPECT_EQ(flushed, lost ? JPG_ERR_WRITE : JPG_OK);
    // A repeated flush gives the same answer, so an error isn't forgotten once reported.
    EXPECT_EQ(JpgEncoderFlushBuf(encoder), flushed);
    const int destroyed = encoder.destroy();
    // A failure before this point is reported again as a write error, one that first happens
    // during destruction as a stream error. The assertion also ends the test on a mismatch, which
    // matters because the loop has no other limit.
    ASSERT_EQ(destroyed, lost ? JPG_ERR_WRITE : stream.failed >= 0 ? JPG_ERR_STREAM : JPG_OK);
    if (stream.failed >= 0) continue;
    // The coded blocks are compared, not the bytes, because the restart interval of 1 adds markers
    // that the reference doesn't have.
    EXPECT_TRUE(blocksIn(stream.bytes) == blocksIn(Encoder(input).encode(input)));
    break;
  }
}

// On Linux /dev/full can be opened, but writes to it fail for lack of space.
TEST(Failures, AFullDiskIsReportedWhenStdioFlushes) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const Noise input(JPG_FMT_GRAY, 8, 8);
  Encoder encoder(input.createParam(full, nullptr));
  // The few bytes of an 8x8 image fit in stdio's own buffer, so no error can be seen yet.
  EXPECT_EQ(input.feed(encoder, 0, 8), JPG_OK);
  EXPECT_EQ(JpgEncoderFlushBuf(encoder), JPG_ERR_WRITE);
  EXPECT_EQ(encoder.destroy(), JPG_ERR_WRITE);
  // The file remains the caller's: destroying the encoder doesn't close it, so it is closed here,
  // afterwards.
  std::fclose(full);
}

TEST(Failures, EveryAllocationMayFail) {
  // The encoders are created for the second input and switched to 4:4:4 by a property. The two
  // RGB24 inputs have the same plane layout, so the rows fit whether or not the switch succeeded.
  const Noise input(JPG_FMT_RGB24, 40, 40, JPG_SAMPLING_444), before(JPG_FMT_RGB24, 40, 40);
  const auto encode = [&](Encoder& encoder) {
    int result = encoder.created;
    if (!result) result = encoder.set(JPG_ENC_PROP_BUFFER_SIZE, 64);
    if (!result) result = encoder.set(JPG_ENC_PROP_INDEX_INTERVAL, 2);
    if (!result) result = encoder.set(JPG_ENC_PROP_ATTACHER, 1);
    if (!result) result = encoder.setValue(JPG_ENC_PROP_SUBSAMPLING, int32_t{JPG_SAMPLING_444});
    // A setter that ran out of memory must leave a working encoder, so rows are fed and the
    // encoder destroyed even if a step above failed.
    if (encoder.handle) {
      EXPECT_EQ(input.feed(encoder, 0, 40), JPG_OK);
      EXPECT_EQ(encoder.destroy(), JPG_OK);
    }
    return result;
  };
  // A run without faults comes first; it proves that the sequence itself succeeds and supplies the
  // bytes to compare with.
  Encoder reference(before);
  ASSERT_EQ(encode(reference), JPG_OK);
  forEachFault([&](const Fault& fault) {
    Encoder encoder(before);
    const int result = encode(encoder);
    EXPECT_EQ(result, fault.struck() ? JPG_ERR_NOMEM : JPG_OK);
    // After a failed setter the settings differ, so the output is compared only for runs that
    // succeeded throughout.
    EXPECT_TRUE(result != JPG_OK || encoder.stream.bytes == reference.stream.bytes);
  });
}

TEST(Memory, IsSmallAndAllTakenBeforeTheFirstRow) {
  // The byte count is never lowered on release, so it is the sum of all requests and at least as
  // large as what is held at one time. The block count goes both ways and shows what is still
  // held.
  struct Ledger {
    size_t bytes = 0;
    int blocks = 0;
  } ledger;
  const Noise input(JPG_FMT_RGB24, 4000, 32);
  JpgEncCreateParam param = input.createParam(nullptr, nullptr);
  param.height = 3000;
  param.userData = &ledger;
  // The callbacks capture nothing, so they reach the ledger through the user pointer. It is
  // declared before the encoder and therefore outlives it.
  param.allocate = [](uint32_t size, void* user) {
    static_cast<Ledger*>(user)->bytes += size;
    ++static_cast<Ledger*>(user)->blocks;
    return std::malloc(size);
  };
  param.release = [](void* block, void* user) {
    --static_cast<Ledger*>(user)->blocks;
    std::free(block);
  };
  Encoder encoder(param);
  // The limit is 49152 bytes for an image of 4000x3000, where a single RGB row takes 12000, so the
  // encoder has no room for a 16-row strip of the input.
  EXPECT_LT(ledger.bytes + jpeg::copyCapacity(encoder->writer->copy), 48 << 10);
  const Fault fault(Resource::kMemory);
  EXPECT_EQ(input.feed(encoder, 0, 32), JPG_OK);
  // Feeding the first 32 rows may not request memory, so running out of it can't interrupt the
  // coding of those rows.
  EXPECT_EQ(fault.requests(), 0);
  // The image is declared 3000 rows high and has received 32; destroying it unfinished still
  // succeeds and must return every block.
  EXPECT_EQ(encoder.destroy(), JPG_OK);
  EXPECT_EQ(ledger.blocks, 0);
}

}  // namespace
}  // namespace zev::test
