// Properties, requests, progress, the MCU index and new streams.

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "jpegcodec/src/common/markers.h"
#include "jpegcodec/tests/decoder_files.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::test {
namespace {

using namespace jpeg;
using Pair = std::pair<int64_t, int64_t>;

Pair pairOf(const DecoderHost& host, int64_t id) {
  return {host.get(id).width, host.get(id).height};
}

// The ids are written as numbers, so a property that is renumbered fails here even if its name
// still compiles.
TEST(DecoderProperties, DescribeTheImage) {
  // With v = 1 the MCU is 16 x 8 pixels: two luma blocks and one of each chroma component. 121 x
  // 47 pixels then take 8 x 6 MCUs.
  DecoderHost host(makeFile({.width = 121, .height = 47, .v = 1}));
  EXPECT_EQ(pairOf(host, 0x1001), Pair(121, 47));
  EXPECT_EQ(host.get<int64_t>(0x1002), 8);
  EXPECT_EQ(host.get<int64_t>(0x1004), 3);
  EXPECT_EQ(pairOf(host, 0x1007), Pair(8, 6));
  EXPECT_EQ(pairOf(host, 0x1008), Pair(16, 8));
  EXPECT_EQ(host.get<int64_t>(0x1009), 4);
  EXPECT_EQ(pairOf(host, 0x100B), Pair(2, 1));
  EXPECT_EQ(host.set(0x1003, 8), JPG_OK);
  // A refused scale must leave the 8 in force, which the next lines read back.
  for (const int wrong : {0, 3, 16, -8}) EXPECT_EQ(host.set(0x1003, wrong), JPG_ERR_PARAM);
  EXPECT_EQ(host.get<int64_t>(0x1003), 8);
  // The scaled size rounds down, 121 / 8 to 15 and 47 / 8 to 5, whereas planesFor rounds up to 16
  // x 6.
  EXPECT_EQ(pairOf(host, 0x1006), Pair(15, 5));
}

TEST(DecoderProperties, NameTheSubsampling) {
  // The code follows the ratio of luma to chroma factors, not the factors themselves: 2x2 luma
  // with chromaV = 2 has the ratio 2x1, the same as plain v = 1. The last case has 2x2 for all
  // three components, which makes 12 blocks. A JPEG scan may have only 10 per MCU, so the file is
  // split into two scans.
  const std::pair<PeerOptions, int> cases[] = {
      {{}, 0},
      {{.v = 1}, 1},
      {{.h = 1}, 2},
      {{.h = 1, .v = 1}, 3},
      {{.components = 1}, 4},
      {{.h = 4, .v = 1}, 5},
      {{.chromaV = 2}, 1},
      {{.chromaH = 2}, 2},
      {{.chromaH = 2, .chromaV = 2, .scans = {{{0}}, {{1, 2}}}}, 3},
  };
  for (auto [options, code] : cases) {
    options.width = options.height = 21;
    const Bytes file = makeFile(options);
    DecoderHost host(file);
    EXPECT_EQ(host.get<int32_t>(0x100A), code);
    EXPECT_TRUE(sameOutput(host.image(), modelSamples(file)));
  }
}

TEST(DecoderInterface, RefusesBadArguments) {
  const Bytes file = makeFile({.width = 32, .height = 32});
  // Only the low 32 bits of the buffer size count.
  const std::pair<int64_t, int> bufferSizes[] = {
      {-1, JPG_ERR_PARAM},
      {INT64_C(0x180000000), JPG_ERR_PARAM},
      {INT32_MAX, JPG_ERR_NOMEM},
      {(INT64_C(1) << 32) + 4096, JPG_OK},
      {static_cast<int64_t>(0xFFFFFFFF00001000), JPG_OK},
      {INT64_C(1) << 32, JPG_OK},
  };
  // Taken as a signed 32-bit number, 0x180000000 is negative, like -1; the three sizes that
  // succeed beyond 32 bits come down to 4096, 4096 and 0.
  for (const auto& [size, result] : bufferSizes) {
    DecoderHost sized(file, decoderParam(0, size));
    EXPECT_EQ(sized.created, result) << size;
    if (result == JPG_OK) {
      EXPECT_TRUE(sameOutput(sized.image(), modelSamples(file))) << size;
    }
  }
  DecoderHost host(file);
  // `other` starts as the live handle. A refused Create must not leave it there, or the Destroy
  // that follows would take away the decoder that `host` still owns.
  JpgDecContext* other = host.handle;
  EXPECT_EQ(JpegDecoderCreate(&other, nullptr), JPG_ERR_PARAM);
  EXPECT_EQ(JpegDecoderDestroy(other), JPG_ERR_PARAM);

  // A size property needs 16 bytes, so 8 are too few. Reading the progress hook and setting the
  // image size are accepted but do nothing, which is why `value` must still be 16 at the end. It
  // then serves as the line count below.
  int64_t value = 16;
  EXPECT_EQ(JpegDecoderGetProp(host.handle, JPG_DEC_PROP_SIZE, &value, 8), JPG_ERR_PARAM);
  EXPECT_EQ(JpegDecoderGetProp(host.handle, 0x7777, nullptr, 8), JPG_ERR_PARAM);
  EXPECT_EQ(JpegDecoderGetProp(host.handle, JPG_DEC_PROP_PROGRESS, &value, 1), JPG_OK);
  EXPECT_EQ(JpegDecoderSetProp(host.handle, JPG_DEC_PROP_SIZE, &value, 1), JPG_OK);
  EXPECT_EQ(value, 16);

  Decoded output = host.planesFor(32, 32);
  auto planes = output.addresses();
  const auto pitches = output.widePitches();
  const auto scanlines = [&](const int64_t* somePitches, int64_t* lines) {
    return JpegDecoderScanlines(host.handle, planes.data(), somePitches, nullptr, lines);
  };
  EXPECT_EQ(scanlines(nullptr, &value), JPG_ERR_PARAM);
  EXPECT_EQ(scanlines(pitches.data(), nullptr), JPG_ERR_PARAM);
  // A colour image needs all three planes, so one null address refuses the call.
  planes[2] = nullptr;
  EXPECT_EQ(scanlines(pitches.data(), &value), JPG_ERR_PARAM);
  EXPECT_EQ(JpegDecoderReadMCUs(host.handle, nullptr), JPG_ERR_PARAM);
  // None of the refused calls may have moved the decoder, so the image still comes out from its
  // first row.
  EXPECT_TRUE(sameOutput(host.image(), modelSamples(file)));
}

TEST(DecoderInterface, KeepsRunsInsideTheImage) {
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 40, .height = 30, .progressive = progressive});
    DecoderHost host(file, decoderParam(1));
    // 40 x 30 pixels make 3 x 2 MCUs, so column 3 and row 2 are the first ones outside. Row 1 <<
    // 32 would pass for row 0 if it were cut to 32 bits.
    for (const auto& [column, row] : {Pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {0, 1LL << 32}}) {
      EXPECT_EQ(host.read(JPG_LAYER_COEFFICIENTS, column, row, 1).result, JPG_ERR_PARAM);
    }
    EXPECT_EQ(host.read(JPG_LAYER_RGB, 0, 0, 1).result, JPG_ERR_UNSUPPORTED);

    // The first row of the run is two MCUs short, and the next starts at the left again.
    constexpr size_t kMcu = 6 * 128;
    // An MCU has six blocks of 64 two-byte coefficients. The run starts at MCU 2, which lands at
    // the start of the plane; the two places after it stay unwritten, and MCU 3 opens the second
    // row.
    const Bytes all = modelCoefficients(file);
    const Bytes expected = joined({slice(all, 2 * kMcu, 3 * kMcu),
                                   Bytes(2 * kMcu, Decoded::kUnwritten), slice(all, 3 * kMcu)});
    // The count of 1000 is cut to the four MCUs that are left, and the call still succeeds.
    const Decoded output = host.read(JPG_LAYER_COEFFICIENTS, 2, 0, 1000);
    EXPECT_EQ(output.result, JPG_OK);
    EXPECT_TRUE(sameBytes(output.planes[0], expected));

    // A hand-over answers through the request itself: the count drops to 0 and `buffers` receives
    // the decoder's handle. A refusal leaves both fields alone. This is why the test calls the
    // decoder directly, as readInto works on a copy.
    JpgReadProp handOver{JPG_LAYER_STREAM, 5, 1, 1, nullptr};
    EXPECT_EQ(JpegDecoderReadMCUs(host.handle, &handOver), progressive ? JPG_ERR_UNSUPPORTED : 0);
    EXPECT_EQ(handOver.count, progressive ? 5 : 0);
    EXPECT_EQ(handOver.buffers, progressive ? nullptr : host.handle);
  }
}

