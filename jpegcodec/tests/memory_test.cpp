// The codec's memory and stream layer.

#include "jpegcodec/src/common/memory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "jpegcodec/tests/decoder_files.h"
#include "jpegcodec/tests/encoder_rig.h"
#include "testing/build_kind.h"
#include "testing/faults.h"
#include "testing/resident_memory.h"

namespace zev::test {
namespace {

/// Memory hooks that hand out blocks at a chosen distance from a multiple of 16, as the heap leaves
/// them or filled with garbage.
struct Arena {
  // Hands out a pointer skew bytes into a larger allocation, and release steps back by the same
  // amount. The skew must therefore not change while blocks are live. A refusal counts neither as
  // a block nor as bytes.
  static void* allocate(uint32_t size, void* userData) {
    auto& self = *static_cast<Arena*>(userData);
    if (self.refuses) return nullptr;
    self.bytes += size;
    ++self.live;
    uint8_t* const block = new uint8_t[size + self.skew] + self.skew;
    if (self.scribbles) std::memset(block, Decoded::kUnwritten, size);
    return block;
  }

  static void release(void* block, void* userData) {
    auto& self = *static_cast<Arena*>(userData);
    --self.live;
    delete[](static_cast<uint8_t*>(block) - self.skew);
  }

  // The hooks find the arena through its address, so it must stay in place and outlive the
  // decoder.
  JpgDecCreateParam param() {
    JpgDecCreateParam result{};
    result.userData = this;
    result.allocate = allocate;
    result.release = release;
    return result;
  }

  int skew = 0;
  bool refuses = false;
  bool scribbles = false;
  // Blocks handed out and not yet returned. The byte count below only grows, so it gives the sum
  // of all requests, not the memory held.
  int live = 0;
  size_t bytes = 0;
};

// Reads the number that JpgMemAlloc keeps right in front of a block: how far the block lies from
// the start of the underlying allocation.
int64_t distanceOf(const void* block) { return static_cast<const int64_t*>(block)[-1]; }

TEST(CodecMemory, UsesTheHookWhileItHasSlotsAndBlocks) {
  Arena arena{.skew = 8};
  JpgMemSlotTable slots{};
  std::vector<void*> blocks;
  // Two of the twenty allocations cannot use the hook: number 3, which it refuses, and number 19,
  // which finds all slots taken. Both come from the heap, where the distance is 16 instead of 8.
  for (int i = 0; i < 20; ++i) {
    arena.refuses = i == 3;
    blocks.push_back(JpgMemSet(JpgMemAlloc(5, Arena::allocate, &slots, &arena), 1, 5));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 16, 0u);
    EXPECT_EQ(distanceOf(blocks.back()), i == 3 || i == 19 ? 16 : 8);
  }
  // The 18 blocks from the hook, each asked for with 16 bytes on top of the 5 for alignment and
  // the distance.
  EXPECT_EQ(arena.bytes, 18u * 21);

  JpgMemFree(blocks[1], Arena::release, &slots, &arena);
  // A freed slot is taken again, and a size of zero still gives a block.
  blocks[1] = JpgMemAlloc(0, Arena::allocate, &slots, &arena);
  EXPECT_EQ(slots.blocks[1], static_cast<uint8_t*>(blocks[1]) - 8);
  blocks.push_back(nullptr);
  // Takes blocks of the hook, blocks of the heap and null alike. The live count ends at 0 only if
  // the heap's two blocks do not go to the release hook.
  for (void* block : blocks) JpgMemFree(block, Arena::release, &slots, &arena);
  EXPECT_EQ(arena.live, 0);

