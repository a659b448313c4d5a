// A host that declares the interface itself (declared_interface.h) and includes none of our
// headers. Linked with -z now and run with LD_BIND_NOW=1, it starts only if the library has every
// name that it references; it then calls each module, runs the bit writer on a record of its own
// placed before an unmapped page, and derives from the fusion engine with a member of its own.

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "declared_interface.h"

// The records as declared here have their documented sizes (LP64), so the writer below is no
// larger than a host's and the subclass's member lies where a host's would.
static_assert(sizeof(_tag_utils_IMAGEINFO) == 88 && sizeof(CMultiFusion) == 1728);
static_assert(sizeof(JpgHufWriter) == 184 && sizeof(JpgEncCompInfo) == 96);
static_assert(sizeof(JpgAttachRecord) == 40 && sizeof(MD5) == 108);

namespace {

int failures = 0;

void expect(bool condition, const char* what) {
  if (condition) return;
  std::printf("declared host: %s failed\n", what);
  ++failures;
}

// Referencing a function is enough to make the loader bind it.
volatile unsigned char sink;

template <class T>
void keep(const T& symbol) {
  unsigned char bytes[sizeof symbol];
  std::memcpy(bytes, &symbol, sizeof symbol);
  for (const unsigned char byte : bytes) sink = sink ^ byte;
}

template <class F>
void use(F* function) {
  keep(function);
}

template <class F, class C>
void use(F C::*method) {
  keep(method);
}

// A subclass makes the compiler call the base-object constructor and destructor, which are names
// of their own.
template <class Base>
struct Derived : Base {
  using Base::Base;
  int own = 0;
};

// A virtual function's own name is referenced only by a call that names its class.
void callBaseBody(CThreadManger& worker) { worker.CThreadManger::threadProcess(nullptr); }

void referenceThreads() {
  use(&CZEVPThreadPool::Init);
  use(&CZEVPThreadPool::Run);
  use(&CZEVPThreadPool::clear);
  use(&CZEVPThreadPool::runOneThread);
  use(&CZEVPThreadPool::CreateMultiThread);
  use(&CZEVPThreadPool::CloseThread);
  use(&CZEVPThreadPool::SemaphoreInit);
  use(&CZEVPThreadPool::SemaphoreWait);
  use(&CZEVPThreadPool::SemaphorePost);
  use(&CZEVPThreadPool::SemaphoreClose);
  use(&CZEVParallel::Init);
  use(&CZEVParallel::Run);
  use(&CZEVParallel::getThreadPool);
  use(threadStartFunc);
  use(getThreadStartAndEndLine);
  use(&CThreadManger::threadInit);
  use(&CThreadManger::threadRun);
  use(&CThreadManger::getWorkingStatus);
  use(&CThreadManger::setWorkingStatus);
  use(&CThreadManger::setAddWork);
  use(&CThreadManger::finish);
  use(&CThreadManger::threadProcess);
  use(CThreadManger::ThreadCallback);
  use(callBaseBody);
  { CThreadManger worker; }
  { CZEVPThreadPool pool; }
  { Derived<CZEVPThreadPool> pool; }
  { Derived<CZEVParallel> parallel{}; }
}

void referenceImages() {
  using namespace zev_utils;
  use(GetMS);
  use(getVersion);
  use(setImginfo);
  use(mallocImginfo);
  use(ImgCopy);
  use(isImg);
  use<int(int, int, unsigned char*, unsigned char*, unsigned char*, unsigned char*,
          unsigned char*)>(I420ToNV21);
  use<int(int, int, unsigned char*, unsigned char*)>(I420ToNV21);
  use(ImgCopyArea);
  use(ImgCoverArea);
  use(ImgCoverAreaWithMask);
  use(ImgConvertNV21ToYUV444);
  use(ImgConvertYUV444ToNV21);
  use(I444ToChannel3);
  use(nv21ToI444);
  use(ShiftImg);
  use<void(unsigned char*, unsigned char*, unsigned char*, unsigned char*, int, int, int, int)>(
      ShiftImgNV21);
  use<void(unsigned char*, unsigned char*, int, int, int, int)>(ShiftImgNV21);
  use(&ColorConvert::getYUVToRGBDictionary);
  use(&ColorConvert::getRGBToYuvDictionary);
  use(&ColorConvert::NV21ToRGB);
  use(&ColorConvert::RGBToNV21);
  use(&ColorConvert::YUVoYUVByDictionary);
  use(&ColorConvert::NV21ToRGBFast);
  use(&ColorConvert::RGBToNV21Fast);
  use(&ColorConvert::getYUVToRGBDictionaryFast);
  use(&ColorConvert::getRGBToYUVDictionaryFast);
  use(&ColorConvert::YUVoYUVByDictionaryFast);
  use(multithreadEngineColorUtils);
  use(YUV2RGB_slow);
  use(YUV2RGBWithDictionary);
  use(RGB2NV21_slow);
  use(RGB2NV21WithDictionary);
  use<int(unsigned char*, unsigned char*, int, int, unsigned char*, int)>(YUVToRGB);
  use<int(_tag_utils_IMAGEINFO&, _tag_utils_IMAGEINFO&)>(YUVToRGB);
  use<int(unsigned char*, int, int, unsigned char*, unsigned char*, int)>(RGBToNV21);
  use<int(_tag_utils_IMAGEINFO&, _tag_utils_IMAGEINFO&)>(RGBToNV21);
  use<int(char*, void*, int)>(dumpfile);
  use<int(char*, _tag_utils_IMAGEINFO*)>(dumpfile);
  use(readfile);
  use(readfileContent);
  use(readFileList);
  use(getFileSize);
  use(convertBintoInclude);
  use(CalAdjustTableByBrightness);
  use(CalAdjustTableByContrast);
  use(CalAdjustTableByGamma);
  use(CalAdjustImageByManuallyMatrix);
  use(CalContrast);
  use(CalSaturation);
  use(CalBrighness);
  use(CalImageTables);
  use(ImgAdjuestByTables);
  use(getAverageLightFast);
  use(AddPoint);
  use(drawLine);
  use(calTriangleArea);
  use(calPolygonArea);
  use(calPointByTwoPoints);
  use(calTwoPointDistance);
  use(calTriangleAngle);
  use(calTriangleAngleByVertex);
  { ColorConvert converter; }
  { Derived<ColorConvert> converter; }
}

void referenceResizer() {
  use(&ZEVResize::init);
  use(&ZEVResize::initMapping);
  use(&ZEVResize::initMappingWithPadding);
  use(&ZEVResize::setMappingBuff);
  use(&ZEVResize::YUVResizeNV21);
  use(&ZEVResize::YUVResize);
  use(&ZEVResize::YUVResizeNV21AndCut);
  use(&ZEVResize::YUVResizeNV21Thread);
  use(&ZEVResize::YUVResizeNV21AndCutThread);
  use(&ZEVResize::RGBToRGBResize);
  use(&ZEVResize::BGRToRGBResize);
  use(&ZEVResize::BGRToRGBResizeWithPadding);
  use(getMapping);
  use(multithreadEngine);
  { ZEVResize resizer; }
  { ZEVResize resizer(16, 16, 8, 8); }
  { Derived<ZEVResize> resizer; }
  { Derived<ZEVResize> resizer(16, 16, 8, 8); }
}

void referenceEngines() {
  use(&CMultiFusion::Init);
  use(&CMultiFusion::setInputImage);
  use(&CMultiFusion::process);
  use(&CMultiFusion::imageAlignGlobalAverageLight);
  use(&CMultiFusion::AlignGlobalThread);
  use(&CMultiFusion::isAlign);
  use(&CMultiFusion::doGetGhost);
  use(&CMultiFusion::doGetGhostThread);
  use(&CMultiFusion::doGhostPostprocess);
  use(&CMultiFusion::doGhostPostprocessThread);
  use(&CMultiFusion::doGetGhostWeight);
  use(&CMultiFusion::doGetGhostWeightThreadNeon);
  use(&CMultiFusion::doGetGhostWeightThread);
  use(&CMultiFusion::fusionByWeight);
  use(&CMultiFusion::fusionByWeightThreadNeon);
  use(&CMultiFusion::fusionByWeightThread);
  use(&CMultiFusion::fusionByWeightCL);
  use(&CMultiFusion::imageAlignBlock);
  use(&CMultiFusion::getGrayRegionSumThread);
  use(&CMultiFusion::AlignBlockThread);
  use(&CMultiFusion::FusionSimple);
  use(&CMultiFusion::FusionSimpleThread);
  use(&CMultiFusion::FusionSimpleThreadNeon);
  use(doMultiFusionProcess);
  use(multithreadEngineMulti);
  use(setKeyFrameAndFrameIndex);
  use(imgCopy);
  use(typeConvert);
  use(typeConvertV2);
  use(AnalyzeHWV2);
  use(alignTwoImgV2);
  use(alignTwoImg);
  use(getScaleAndAlignSize);
  use(detectGhost);
  use(RemoveSmallRegion);
  use(ghostPostProcess);
  use(imageBlockAlign);
  use(splitUV);
  use(get_diff_sum_v1);
  use(get_diff_sum_theta_v1);
  use(get_patch_gradient_v1);
  use(countGrayRegonSum);
  use(countGrayRegonSumUint32);
  use(countGrayRegonSumShort);
  use(smoothimgAverage);
  use(smoothimgAverage_neon);
  use(smoothimgAverageWithStep);
  use(smoothimgAverageShort);
  use(smoothimgUV);
  use(&CEdgeEnhance::Init);
  use(&CEdgeEnhance::process);
  use(&CEdgeEnhance::getEdge);
  use(&CEdgeEnhance::EdgeClassify);
  use(&CEdgeEnhance::EnhanceByFrequency);
  use(&CEdgeEnhance::denoise);
  use(&CEdgeEnhance::getEdgeThread);
  use(&CEdgeEnhance::EdgeClassifyThread);
  use(&CEdgeEnhance::EnhanceByFrequencyThread);
  use(&CEdgeEnhance::denoiseByNoiseMaskThread);
  use(&CEdgeEnhance::EdgePostProcess);
  use(&CEdgeEnhance::fastGetEdgeAndNoiseMask);
  use(multithreadEngineEdgeEnhance);
  use(getSmoothFast);
  use(GetNoiseByEdge);
  use(ClassifyFrequency);
  use(GetNoiseByFrequency);
  use(dumpFrequency);
  { CMultiFusion engine; }
  { CEdgeEnhance engine; }
  { Derived<CEdgeEnhance> engine; }
}

void referenceCrypto() {
  use(&MD5::reset);
  use<void(unsigned char*, unsigned long)>(&MD5::update);
  use<void(void*, unsigned long)>(&MD5::update);
  use<void(std::string)>(&MD5::update);
  use<void(std::ifstream&)>(&MD5::update);
  use(&MD5::digest);
  use(&MD5::toString);
  use(&MD5::bytesToHexString);
  use(&MD5::transform);
  use(&MD5::encode);
  use(&MD5::decode);
  use(&MD5::final);
  keep(&MD5::PADDING);
  keep(&MD5::HEX);
  use(&CZEVRSA::gen_rsa_key);
  use(&CZEVRSA::loadEncrypt);
  use(&CZEVRSA::getCryptLen);
  use(&CZEVRSA::encryptOnce);
  use(&CZEVRSA::pub_encryptLongText);
  use(&CZEVRSA::loadDecrypt);
  use(&CZEVRSA::loadDecryptByKeyContent);
  use(&CZEVRSA::decryptOnce);
  use(&CZEVRSA::pri_decryptLongText);
  use(&CZEVRSA::pri_decryptLongTextByKeyContent);
  use(gen_rsa_key);
  use(pub_encryptLongText);
  use(pri_decryptLongText);
  use(pri_decryptLongTextByKeyContent);
  { CZEVRSA rsa; }
  { Derived<CZEVRSA> rsa; }
}

// Utilities: descriptors as a host declares them, a pool, and a worker thread of the host's own.

struct Counts {
  std::atomic<int> jobs{0};
};

void* countJob(CZEVParallelParam*, void* argument) {
  ++static_cast<Counts*>(argument)->jobs;
  return nullptr;
}

class HostWorker : public CThreadManger {
 public:
  void* threadProcess(void*) override {
    ran = true;
    sem_post(&doneSemaphore);
    return nullptr;
  }
  bool ran = false;
};

void callUtilities() {
  std::vector<unsigned char> pixels(16 * 8 * 3 / 2, 7), copy(pixels.size());
  _tag_utils_IMAGEINFO source{}, target{};
  expect(zev_utils::setImginfo(source, 16, 16, 8, 1, pixels.data()) == 0, "setImginfo");
  expect(zev_utils::setImginfo(target, 16, 16, 8, 1, copy.data()) == 0, "setImginfo");
  expect(zev_utils::ImgCopy(source, target) == 0 && copy == pixels, "ImgCopy");
  expect(zev_utils::isImg(&target), "isImg");

  CZEVParallel parallel{};
  Counts counts;
  expect(parallel.Run(countJob, &counts, 4, nullptr) == 0 && counts.jobs == 4, "CZEVParallel::Run");

  HostWorker worker;
  expect(worker.threadInit(nullptr) == 0 && worker.threadRun() == 0, "CThreadManger start");
  sem_wait(&worker.doneSemaphore);
  worker.finish();
  expect(worker.ran, "CThreadManger::threadProcess override");
}

// Fusion: a subclass's first member lies where the engine's own fields end.

class HostEngine : public CMultiFusion {
 public:
  int own = 0x5eed;
};

void callFusion() {
  const int width = 64, height = 48, size = width * height * 3 / 2;
  std::vector<unsigned char> dark(size, 100), light(size, 104), fused(size);
  _tag_utils_IMAGEINFO key{}, other{}, output{};
  zev_utils::setImginfo(key, width, width, height, 1, dark.data());
  zev_utils::setImginfo(other, width, width, height, 1, light.data());
  zev_utils::setImginfo(output, width, width, height, 1, fused.data());

  // Built in storage of the host's own, so that the member can be read once the engine is gone.
  alignas(HostEngine) unsigned char storage[sizeof(HostEngine)];
  auto& engine = *new (storage) HostEngine;
  const std::ptrdiff_t own = reinterpret_cast<unsigned char*>(&engine.own) - storage;
  expect(own == static_cast<std::ptrdiff_t>(offsetof(CMultiFusion, iSmallH) + sizeof(int)),
         "a subclass's member in the engine's tail padding");
  const auto survives = [&](int result, const char* step) {
    expect(result == 0 && engine.own == 0x5eed, step);
  };
  survives(engine.Init(width, height, 2, 0), "Init");
  survives(engine.setInputImage(&key), "setInputImage");
  survives(engine.setInputImage(&other), "setInputImage");
  survives(engine.imageAlignGlobalAverageLight(), "imageAlignGlobalAverageLight");
  survives(engine.AlignGlobalThread(0, 1), "AlignGlobalThread");
  survives(engine.isAlign(0, 0, 0) == 1 ? 0 : 1, "isAlign");
  survives(engine.doGetGhost(), "doGetGhost");
  survives(engine.doGetGhostThread(1, 0), "doGetGhostThread");
  survives(engine.doGhostPostprocess(0), "doGhostPostprocess");
  survives(engine.doGhostPostprocessThread(1, 0, 0), "doGhostPostprocessThread");
  survives(engine.doGetGhostWeight(0), "doGetGhostWeight");
  survives(engine.doGetGhostWeightThread(1, 0, 0), "doGetGhostWeightThread");
  survives(engine.doGetGhostWeightThreadNeon(1, 0, 0), "doGetGhostWeightThreadNeon");
  survives(engine.fusionByWeight(&output, 0), "fusionByWeight");
  survives(engine.fusionByWeightThread(1, 0, &output, 0), "fusionByWeightThread");
  survives(engine.fusionByWeightThreadNeon(1, 0, &output, 0), "fusionByWeightThreadNeon");
  survives(engine.fusionByWeightCL(0, 0, &output, 0), "fusionByWeightCL");
  survives(engine.imageAlignBlock(), "imageAlignBlock");
  survives(engine.getGrayRegionSumThread(0, 0), "getGrayRegionSumThread");
  survives(engine.AlignBlockThread(0, 1), "AlignBlockThread");
  survives(engine.FusionSimple(&output), "FusionSimple");
  survives(engine.FusionSimpleThread(1, 0, &output), "FusionSimpleThread");
  survives(engine.FusionSimpleThreadNeon(1, 0, &output), "FusionSimpleThreadNeon");
  survives(engine.process(&output), "process");
  expect(fused[0] == 102, "the fused frame");

  // The destructor runs last of all, so the member's bytes are read from the storage.
  engine.~HostEngine();
  int after = 0;
  std::memcpy(&after, storage + own, sizeof after);
  expect(after == 0x5eed, "~CMultiFusion");
}

// The codec: every function that takes a bit writer, on a record of the host's own with nothing
// mapped behind it, and a buffer of the size plus 128 bytes, likewise.

struct Capture {
  std::vector<unsigned char> bytes;
};

int captureStream(int operation, void* stream, void* argument) {
  if (operation != 1) return 0;
  const auto* chunk = static_cast<JpgStreamBuffer*>(argument);
  const auto* bytes = static_cast<unsigned char*>(chunk->buffer);
  static_cast<Capture*>(stream)->bytes.insert(static_cast<Capture*>(stream)->bytes.end(), bytes,
                                              bytes + chunk->count);
  return chunk->count;
}

/// `bytes` at the very end of a mapping whose next page is inaccessible.
template <class T>
T* beforeGuardPage(std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t pages = (bytes + page - 1) / page + 1;
  void* mapping =
      mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  auto* end = static_cast<unsigned char*>(mapping) + (pages - 1) * page;
  mprotect(end, page, PROT_NONE);
  return reinterpret_cast<T*>(end - bytes);
}

void callCodec() {
  constexpr int kSize = 64;
  auto* writer = beforeGuardPage<JpgHufWriter>(sizeof(JpgHufWriter));
  auto* buffer = beforeGuardPage<unsigned char>(kSize + 128);
  if (!writer || !buffer) return expect(false, "mapping");

  // DC symbol s has the 4-bit code s, AC symbol s the 8-bit code s.
  static JpgHuffCode dc[12], ac[256];
  for (int s = 0; s < 12; ++s) dc[s] = {4, static_cast<unsigned short>(s)};
  for (int s = 0; s < 256; ++s) ac[s] = {8, static_cast<unsigned short>(s)};
  Capture capture;
  std::memset(writer, 0, sizeof *writer);
  writer->buffer = buffer;
  writer->size = kSize;
  for (int id = 0; id < 4; ++id) writer->dcCodes[id] = dc, writer->acCodes[id] = ac;
  writer->naturalOrder = jpg_natural_order;
  writer->valueBits = jpg_valbits_tbl;
  writer->flush = JpgHufFlush;
  writer->spectralEnd = 63;
  writer->streamHook = captureStream;

  expect(JpgEncHufInit(writer, &capture) == 0 && writer->bytesFree == kSize, "JpgEncHufInit");
  unsigned char header[100];
  for (int i = 0; i < 100; ++i) header[i] = static_cast<unsigned char>(i);
  expect(JpgHufDump(writer, header, 100) == 0, "JpgHufDump");

  // DC 5 (category 3, bits 101), then -3 at the first AC position (run 0, category 2, bits 00),
  // then the end of block: 0011 101 00000010 00 00000000.
  short block[64] = {5, -3};
  JpgEncCompInfo component{};
  JpgAttachRecord record{};
  short captured[64] = {};
  record.capacity = record.blocksLeft = 1;
  record.blocks = captured;
  expect(JpgEncBlock(writer, block, &component) == 0 && component.predictor == 5, "JpgEncBlock");
  expect(JpgEncMarkFisrtMCU(writer, block, &record) == 0 && record.blocksLeft == 0 &&
             captured[1] == -3 && record.secondMcuPosition == 8 * 100 + 25,
         "JpgEncMarkFisrtMCU");
  expect(JpgHufFlush(writer) == 0, "JpgHufFlush");
  std::vector<unsigned char> expected(header, header + 100);
  expected.insert(expected.end(), {0x3A, 0x04, 0x00});
  expect(capture.bytes == expected, "the bytes handed to the stream");

  unsigned char bytes[] = {1, 2, 3};
  expect(JpgStreamWrite(writer, &capture, bytes, 3, captureStream) == 3 &&
             capture.bytes.size() == expected.size() + 3,
         "JpgStreamWrite");
}

void callCrypto() {
  const char input[] = "abc";
  expect(MD5(std::string(input)).toString() == "900150983cd24fb0d6963f7d28e17f72", "MD5");
  MD5 md5;
  md5.update(std::string(input));
  expect(md5.toString() == "900150983cd24fb0d6963f7d28e17f72", "MD5::update");
  char text[16];
  Base64encode(text, "camera", 6);
  expect(std::strcmp(text, "Y2FtZXJh") == 0, "Base64encode");

  char path[] = "/tmp/declared_host_XXXXXX";
  const int file = mkstemp(path);
  if (file < 0) return expect(false, "a file to hash");
  expect(write(file, input, 3) == 3, "a file to hash");
  close(file);
  std::ifstream stream(path, std::ios::binary), again(path, std::ios::binary);
  expect(MD5(stream).toString() == "900150983cd24fb0d6963f7d28e17f72", "MD5 of a stream");
  { Derived<MD5> digest(again); }
  unlink(path);
  { Derived<MD5> digest; }
  { Derived<MD5> digest(static_cast<void*>(text), 1ul); }
  { Derived<MD5> digest{std::string(input)}; }
  { MD5 digest(static_cast<void*>(text), 1ul); }
}

}  // namespace

int main() {
  referenceThreads();
  referenceImages();
  referenceResizer();
  referenceEngines();
  referenceCrypto();
  callUtilities();
  callFusion();
  callCodec();
  callCrypto();
  if (failures == 0) std::printf("Declared host: every name bound, every module called\n");
  return failures == 0 ? 0 : 1;
}