TEST(DecoderInterface, ReportsProgressAndGoesOnAfterACancel) {
  struct Listener {
    std::vector<int> heard;
    bool cancels = false;
  };
  // A lambda without captures converts to the plain function pointer of the hook, so its state has
  // to come through the second argument.
  const JpgProgressFunc hook = [](int32_t percent, void* listener) -> int32_t {
    static_cast<Listener*>(listener)->heard.push_back(percent);
    return static_cast<Listener*>(listener)->cancels;
  };
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 20, .height = 64, .progressive = progressive});
    DecoderHost host(file);
    Listener listener{.heard = {}, .cancels = true};
    host.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, &listener});
    host.set(JPG_DEC_PROP_SCALE, 8);
    // The row is used up although the call is cancelled, so the decoder now stands at image row
    // 16.
    EXPECT_EQ(host.scanlines(16).result, JPG_ERR_CANCELLED);

    // The listener is reset in place, because the decoder keeps its address.
    listener = {};
    host.set(JPG_DEC_PROP_SCALE, 1);
    const Decoded rest = host.scanlines(48);
    EXPECT_EQ(rest.result, JPG_OK);
    EXPECT_TRUE(sameBytes(rest.planes[0], slice(modelSamples(file).planes[0], 20 * 16)));
    // The percentages are of this call, not of the image: its 48 lines are three MCU rows, so 33
    // and 66 are reported between them and no 100 follows the last. A progressive file also
    // reports 0.
    EXPECT_EQ(listener.heard, progressive ? std::vector({0, 33, 66}) : std::vector({33, 66}));
  }
}