  // The last size is the smallest that overflows once 16 are added: INT32_MAX - 15 + 16 is 2^31.
  for (const int32_t size : {-1, -16, INT32_MAX - 15}) {
    EXPECT_EQ(JpgMemAlloc(size, nullptr, nullptr, nullptr), nullptr);
  }
}

TEST(CodecMemory, ADecoderReturnsEveryBlockEvenOfAMisalignedHook) {
  const Bytes file = makeFile({.width = 40, .height = 24, .progressive = true});
  // A skew of 12 leaves 4 bytes up to the next multiple of 16, fewer than the 8 that the distance
  // takes.
  for (const int skew : {0, 8, 12}) {
    Arena arena{.skew = skew};
    // The host is a temporary, gone at the end of this statement, so the live count below is taken
    // after the decoder's destruction.
    EXPECT_TRUE(sameOutput(DecoderHost(file, arena.param()).image(), modelSamples(file)));
    EXPECT_GT(arena.bytes, 0u);
    EXPECT_EQ(arena.live, 0);
  }
}

TEST(CodecMemory, ABaselineDecoderOfTheLargestImageIsSmall) {
  // With one table of each kind, all of its blocks fit the hook's slots.
  const Bytes file = makeFile({.width = 8, .height = 8, .components = 1});
  Arena arena;
  // The frame header holds height and width 5 bytes after its marker, two bytes each. The host
  // stays alive, so the live count shows what a decoder holds.
  const DecoderHost host(patched(file, markerAt(file, 0xC0) + 5, Bytes(4, 0xFE)), arena.param());
  EXPECT_EQ(host.get(JPG_DEC_PROP_SIZE).width, 0xFEFE);
  EXPECT_LT(arena.live, JPG_MEM_SLOT_COUNT);
  EXPECT_LT(arena.bytes, 64u << 10);
}

// DC and AC tables 0 of three codes each, which leave the bits 11 unassigned: a block that begins
// with them takes no bits, and so do all after it.
const Bytes shortCodes = {0xFF, 0xC4, 0, 42, 0x00, 0, 3, 0, 0, 0,    0, 0, 0, 0,   0,
                          0,    0,    0, 0,  0,    0, 0, 1, 2, 0x10, 0, 3, 0, 0,   0,
                          0,    0,    0, 0,  0,    0, 0, 0, 0, 0,    0, 0, 1, 0x11};

TEST(CodecMemory, ASmallFileThatDeclaresAHugeImageCostsLittleToIndex) {
  struct Listener {
    int calls = 0;
  } listener;
  // A plain function pointer can capture nothing, so the count is reached through the user
  // pointer.
  const JpgProgressFunc hook = [](int32_t, void* heard) -> int32_t {
    ++static_cast<Listener*>(heard)->calls;
    return 0;
  };
  const struct {
    const char* name;
    int restartInterval;
    Bytes tables;
    int64_t interval;
    bool greyAtTheEnd, hooks;
  } cases[] = {
      {"restarts", 3, {}, 1, true, false},
      {"restarts, a coarse index", 3, {}, 64, true, false},
      {"blocks of no bits", 0, shortCodes, 1, false, false},
      {"restarts, memory hooks", 3, {}, 1, true, true},
      {"blocks of no bits, memory hooks", 0, shortCodes, 1, false, true},
  };
  for (const auto& [name, restartInterval, tables, interval, greyAtTheEnd, hooks] : cases) {
    SCOPED_TRACE(name);
    // 66 million MCUs, of which the data holds the first few.
    const Bytes sound =
        makeFile({.width = 64, .height = 64, .components = 1, .restartInterval = restartInterval});
    // The scan's data begins where its header ends. The positions found in the sound file hold for
    // the patched one, since patching keeps the length.
    const size_t scan = segmentEnd(sound, markerAt(sound, 0xDA));
    // Height 0xFCEB = 64747 and width 0xFFDE = 65502, which round up to 8094 rows of 8188 MCUs.
    const Bytes huge = patched(sound, markerAt(sound, 0xC0) + 5, {0xFC, 0xEB, 0xFF, 0xDE});
    const Bytes file = inserted(slice(huge, 0, scan + 400), markerAt(sound, 0xDA), tables);
    // Taken once the files are built, so that the difference shows the decoder's share.
    const int64_t before = residentBytes();
    const auto start = std::chrono::steady_clock::now();
    Arena arena;
    JpgDecCreateParam param = hooks ? arena.param() : JpgDecCreateParam{};
    param.indexInterval = interval;
    DecoderHost host(file, param);
    ASSERT_EQ(host.created, JPG_OK);
    EXPECT_EQ(host.mcuCount(), int64_t{8188} * 8094);
    // An MCU far past the data's end, before the index knows where that end is.
    EXPECT_EQ(host.read(JPG_LAYER_YCBCR, 8000, 8000, 1).result, JPG_OK);
    host.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, &listener});
    // The listener is shared by all cases, so each starts its count anew.
    listener.calls = 0;
    for (int build = 0; build < 3; ++build) EXPECT_EQ(host.buildIndex(), JPG_OK);
    // The entries after the data's end stay unrecorded, and a seek leaps over their MCUs. Lending
    // the index clears the hook's memory of them, as the heap has cleared its own.
    JpgIndexValue index{};
    if (!hooks) {
      EXPECT_EQ(JpegDecoderGetProp(host.handle, JPG_DEC_PROP_INDEX, &index, sizeof index), JPG_OK);
      // A header of 16 bytes, then 6 for each entry: 4 of position and 2 of predictor. Each MCU
      // row has its own entries: an interval of 64 gives 127 + 1 = 128 a row, and an interval of 1
      // gives 8188, about 398 MB in all.
      EXPECT_EQ(index.size, 16 + 6 * (8187 / interval + 1) * 8094);
    }
    const Decoded last = host.read(JPG_LAYER_YCBCR, 8187, 8093, 1);
    EXPECT_EQ(last.result, JPG_OK);
    const auto isGrey = [](uint8_t sample) { return sample == 128; };
    // Blocks of no bits repeat the last DC value instead of turning grey, so those cases check
    // only the result.
    EXPECT_TRUE(!greyAtTheEnd || std::ranges::all_of(last.planes[0], isGrey));
    const auto took = std::chrono::steady_clock::now() - start;
    // Fewer than ten reports for each of the three builds on average, although each covers 66
    // million MCUs.
    EXPECT_LT(listener.calls, 3 * 10);
    EXPECT_LT(took, std::chrono::milliseconds(kSlowBuild ? 1000 : 100));
    // A sanitizer's allocator may clear what calloc hands out, touching every page.
    if (!kSlowBuild) {
      // 16 MiB, far below the size of the record at interval 1: its pages must stay untouched
      // until an entry is written.
      EXPECT_LT(residentBytes() - before, 16 << 20);
    }
  }
}

