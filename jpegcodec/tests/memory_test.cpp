// The codec's memory and stream layer.

#include "jpegcodec/src/common/memory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "jpegcodec/tests/decoder_files.h"
#include "testing/build_kind.h"
#include "testing/faults.h"

namespace zev::test {
namespace {

/// Memory hooks that hand out blocks at a chosen distance from a multiple of 16.
struct Arena {
  static void* allocate(uint32_t size, void* userData) {
    auto& self = *static_cast<Arena*>(userData);
    if (self.refuses) return nullptr;
    self.bytes += size;
    ++self.live;
    return new uint8_t[size + self.skew] + self.skew;
  }

  static void release(void* block, void* userData) {
    auto& self = *static_cast<Arena*>(userData);
    --self.live;
    delete[](static_cast<uint8_t*>(block) - self.skew);
  }

  JpgDecCreateParam param() {
    JpgDecCreateParam result{};
    result.userData = this;
    result.allocate = allocate;
    result.release = release;
    return result;
  }

  int skew = 0;
  bool refuses = false;
  int live = 0;
  size_t bytes = 0;
};

int64_t distanceOf(const void* block) { return static_cast<const int64_t*>(block)[-1]; }

TEST(CodecMemory, UsesTheHookWhileItHasSlotsAndBlocks) {
  Arena arena{.skew = 8};
  JpgMemSlotTable slots{};
  std::vector<void*> blocks;
  for (int i = 0; i < 20; ++i) {
    arena.refuses = i == 3;
    blocks.push_back(JpgMemSet(JpgMemAlloc(5, Arena::allocate, &slots, &arena), 1, 5));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % 16, 0u);
    EXPECT_EQ(distanceOf(blocks.back()), i == 3 || i == 19 ? 16 : 8);
  }
  EXPECT_EQ(arena.bytes, 18u * 21);

  JpgMemFree(blocks[1], Arena::release, &slots, &arena);
  blocks[1] = JpgMemAlloc(0, Arena::allocate, &slots, &arena);
  EXPECT_EQ(slots.blocks[1], static_cast<uint8_t*>(blocks[1]) - 8);
  blocks.push_back(nullptr);
  for (void* block : blocks) JpgMemFree(block, Arena::release, &slots, &arena);
  EXPECT_EQ(arena.live, 0);

  for (const int32_t size : {-1, -16, INT32_MAX - 15}) {
    EXPECT_EQ(JpgMemAlloc(size, nullptr, nullptr, nullptr), nullptr);
  }
}

TEST(CodecMemory, ADecoderReturnsEveryBlockEvenOfAMisalignedHook) {
  const Bytes file = makeFile({.width = 40, .height = 24, .progressive = true});
  for (const int skew : {0, 8, 12}) {
    Arena arena{.skew = skew};
    EXPECT_TRUE(sameOutput(DecoderHost(file, arena.param()).image(), modelSamples(file)));
    EXPECT_GT(arena.bytes, 0u);
    EXPECT_EQ(arena.live, 0);
  }
}

TEST(CodecMemory, ABaselineDecoderOfTheLargestImageIsSmall) {
  // With one table of each kind, all of its blocks fit the hook's slots.
  const Bytes file = makeFile({.width = 8, .height = 8, .components = 1});
  Arena arena;
  const DecoderHost host(patched(file, markerAt(file, 0xC0) + 5, Bytes(4, 0xFE)), arena.param());
  EXPECT_EQ(host.get(JPG_DEC_PROP_SIZE).width, 0xFEFE);
  EXPECT_LT(arena.live, JPG_MEM_SLOT_COUNT);
  EXPECT_LT(arena.bytes, 64u << 10);
}

/// The bytes of this process that are in memory.
int64_t residentBytes() {
  int64_t pages = 0, resident = 0;
  if (FILE* const statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%" SCNd64 " %" SCNd64, &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(CodecMemory, ASmallFileThatDeclaresAHugeImageCostsLittleToIndex) {
  struct Listener {
    int calls = 0;
  } listener;
  const JpgProgressFunc hook = [](int32_t, void* heard) -> int32_t {
    ++static_cast<Listener*>(heard)->calls;
    return 0;
  };
  // Codes of three symbols leave the bits 11 unassigned: a block that begins with them takes no
  // bits, and so do all after it.
  const Bytes shortCodes = {0xFF, 0xC4, 0, 42, 0x00, 0, 3, 0, 0, 0,    0, 0, 0, 0,   0,
                            0,    0,    0, 0,  0,    0, 0, 1, 2, 0x10, 0, 3, 0, 0,   0,
                            0,    0,    0, 0,  0,    0, 0, 0, 0, 0,    0, 0, 1, 0x11};
  const struct {
    const char* name;
    int restartInterval;
    Bytes tables;
    int64_t interval;
    bool greyAtTheEnd;
  } cases[] = {
      {"restarts", 3, {}, 1, true},
      {"restarts, a coarse index", 3, {}, 64, true},
      {"blocks of no bits", 0, shortCodes, 1, false},
  };
  for (const auto& [name, restartInterval, tables, interval, greyAtTheEnd] : cases) {
    SCOPED_TRACE(name);
    // 66 million MCUs, of which the data holds the first few.
    const Bytes sound =
        makeFile({.width = 64, .height = 64, .components = 1, .restartInterval = restartInterval});
    const size_t scan = segmentEnd(sound, markerAt(sound, 0xDA));
    const Bytes huge = patched(sound, markerAt(sound, 0xC0) + 5, {0xFC, 0xEB, 0xFF, 0xDE});
    const Bytes file = inserted(slice(huge, 0, scan + 400), markerAt(sound, 0xDA), tables);
    const int64_t before = residentBytes();
    const auto start = std::chrono::steady_clock::now();
    DecoderHost host(file, decoderParam(interval));
    ASSERT_EQ(host.created, JPG_OK);
    EXPECT_EQ(host.mcuCount(), int64_t{8188} * 8094);
    host.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, &listener});
    listener.calls = 0;
    for (int build = 0; build < 3; ++build) EXPECT_EQ(host.buildIndex(), JPG_OK);
    // The entries after the data's end stay unrecorded, and a seek leaps over their MCUs.
    JpgIndexValue index{};
    EXPECT_EQ(JpegDecoderGetProp(host.handle, JPG_DEC_PROP_INDEX, &index, sizeof index), JPG_OK);
    EXPECT_EQ(index.size, 16 + 6 * (8187 / interval + 1) * 8094);
    const Decoded last = host.read(JPG_LAYER_YCBCR, 8187, 8093, 1);
    EXPECT_EQ(last.result, JPG_OK);
    const auto isGrey = [](uint8_t sample) { return sample == 128; };
    EXPECT_TRUE(!greyAtTheEnd || std::ranges::all_of(last.planes[0], isGrey));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(listener.calls, 3 * 10);
    EXPECT_LT(took, std::chrono::milliseconds(kSlowBuild ? 1000 : 100));
    EXPECT_LT(residentBytes() - before, 16 << 20);
  }
}