TEST(DecoderInterface, RefusesFromTheProgressHookWhatWouldMoveOrResizeTheRowsOfTheCall) {
  // `call` is what the hook tries in the middle of an outer call, and `result` is what came of it;
  // it stays empty if the hook was never reached.
  struct Inside {
    std::function<int()> call;
    std::optional<int> result;
  };
  const JpgProgressFunc hook = [](int32_t, void* inside) -> int32_t {
    auto& self = *static_cast<Inside*>(inside);
    // Only the first report makes the inner call. The later ones find a result and just let the
    // outer call go on.
    if (!self.result) self.result = self.call();
    return 0;
  };
  const Bytes baseline = makeFile({.width = 40, .height = 64});
  const Bytes progressive = makeFile({.width = 40, .height = 64, .progressive = true});
  // Failure gives empty bytes, which cannot equal the expected ones, since those are checked not
  // to be empty.
  const auto image = [](DecoderHost& host) {
    const Decoded output = host.image();
    return output.result == JPG_OK ? joined({output.planes[0], output.planes[1], output.planes[2]})
                                   : Bytes();
  };
  const auto index = [](DecoderHost& host) {
    return host.buildIndex() == JPG_OK ? host.exportIndex() : Bytes();
  };
  // The calls go on as they began: into planes at 1/8 scale, or building the index.
  const struct {
    const char* name;
    const Bytes& file;
    std::function<Bytes(DecoderHost&)> call;
  } roads[] = {
      {"rows", baseline, image},
      {"progressive rows", progressive, image},
      {"an index build", baseline, index},
  };
  for (const auto& [road, file, call] : roads) {
    // The same call without a hook gives the bytes that each case below must reproduce.
    DecoderHost plain(file, decoderParam(1));
    plain.set(JPG_DEC_PROP_SCALE, 8);
    const Bytes expected = call(plain);
    ASSERT_FALSE(expected.empty());

    // The lambdas of the cases capture this pointer by reference, so each case can put a new
    // decoder in it after they have been made.
    std::unique_ptr<DecoderHost> host;
    // `next` is a stream that could be bound at another time: it starts at the tables, without
    // SOI. `moved` is filled only inside the hook.
    MemoryStream next{slice(baseline, markerAt(baseline, kDqt))}, moved;
    const struct {
      const char* name;
      std::function<int()> call;
      int result;
    } cases[] = {
        {"a new scale", [&] { return host->set(JPG_DEC_PROP_SCALE, 1); }, JPG_ERR_UNSUPPORTED},
        {"rows", [&] { return host->scanlines(16).result; }, JPG_ERR_UNSUPPORTED},
        {"MCUs", [&] { return host->read(JPG_LAYER_YCBCR, 0, 2, 2).result; }, JPG_ERR_UNSUPPORTED},
        {"a hand-over", [&] { return host->read(JPG_LAYER_STREAM, 0, 2, 2).result; },
         JPG_ERR_UNSUPPORTED},
        {"a new stream", [&] { return host->defaultScanlines(next, 40, 16).result; },
         JPG_ERR_UNSUPPORTED},
        {"an index build", [&] { return host->buildIndex(); }, JPG_ERR_UNSUPPORTED},
        // What leaves the rows alone stays open to the hook.
        {"the scale in force", [&] { return host->set(JPG_DEC_PROP_SCALE, 8); }, JPG_OK},
        {"the size",
         [&] {
           JpgSizeValue size{};
           const int result = JpegDecoderGetProp(host->handle, JPG_DEC_PROP_SIZE, &size, 16);
           // -1 marks a wrong size, so that it cannot pass for JPG_OK.
           return size.width == 40 && size.height == 64 ? result : -1;
         },
         JPG_OK},
        {"no more progress", [&] { return host->set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {}); },
         JPG_OK},
        {"another handle to the same data",
         [&] {
           // The copy is made while the outer call runs, so it takes over the stream as it stands
           // at that moment, and the outer call must finish from it.
           moved = host->stream;
           return host->set<void*>(JPG_DEC_PROP_STREAM, &moved);
         },
         JPG_OK},
    };
    for (const auto& [name, inner, result] : cases) {
      SCOPED_TRACE(testing::Message() << road << ", " << name);
      host = std::make_unique<DecoderHost>(file, decoderParam(1));
      host->set(JPG_DEC_PROP_SCALE, 8);
      Inside inside{inner, std::nullopt};
      host->set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, &inside});
      // Whether the inner call is refused or accepted, the outer one must give the same bytes as
      // without it.
      EXPECT_TRUE(sameBytes(call(*host), expected));
      EXPECT_EQ(inside.result, result);
      // The refused change of scale must not take effect later either.
      EXPECT_EQ(host->get<int64_t>(JPG_DEC_PROP_SCALE), 8);
    }
  }
}