/// Counts the MCUs that the scans of a decoder of several scans decode, and cancels the call that
/// would decode more than `limit`.
struct ScanMcus {
  static int decode(JpgDecContext* decoder, int32_t column, int32_t row) {
    // Counts before it decodes, so the call after the limit is refused. A seek that costs too much
    // thus fails at once instead of running for minutes.
    return ++count > limit ? JPG_ERR_CANCELLED : JpgDecPCoefMCU(decoder, column, row);
  }
  // Static because the decoder calls through a plain function pointer. The test must set the limit
  // for each file and clear the count before each read.
  static inline int64_t count = 0, limit = 0;
};

TEST(CodecMemory, ASmallFileOfSeveralScansThatDeclaresAHugeImageCostsLittleToSeek) {
  // Runs of empty bands that reach over many rows, in AC scans whose data ends after 300,000
  // blocks, and DC scans that end sooner.
  constexpr int kLargest = 65535, kDcMcus = 64, kAcBlocks = 300'000;
  const struct {
    const char* name;
    PeerOptions options;
    int64_t scale = 1;
    bool shortCodes = false;
    // If present, this makes the file, and the options above go unused.
    std::optional<RunFileOptions> runFile = {};
  } cases[] = {
      {"grey", {.components = 1, .progressive = true}},
      {"4:2:0", {.progressive = true}},
      {"4:2:0, restarts", {.restartInterval = 2, .progressive = true}},
      {"4:2:0, scale 1/8", {.progressive = true}, 8},
      {"a scan per component", {.scans = {{{0}}, {{1}}, {{2}}}}},
      {"grey, DC blocks of no bits", {.components = 1, .progressive = true}, 1, true},
      {"grey, runs",
       {},
       1,
       false,
       RunFileOptions{
           .width = kLargest, .height = kLargest, .dcMcus = kDcMcus, .acBlocks = kAcBlocks}},
      {"4:2:0, runs",
       {},
       1,
       false,
       RunFileOptions{.width = kLargest,
                      .height = kLargest,
                      .components = 3,
                      .dcMcus = kDcMcus,
                      .acBlocks = kAcBlocks}},
      {"4:2:0, runs in 8 AC scans of each component",
       {},
       1,
       false,
       RunFileOptions{.width = kLargest,
                      .height = kLargest,
                      .components = 3,
                      .acScans = 8,
                      .dcMcus = kDcMcus,
                      .acBlocks = kAcBlocks}},
      {"grey, runs, restarts",
       {},
       1,
       false,
       RunFileOptions{.width = kLargest,
                      .height = kLargest,
                      .restartInterval = 5000,
                      .dcMcus = kDcMcus,
                      .acBlocks = kAcBlocks}},
      {"grey, runs, DC blocks of no bits",
       {},
       1,
       false,
       RunFileOptions{
           .width = kLargest, .height = kLargest, .dcTakesNoBits = true, .acBlocks = kAcBlocks}},
      {"grey, restart intervals without data",
       {},
       1,
       false,
       RunFileOptions{.width = kLargest,
                      .height = kLargest,
                      .restartInterval = 8000,
                      .emptyIntervals = 1,
                      .dcMcus = 800'000,
                      .acBlocks = 800'000}},
  };
  for (const auto& [name, options, scale, withShortCodes, runFile] : cases) {
    SCOPED_TRACE(name);
    PeerOptions small = options;
    small.width = small.height = 64;
    const Bytes sound = runFile ? makeRunFile(*runFile) : makeFile(small);
    // A file has a baseline or a progressive frame header. The search for the other gives a
    // position no earlier than the file's end, so the smaller one is right.
    const size_t frame = std::min(markerAt(sound, 0xC0), markerAt(sound, 0xC2));
    // 65535 x 65535, of which the data holds the top left corner.
    Bytes file = patched(sound, frame + 5, {0xFF, 0xFF, 0xFF, 0xFF});
    if (withShortCodes) file = inserted(file, markerAt(file, 0xDA), shortCodes);
    int64_t scans = 0;
    while (markerAt(file, 0xDA, scans) < file.size()) ++scans;
    DecoderHost host(file);
    ASSERT_EQ(host.created, JPG_OK);
    // Set before the MCU count is asked for, so that count and limit describe the scaled image.
    host.set(JPG_DEC_PROP_SCALE, scale);
    const JpgSizeValue mcus = host.get(JPG_DEC_PROP_MCU_COUNT);
    // A 4:2:0 file has 65535 / 16, rounded up, or 4096 MCU rows, and a grey one 8192. A limit of
    // four rows is thus a tiny share of them, and row 3000 below exists in each.
    ASSERT_GT(mcus.height, 4000);
    // A scan's share of an MCU row has at most one MCU for each block of the row. A seek decodes
    // the rows that the data reaches, one more that shows the rest to add nothing, and its own.
    const int64_t row = scans * mcus.width * host.get<int64_t>(JPG_DEC_PROP_BLOCKS_PER_MCU);
    // For 4:2:0, a row is 4096 MCUs of 6 blocks, or 24576 for each scan.
    ScanMcus::limit = 4 * row;
    host.handle->functions.mcu[JPG_LAYER_COEFFICIENTS] = ScanMcus::decode;
    // The far corner comes first, so the second read has to go back. Both lie past the data:
    // 300,000 grey blocks at 8192 a row end in row 36.
    for (const auto& [column, at] : {std::pair{mcus.width - 1, mcus.height - 1}, {5, 3000}}) {
      ScanMcus::count = 0;
      const Decoded last = host.read(JPG_LAYER_YCBCR, column, at, 1);
      ASSERT_EQ(last.result, JPG_OK) << ScanMcus::count << " MCUs";
      const auto isGrey = [](uint8_t sample) { return sample == 128; };
      EXPECT_TRUE(withShortCodes || std::ranges::all_of(last.planes[0], isGrey));
    }
  }
}

TEST(CodecMemory, AnIndexInAHooksMemoryServesAsOneInClearedMemory) {
  // Cut in its data, so that seeks leap over the MCUs after the end.
  const Bytes sound = makeFile({.width = 64, .height = 64, .components = 1, .restartInterval = 3});
  const Bytes file = slice(sound, 0, segmentEnd(sound, markerAt(sound, 0xDA)) + 100);
  // Garbage in fresh blocks reveals an entry that is used before it was recorded or cleared.
  Arena arena{.scribbles = true};
  JpgDecCreateParam param = arena.param();
  param.indexInterval = 1;
  DecoderHost scribbled(file, param), cleared(file, decoderParam(1));
  // Both decoders go through the same reads, forwards and backwards over the 8 x 8 MCUs, first
  // with an index that fills as they go and then with a built one.
  const auto use = [](DecoderHost& host) {
    std::vector<Decoded> reads;
    for (const auto& [column, row] : {std::pair{7, 7}, {1, 6}, {2, 1}, {6, 6}}) {
      reads.push_back(host.read(JPG_LAYER_YCBCR, column, row, 1));
    }
    EXPECT_EQ(host.buildIndex(), JPG_OK);
    reads.push_back(host.read(JPG_LAYER_YCBCR, 6, 6, 1));
    reads.push_back(host.readAll(JPG_LAYER_YCBCR));
    return reads;
  };
  EXPECT_EQ(use(scribbled), use(cleared));
  // Shows that the record of 400 bytes did come from the hook; otherwise the comparison would
  // prove nothing.
  EXPECT_GE(arena.bytes, 16u + 6 * 64);

  // Each entry of the hook's record is as in the heap's, or else unrecorded: the heap's record also
  // keeps the entries of the MCUs read past the data's end.
  constexpr size_t kEntries = 64, kPositions = 16, kPredictors = kPositions + 4 * kEntries;
  const Bytes ours = scribbled.exportIndex(), theirs = cleared.exportIndex();
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_EQ(ours.size(), kPredictors + 2 * kEntries);
  EXPECT_TRUE(sameBytes(slice(ours, 0, kPositions), slice(theirs, 0, kPositions)));
  size_t recorded = 0;
  for (size_t i = 0; i < kEntries; ++i) {
    SCOPED_TRACE(i);
    // An entry lies in two places, its position and its predictor. Joined, they are compared as a
    // whole, so a half-written entry fails.
    const Bytes entry = joined({slice(ours, kPositions + 4 * i, kPositions + 4 * i + 4),
                                slice(ours, kPredictors + 2 * i, kPredictors + 2 * i + 2)});
    const Bytes expected = joined({slice(theirs, kPositions + 4 * i, kPositions + 4 * i + 4),
                                   slice(theirs, kPredictors + 2 * i, kPredictors + 2 * i + 2)});
    // Six zero bytes mark an entry that was not recorded. Leftover garbage would be neither zero
    // nor equal to the heap's entry.
    const bool unrecorded = entry == Bytes(6, 0);
    EXPECT_TRUE(entry == expected || unrecorded);
    recorded += unrecorded ? 0 : 1;
  }
  // Without this, a record of nothing but zeros would pass.
  EXPECT_GT(recorded, 1u);
}

TEST(CodecMemory, AnEncodersIndexInAHooksMemoryCostsOnlyItsEntries) {
  Arena arena{.scribbles = true};
  const auto withHooks = [&](JpgEncCreateParam param) {
    param.userData = &arena;
    param.allocate = Arena::allocate;
    param.release = Arena::release;
    return param;
  };
  const Noise input(JPG_FMT_YUV420P, 100, 50);
  Encoder scribbled(withHooks(input.createParam(nullptr, nullptr))), plain(input);
  // The interval must be set before the rows are fed, and the flush completes the file before the
  // index is fetched. The record is copied out of the encoder's memory.
  const auto record = [&](Encoder& encoder) {
    EXPECT_EQ(encoder.set(JPG_ENC_PROP_INDEX_INTERVAL, 1), JPG_OK);
    EXPECT_EQ(input.feed(encoder, 0, 50), JPG_OK);
    EXPECT_EQ(JpgEncoderFlushBuf(encoder), JPG_OK);
    JpgIndexValue index{};
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_INDEX, index), JPG_OK);
    const auto* const bytes = static_cast<const uint8_t*>(index.record);
    return Bytes(bytes, bytes + index.size);
  };
  EXPECT_EQ(record(scribbled), record(plain));
  EXPECT_EQ(scribbled.stream.bytes, plain.stream.bytes);
  // 100 x 50 pixels in 4:2:0 make 7 x 4 = 28 MCUs. An entry takes 10 bytes: 4 of position and 2 of
  // predictor for each of three components.
  EXPECT_GE(arena.bytes, 16u + 10 * 28);

  // 16 million MCUs, whose entries nothing has recorded yet.
  arena.scribbles = false;
  JpgEncCreateParam param = withHooks(input.createParam(nullptr, nullptr));
  // Gives 4094 x 4047 MCUs, whose entries come to about 166 MB, against the 16 MiB allowed below.
  param.width = 65502;
  param.height = 64747;
  const int64_t before = residentBytes();
  const auto start = std::chrono::steady_clock::now();
  Encoder huge(param);
  ASSERT_EQ(huge.created, JPG_OK);
  EXPECT_EQ(huge.set(JPG_ENC_PROP_INDEX_INTERVAL, 1), JPG_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(kSlowBuild ? 1000 : 100));
  EXPECT_LT(residentBytes() - before, 16 << 20);
}