TEST(CodecMemory, AnyFailedAllocationGivesAnErrorOrTheRightImage) {
  for (const bool progressive : {false, true}) {
    const Bytes file = makeFile({.width = 70, .height = 24, .progressive = progressive});
    const Decoded expected = modelSamples(file);
    forEachFault([&](const Fault& fault) {
      Arena arena{.refuses = true};
      JpgDecCreateParam param = arena.param();
      param.indexInterval = 4;
      DecoderHost host(file, param);
      ASSERT_EQ(host.created, fault.struck() ? JPG_ERR_NOMEM : JPG_OK);
      if (!host.handle) return;
      host.set(JPG_DEC_PROP_INDEX_BUDGET, 0);
      host.buildIndex();
      host.set(JPG_DEC_PROP_INDEX_BUDGET, 1000);
      host.buildIndex();
      host.importIndex(host.exportIndex());
      EXPECT_TRUE(sameOutput(host.readAll(JPG_LAYER_YCBCR), expected));
    });
  }
}

TEST(CodecStream, WritesThroughStdioAreAlsoCopiedAndTheCopyGrows) {
  const Bytes data = randomBytes(300, 1);
  forEachFault([&](const Fault& fault) {
    std::FILE* const file = std::tmpfile();
    JpgHufWriter writer{};
    writer.copy = jpeg::allocateCopy(120);
    for (int at = 0; at < 300; at += 100) {
      EXPECT_EQ(JpgStreamWrite(&writer, file, &data[at], 100, nullptr), 100);
    }
    EXPECT_TRUE(sameBytes({writer.copy, static_cast<size_t>(writer.copyCount)},
                          fault.struck() ? Bytes{} : data));
    jpeg::releaseCopy(writer.copy);

    JpgStreamFlush(file, nullptr);
    EXPECT_EQ(JpgStreamSeek(file, JPG_SEEK_CURRENT, -50, nullptr), 0);
    EXPECT_EQ(JpgStreamTell(file, nullptr), 250);
    Bytes tail(80);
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
  EXPECT_EQ(JpgStreamWrite(&writer, nullptr, bytes, 3, nullptr), 0);
  EXPECT_EQ(writer.copyCount, 0);
  EXPECT_EQ(JpgStreamRead(nullptr, bytes, 3, MemoryStream::hook), 0);
  EXPECT_EQ(JpgStreamSeek(nullptr, JPG_SEEK_START, 1, nullptr), 0);
  EXPECT_EQ(JpgStreamTell(nullptr, nullptr), 0);
  JpgStreamFlush(nullptr, MemoryStream::hook);
}

}  // namespace
}  // namespace zev::test