TEST(DecoderInterface, ReportsOnlyTheRowsThatItWrites) {
  const auto wholePass = [](DecoderHost& host) { host.image(); };
  const auto firstRow = [](DecoderHost& host) { host.read(JPG_LAYER_YCBCR, 0, 0, 3); };
  const struct {
    const char* name;
    bool progressive;
    std::function<void(DecoderHost&)> before;
    int64_t top, lines;  ///< The image rows reported: `lines` of them from row `top` on.
    int result;
  } cases[] = {
      {"a whole pass, then an MCU", false,
       [&](DecoderHost& host) {
         wholePass(host);
         host.read(JPG_LAYER_YCBCR, 0, 0, 1);
       },
       16, 0, JPG_ERR_UNSUPPORTED},
      {"a whole pass, then the first row", true,
       [&](DecoderHost& host) {
         wholePass(host);
         firstRow(host);
       },
       16, 21, JPG_OK},
      {"a run to the end", false, [](DecoderHost& host) { host.readAll(JPG_LAYER_YCBCR); }, 16, 0,
       JPG_ERR_UNSUPPORTED},
      {"a run to the end", true, [](DecoderHost& host) { host.readAll(JPG_LAYER_YCBCR); }, 16, 0,
       JPG_ERR_UNSUPPORTED},
      {"an index", false, [](DecoderHost& host) { host.buildIndex(); }, 16, 0, JPG_ERR_UNSUPPORTED},
      {"the first row", false, firstRow, 16, 21, JPG_OK},
      {"an MCU in the middle of a row", false,
       [](DecoderHost& host) { host.read(JPG_LAYER_YCBCR, 1, 0, 1); }, 16, 21, JPG_OK},
      {"an MCU in the middle of a row", true,
       [](DecoderHost& host) { host.read(JPG_LAYER_YCBCR, 1, 0, 1); }, 16, 21, JPG_OK},
      {"an MCU in the middle of the second row", false,
       [](DecoderHost& host) { host.read(JPG_LAYER_YCBCR, 1, 1, 1); }, 32, 5, JPG_OK},
      {"a run from the middle of a row into the next", false,
       [](DecoderHost& host) { host.read(JPG_LAYER_COEFFICIENTS, 1, 0, 3); }, 32, 5, JPG_OK},
      {"a hand-over in the middle of a row", false,
       [](DecoderHost& host) { host.read(JPG_LAYER_STREAM, 1, 0, 1); }, 16, 21, JPG_OK},
      {"an MCU in the middle of the last row", false,
       [](DecoderHost& host) { host.read(JPG_LAYER_YCBCR, 0, 2, 1); }, 0, 0, JPG_ERR_UNSUPPORTED},
  };
  for (const auto& [name, progressive, before, top, lines, result] : cases) {
    SCOPED_TRACE(testing::Message() << name << (progressive ? ", progressive" : ""));
    const Bytes file = makeFile({.width = 40, .height = 37, .progressive = progressive});
    DecoderHost host(file, decoderParam(1));
    before(host);
    Decoded output = host.planesFor(40, 37);
    // More lines are asked for than can be left, so `count` must come back as the number really
    // written.
    int64_t count = 37;
    EXPECT_EQ(host.scanlinesInto(output, count), result);
    EXPECT_EQ(count, lines);
    // Only the lines reported are compared. With none, both slices are empty, and `top` has no
    // effect.
    EXPECT_TRUE(sameBytes(slice(output.planes[0], 0, 40 * count),
                          slice(modelSamples(file).planes[0], 40 * top, 40 * (top + count))));
  }
}