TEST(CodecMemory, AnyFailedAllocationGivesAnErrorOrTheRightImage) {
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 70, .height = 24, .progressive = progressive});
    const Decoded expected = modelSamples(file);
    forEachFault([&](const Fault& fault) {
      // The hook refuses everything, so each allocation falls back to the heap, where the faults
      // strike.
      Arena arena{.refuses = true};
      JpgDecCreateParam param = arena.param();
      param.indexInterval = 4;
      DecoderHost host(file, param);
      // A fault that has struck by now hit the creation, which must then report it. One that
      // strikes later must leave the creation successful.
      ASSERT_EQ(host.created, fault.struck() ? JPG_ERR_NOMEM : JPG_OK);
      if (!host.handle) return;
      // A budget of 0, a larger one and an import take the index through its allocations. The
      // results are ignored, because a fault may fail any of these steps.
      host.set(JPG_DEC_PROP_INDEX_BUDGET, 0);
      host.buildIndex();
      host.set(JPG_DEC_PROP_INDEX_BUDGET, 1000);
      host.buildIndex();
      host.importIndex(host.exportIndex());
      // The index only speeds up seeking, so losing it must not change the image.
      EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), expected));
    });
  }
}

TEST(CodecStream, WritesThroughStdioAreAlsoCopiedAndTheCopyGrows) {
  const Bytes data = randomBytes(300, 1);
  forEachFault([&](const Fault& fault) {
    std::FILE* const file = std::tmpfile();
    JpgHufWriter writer{};
    // Room for 120 bytes, so the second write of 100 already has to grow the copy.
    writer.copy = jpeg::allocateCopy(120);
    for (int at = 0; at < 300; at += 100) {
      // The file gets its bytes even if the copy cannot grow.
      EXPECT_EQ(JpgStreamWrite(&writer, file, &data[at], 100, nullptr), 100);
    }
    // A copy that could not grow is given up as a whole: the count is 0, not the part that fitted.
    EXPECT_TRUE(sameBytes({writer.copy, static_cast<size_t>(writer.copyCount)},
                          fault.struck() ? Bytes{} : data));
    jpeg::releaseCopy(writer.copy);

    // Stdio demands a flush or a seek between writing to a file and reading from it.
    JpgStreamFlush(file, nullptr);
    EXPECT_EQ(JpgStreamSeek(file, JPG_SEEK_CURRENT, -50, nullptr), 0);
    EXPECT_EQ(JpgStreamTell(file, nullptr), 250);
    Bytes tail(80);
    // Asks for 80 bytes where 50 are left, and cuts the buffer to the number returned.
    tail.resize(JpgStreamRead(file, tail.data(), 80, nullptr));
    EXPECT_TRUE(sameBytes(tail, slice(data, 250)));
    std::fclose(file);
  });
}

TEST(CodecStream, AHookTakesTheBytesAndANullStreamNothing) {
  MemoryStream stream;
  JpgHufWriter writer{};
  uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(JpgStreamWrite(&writer, &stream, bytes, 3, MemoryStream::hook), 3);
  EXPECT_EQ(stream.bytes, (Bytes{1, 2, 3}));
  // Without a stream, nothing is written and 0 is returned.
  EXPECT_EQ(JpgStreamWrite(&writer, nullptr, bytes, 3, nullptr), 0);
  EXPECT_EQ(writer.copyCount, 0);
  // The hook dereferences its stream, so the codec must turn a null one away before calling it.
  EXPECT_EQ(JpgStreamRead(nullptr, bytes, 3, MemoryStream::hook), 0);
  EXPECT_EQ(JpgStreamSeek(nullptr, JPG_SEEK_START, 1, nullptr), 0);
  EXPECT_EQ(JpgStreamTell(nullptr, nullptr), 0);
  // Has no result to check; it passes by returning.
  JpgStreamFlush(nullptr, MemoryStream::hook);
}

}  // namespace
}  // namespace zev::test