TEST(DecoderInterface, FollowsANewHandleAndRecoversFromAFailedSeek) {
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 160, .height = 96, .progressive = progressive});
    // 256 bytes cannot hold the whole file, so going back to its start needs a seek in the stream.
    DecoderHost host(file, decoderParam(0, 256));
    // The exchange leaves the host's own stream empty, so a decoder that still read through the
    // old handle would get no data.
    MemoryStream moved = std::exchange(host.stream, {});
    host.set<void*>(JPG_DEC_PROP_STREAM, &moved);
    EXPECT_TRUE(sameOutput(host.image(), modelSamples(file)));
    // After a whole pass, readAll must seek back, and that now fails. Once seeking works again,
    // the same decoder has to recover without being made anew.
    moved.seekable = false;
    EXPECT_EQ(host.readAll(JPG_LAYER_YCBCR).result, JPG_ERR_STREAM);
    moved.seekable = true;
    EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), modelSamples(file)));
  }
}

template <typename Value>
Value valueAt(const Bytes& record, size_t offset) {
  Value value;
  // A copy, because an offset into the record need not be aligned for Value.
  std::memcpy(&value, &record.at(offset), sizeof value);
  return value;
}

/// 10 MCUs per row and 5 MCU rows.
Bytes indexedFile() { return makeFile({.width = 160, .height = 80, .restartInterval = 7}); }

TEST(DecoderIndex, HasTheStoredLayout) {
  const Bytes file = indexedFile();
  DecoderHost host(file, decoderParam(4));
  JpgIndexValue value;
  // Nothing has been decoded yet, so there is no index to give.
  EXPECT_EQ(JpegDecoderGetProp(host.handle, JPG_DEC_PROP_INDEX, &value, 16), JPG_ERR_NOT_READY);
  host.read(JPG_LAYER_YCBCR, 0, 0, 3);  // A build must not depend on where the decoder stands.
  ASSERT_EQ(host.buildIndex(), JPG_OK);

  const Bytes record = host.exportIndex();
  // Each row of 10 MCUs has entries at columns 0, 4 and 8, so five rows have 15. After a header of
  // 16 bytes, an entry takes 4 bytes for its position and 2 for the DC value of each of three
  // components, 10 in all.
  ASSERT_EQ(record.size(), 16u + 15 * 10);
  EXPECT_EQ((valueAt<std::array<uint32_t, 4>>(record, 0)),
            (std::array<uint32_t, 4>{0x18100c0d, 4, 15, 45}));
  // Positions count bits from the start of the file, and the first entry is where the scan's data
  // begins.
  EXPECT_EQ(valueAt<uint32_t>(record, 16), 8 * segmentEnd(file, markerAt(file, kSos)));
  // Entry 4 is MCU 14, where the second restart marker is due.
  EXPECT_EQ((valueAt<uint32_t>(record, 16 + 4 * 4) + 7) / 8, markerAt(file, kRst0 + 1));
  const std::vector<Block> blocks = peerDecode(file).blocksByMcu();
  // The positions of all 15 entries come first, then the DC values, three per entry. Those of
  // entry 4 are the ones in force after MCU 13: the last luma block, at 3 in the MCU's six blocks,
  // then Cb at 4 and Cr at 5. They are stored as they were before the restart resets them.
  for (int component = 0; component < 3; ++component) {
    EXPECT_EQ(valueAt<int16_t>(record, 16 + 4 * 15 + 2 * (4 * 3 + component)),
              blocks[13 * 6 + 3 + component][0]);
  }
}

TEST(DecoderIndex, IsImportedIntoAnotherStreamOfTheImage) {
  const Bytes file = indexedFile();
  DecoderHost maker(file, decoderParam(4));
  // A whole pass fills the index too, without a separate build.
  maker.image();
  const Bytes record = maker.exportIndex();

  // Only a decoder that seeks by the index gets past the damage.
  const size_t scan = segmentEnd(file, markerAt(file, kSos));
  // An EOI over the first bytes of the scan stops a decoder that reads from its start. The 1001
  // bytes put in front move the scan, so the positions in the record fit only once they are
  // shifted by as much.
  DecoderHost host(inserted(patched(file, scan, {0xFF, kEoi}), 0, Bytes(1001)));
  // The misfits are a record cut short, one that is a byte too long, another first byte, and
  // intervals of 0 and 5. An interval of 5 would mean 10 entries, not the 15 that the record has.
  for (const Bytes& misfit : {slice(record, 0, 3), joined({record, {0}}), patched(record, 0, {0}),
                              patched(record, 4, {0}), patched(record, 4, {5})}) {
    EXPECT_EQ(host.importIndex(misfit), JPG_ERR_UNSUPPORTED);
  }
  // After this, the decoder is given back the very pointer that it handed out, so source and
  // target may be the same memory.
  ASSERT_EQ(host.importIndex(record), JPG_OK);
  EXPECT_EQ(
      host.set<JpgIndexValue>(JPG_DEC_PROP_INDEX, host.get<JpgIndexValue>(JPG_DEC_PROP_INDEX)),
      JPG_OK);
  EXPECT_TRUE(sameOutput(host.read(JPG_LAYER_YCBCR, 5, 1, 30),
                         DecoderHost(file).read(JPG_LAYER_YCBCR, 5, 1, 30)));
}

TEST(DecoderIndex, FollowsTheBudgetAndServesUntilAFinerOneIsComplete) {
  // The low 32 bits of this interval are 0, and the build is refused until a budget sets an
  // interval.
  DecoderHost host(indexedFile(), decoderParam(1LL << 32));
  EXPECT_EQ(host.buildIndex(), JPG_ERR_PARAM);
  const auto interval = [&] { return valueAt<int32_t>(host.exportIndex(), 4); };
  host.set(JPG_DEC_PROP_INDEX_BUDGET, 100);
  // A negative budget is ignored: the build below still follows the 100.
  host.set(JPG_DEC_PROP_INDEX_BUDGET, -5);
  host.buildIndex();
  EXPECT_EQ(interval(), 10);
  // A new budget alone changes nothing. The old index stays readable until the next build has
  // completed a finer one.
  host.set(JPG_DEC_PROP_INDEX_BUDGET, 150);
  EXPECT_EQ(interval(), 10);
  host.buildIndex();
  EXPECT_EQ(interval(), 3);
  // A budget of 0 does not drop the index, and the build after it keeps the interval of 3.
  host.set(JPG_DEC_PROP_INDEX_BUDGET, 0);
  host.buildIndex();
  EXPECT_EQ(interval(), 3);
}

TEST(DecoderIndex, DoesNotExistForAProgressiveImage) {
  DecoderHost host(makeFile({.width = 8, .height = 8, .progressive = true}), decoderParam(4));
  // Create clears the interval in the caller's parameters, which tells that there will be no
  // index.
  EXPECT_EQ(host.param.indexInterval, 0);
  EXPECT_EQ(host.set(JPG_DEC_PROP_INDEX_BUDGET, 1000), JPG_OK);
  EXPECT_EQ(host.buildIndex(), JPG_ERR_PARAM);
  // 26 bytes are a header of 16 and one entry of 10, the right size for an image of a single MCU,
  // so it is not the length that gets the record refused.
  EXPECT_EQ(host.importIndex(Bytes(26)), JPG_ERR_UNSUPPORTED);
}

/// The frame header and the scan of a file, without SOI and tables.
MemoryStream bare(const Bytes& file) {
  // The result decodes only with a decoder that already holds matching tables, as one made from
  // another file with the same quality does.
  const size_t sof = markerAt(file, kSof0);
  return {joined({slice(file, sof, segmentEnd(file, sof)), slice(file, markerAt(file, kSos))})};
}

TEST(DecoderNewStream, DecodesWithTheTablesHeldAndAFreshIndex) {
  DecoderHost host(makeFile({.width = 40, .height = 24}), decoderParam(1));
  // This index belongs to the first image. If it outlived the new stream, the reads at column 1
  // would seek to the wrong places.
  host.buildIndex();
  for (const auto& [width, height] : {std::pair{40, 24}, {17, 50}, {90, 9}}) {
    const Bytes file = makeFile({.width = width, .height = height}, 2);
    MemoryStream stream = bare(file);
    EXPECT_TRUE(sameOutput(host.defaultScanlines(stream, width, height), modelSamples(file)));
    EXPECT_TRUE(sameOutput(host.read(JPG_LAYER_YCBCR, 1, 0, 9),
                           DecoderHost(file).read(JPG_LAYER_YCBCR, 1, 0, 9)));
  }
}

TEST(DecoderNewStream, MayHaveOtherSamplingThatThePlanesHold) {
  // With 1x1 sampling the chroma planes are as large as luma, so the smaller chroma of a 4:2:0
  // file fits into them, and a grey file needs none.
  const Bytes file = makeFile({.width = 40, .height = 24, .h = 1, .v = 1});
  for (const int components : {3, 1}) {
    const Bytes next = makeFile({.width = 40, .height = 24, .components = components}, 2);
    // Eight lines are a whole MCU row of the old frame, but half of one of 4:2:0.
    for (const int lines : {24, 8}) {
      MemoryStream stream = bare(next);
      const Decoded output = DecoderHost(file).defaultScanlines(stream, 40, lines);
      EXPECT_EQ(output.result, JPG_OK);
      // Only luma is compared, since the chroma planes keep the wider pitch of the old frame.
      EXPECT_TRUE(sameBytes(output.planes[0], slice(modelSamples(next).planes[0], 0, 40 * lines)));
    }
  }
}

TEST(DecoderNewStream, NeverOutgrowsThePlanes) {
  const Bytes file = makeFile({.width = 40, .height = 24});
  // A taller image is accepted, because only the lines asked for are written. One more pixel of
  // width does not fit, nor do the chroma rows of v = 1, which are twice as many. A whole file
  // fails because it begins with SOI, and 12 bytes end inside the frame header.
  const std::pair<MemoryStream, int> cases[] = {
      {bare(makeFile({.width = 40, .height = 80})), JPG_OK},
      {bare(makeFile({.width = 41, .height = 24})), JPG_ERR_UNSUPPORTED},
      {bare(makeFile({.width = 40, .height = 24, .v = 1})), JPG_ERR_UNSUPPORTED},
      {{file}, JPG_ERR_STREAM},
      {{slice(bare(file).bytes, 0, 12)}, JPG_ERR_STREAM},
  };
  for (auto [stream, result] : cases) {
    DecoderHost host(file);
    EXPECT_EQ(host.defaultScanlines(stream, 40, 24).result, result);
    // A refused stream stays bound, so reads fail until a sound stream replaces it.
    EXPECT_EQ(host.readAll(JPG_LAYER_YCBCR).result, result == JPG_OK ? JPG_OK : JPG_ERR_STREAM);
    MemoryStream sound = bare(file);
    EXPECT_TRUE(sameOutput(host.defaultScanlines(sound, 40, 24), modelSamples(file)));
  }
}

/// Every property that the frame and its scan decide.
std::vector<int64_t> frameProperties(const DecoderHost& host) {
  std::vector<int64_t> values;
  // The ids are grouped by the type of their value, because the size passed to the decoder must
  // suit the property.
  for (const int64_t id : {JPG_DEC_PROP_SIZE, JPG_DEC_PROP_SCALED_SIZE, JPG_DEC_PROP_MCU_COUNT,
                           JPG_DEC_PROP_MCU_SIZE, JPG_DEC_PROP_CHROMA_FACTORS}) {
    values.insert(values.end(), {host.get(id).width, host.get(id).height});
  }
  for (const int64_t id :
       {JPG_DEC_PROP_PRECISION, JPG_DEC_PROP_COMPONENTS, JPG_DEC_PROP_BLOCKS_PER_MCU}) {
    values.push_back(host.get<int64_t>(id));
  }
  for (const int64_t id : {JPG_DEC_PROP_SUBSAMPLING, JPG_DEC_PROP_MODE, JPG_DEC_PROP_IS_RGB}) {
    values.push_back(host.get<int32_t>(id));
  }
  return values;
}

TEST(DecoderNewStream, ThatIsRefusedLeavesTheFrameAndTheIndexAsTheyWere) {
  for (const PeerOptions& options :
       {PeerOptions{.width = 16, .height = 16, .components = 1}, {.width = 40, .height = 24}}) {
    // `next` begins with its frame header, so the offsets below count from that marker: the length
    // is at 2, the precision at 4, the height at 5, the width at 7, the number of components at 9
    // and the first sampling factors at 11.
    const Bytes file = makeFile(options), next = bare(makeFile(options, 2)).bytes;
    const Bytes colour = bare(makeFile({.width = 40, .height = 24}, 2)).bytes;
    const Bytes subsampled = makeFile({.width = 16, .height = 8, .v = 1}, 2);
    const Bytes progressive = makeFile({.width = 40, .height = 24, .progressive = true});
    const Bytes scans = makeFile({.width = 40, .height = 24, .scans = {{{0}}, {{1}}, {{2}}}});
    // The length 22 covers itself, the table's class and number, 16 counts and 3 values: 2 + 1 +
    // 16 + 3. The first count claims three codes of one bit, but only two can exist.
    const Bytes overFullCode = joined({{0xFF, kDht, 0, 22, 0x13, 3}, Bytes(15 + 3)});
    const size_t frameEnd = segmentEnd(next, 0);
    const struct {
      const char* name;
      Bytes stream;
      int result;
    } cases[] = {
        {"a frame of 57327 x 1776", patched(next, 5, {0x06, 0xF0, 0xDF, 0xEF}),
         JPG_ERR_UNSUPPORTED},
        {"more planes or chroma rows", slice(subsampled, markerAt(subsampled, kDqt)),
         JPG_ERR_UNSUPPORTED},
        {"four components", patched(next, 3, {20, 8, 0, 1, 0, 1, 4}), JPG_ERR_UNSUPPORTED},
        {"a zero sampling factor", patched(colour, 11, {0x20}), JPG_ERR_UNSUPPORTED},
        {"no width", patched(next, 7, {0, 0}), JPG_ERR_STREAM},
        {"a lossless frame", patched(next, 1, {0xC3}), JPG_ERR_UNSUPPORTED},
        {"a progressive frame", slice(progressive, markerAt(progressive, kSof2)), JPG_ERR_STREAM},
        {"a scan per component", slice(scans, markerAt(scans, kSof0)), JPG_ERR_STREAM},
        {"an invalid Huffman table", inserted(next, frameEnd, overFullCode), JPG_ERR_PARAM},
        {"a cut in the scan header", slice(next, 0, frameEnd + 5), JPG_ERR_STREAM},
    };
    for (const auto& [name, bytes, result] : cases) {
      SCOPED_TRACE(testing::Message() << options.components << " components, " << name);
      DecoderHost host(file, decoderParam(2));
      host.read(JPG_LAYER_YCBCR, 1, 1, 2);  // This fills the whole index.
      // What the decoder reports before the refusal is kept, to be compared with what it reports
      // afterwards.
      const std::vector<int64_t> properties = frameProperties(host);
      const Bytes index = host.exportIndex();
      ASSERT_FALSE(index.empty());

      MemoryStream stream{bytes};
      EXPECT_EQ(host.defaultScanlines(stream, options.width, options.height).result, result);
      EXPECT_EQ(frameProperties(host), properties);
      EXPECT_TRUE(sameBytes(host.exportIndex(), index));
      // An index is accepted only if it fits the frame in force, so this also shows that the old
      // frame is still there.
      EXPECT_EQ(host.importIndex(index), JPG_OK);
      EXPECT_EQ(host.readAll(JPG_LAYER_YCBCR).result, JPG_ERR_STREAM);

      // This stream brings no tables, so it decodes only if those of `file` have outlived the
      // refusal.
      MemoryStream sound = bare(file);
      EXPECT_TRUE(sameOutput(host.defaultScanlines(sound, options.width, options.height),
                             modelSamples(file)));
      EXPECT_EQ(frameProperties(host), properties);
    }
  }
}

}  // namespace
}  // namespace zev::test
