// A host that declares the interface itself (declared_interface.h) and includes none of our
// headers. It references every name of the interface, in both spellings where hosts use two.
// Linked with -z now and run with LD_BIND_NOW=1, it starts only if the library has every one; it
// then calls each module, runs the bit writer on a record of its own placed before an unmapped
// page, and derives from the fusion engine with a member of its own.

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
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
  use(ParallelOperationProcess);
  use(ParallelProcessBlock);
  use(ParallelCreateThread);
  use(ParallelCloseThread);
  use(ParallelSemaphoreInit);
  use(ParallelSemaphoreWait);
  use(ParallelSemaphorePost);
  use(ParallelSemaphoreClose);
  { CThreadManger worker; }
  { CZEVPThreadPool pool; }
  { Derived<CZEVPThreadPool> pool; }
  { Derived<CZEVParallel> parallel{}; }
}

void referenceImages() {
  using namespace zev_utils;
  use(GetMS);
  use(getVersion);
  use(getBuildSDKVersion);
  use(getProductModel);
  use(getProductBoard);
  use(getProductName);
  use(getProductBrand);
  use(getProductManufacturer);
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
  use<int(char*, unsigned char*, int)>(dumpfile);
  use<int(char*, _tag_utils_IMAGEINFO*)>(dumpfile);
  use<int(char*, void*, int)>(readfile);
  use<int(char*, unsigned char*, int)>(readfile);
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
  use(GetGlobalMVInfo);
  use(GlobalMotionEstimation_d);
  use(GetGlobalSADAlignF0_d);
  use(ResizeImageBilinear);
  use(ResizeImageBilinear2);
  use(ResizeImageBilinear_20181220);
  use(CreateResizeImageBilinearXYTable_neon);
  use(ResizeImageBilinear_neon);
  use(CreateResizeImageBilinearXYTable);
  use(ResizeImageBilinear_old);
  use(i420toyuv444);
  use(yuv444toi420);
  use(CombineUV);
  use(ConvertYUY2toI420);
  use(ConvertI420toYUY2);
  use(BlockAverage);
  use(BlockAverageX);
  use(BlockAverage2);
  use(BlockAverage3);
  use(BlockAverageByIntegralMultiThread);
  use(multithreadEngineBaseProcess);
  use(GetImageAverageB);
  use(GetImageAverageX);
  use(ImageAverage);
  use(GetImageAverage);
  use(GetFaceAverage);
  use(ImageHistogram);
  use(GetImageMinValue);
  use(MaxVector);
  use(MinVector);
  use(SaveRawFile);
  use(CalculateBlockMeanVar);
  use(GetYEnhanceMatrix);
  use(GetAverageInWindow);
  use(GetFourBlockAverage);
  use(GetFourBlockAverage2);
  use(GetFourBlockAverage3);
  use(GetProperSizeAverage);
  use(GetProperSizeAverage2);
  use(GetProperSizeAverage3);
  { CMultiFusion engine; }
  { CEdgeEnhance engine; }
  { Derived<CEdgeEnhance> engine; }
}

void referenceCodec() {
  use(JpegDecoderCreate);
  use(JpegDecoderDestroy);
  use(JpegDecoderGetProp);
  use(JpegDecoderSetProp);
  use(JpegDecoderScanlines);
  use(JpegDecoderReadMCUs);
  use(JpegDecoderDefaultScanlines);
  use(JpgDecHufInit);
  use(JpgHufRead);
  use(JpgHufReset);
  use(JpgScanHufInit);
  use(JpgScanHufRead);
  use(JpgScanHufReset);
  use(JpgDecBlock);
  use(JpgDecBlockDCFirst);
  use(JpgDecBlockACFirst);
  use(JpgDecBlockDCRefine);
  use(JpgDecBlockACRefine);
  use(JpgDecRestart);
  use(JpgDecIdxUpdate);
  use(JpgDecImage);
  use(JpgDecStreamLayer);
  use(JpgDecDataLayer);
  use(JpgDecReadHeader);
  use(JpgDecReadSOF);
  use(JpgDecUninit);
  use(JpgDecCreateIndex);
  use(JpgDecSetIndexByMemorySize);
  use(JpgDecSetIndexInfo);
  use(JpgDecSetFrameInfo);
  use(JpgDecSetScanInfo);
  use(JpgDecSetDeQuantScale);
  use(JpgDecSetHuffTable);
  use(JpgDecInit);
  use(JpgDecInitProgressive);
  use(JpgDecCheckTables);
  use(JpgDecSeekEmbeddedImage);
  use(JpgDecSetReadProp);
  use(JpgDecStreamMCU);
  use(JpgDecCoefMCU);
  use(JpgDecYCbCrMCU);
  use(JpgDecRGBMCU);
  use(JpgDecYCbCrLastMCU);
  use(JpgDecStuff);
  use(JpgDecPCoefMCU);
  use(JpgDecPOutCoef);
  use(JpgDecPOutYCbCr);
  use(JpgDecPDataLayer);
  use(JpgMemAlloc);
  use(JpgMemFree);
  use(JpgMemSet);
  use(JpgMemCopy);
  use(JpgStreamRead);
  use(JpgStreamWrite);
  use(JpgStreamFlush);
  use(JpgStreamSeek);
  use(JpgStreamTell);
  use(JpgDQIDCT1);
  use(JpgDQIDCT2);
  use(JpgDQIDCT4);
  use(JpgDQIDCT8);
  use(JpgEncStreamMCU);
  use(JpgEncCoefMCU);
  use(JpgEncYCbCrMCU);
  use(JpgEncRGBMCU);
  use(JpgEncYCbCrLastMCU);
  use(JpgEncRGB2YCbCr);
  use(JpgEncCSC_RGB565_YUV420);
  use(JpgEncCSC_RGB565_YUV420_LastMCU);
  use(JpgEncoderCreate);
  use(JpgEncoderSetProp);
  use(JpgEncoderGetProp);
  use(JpgEncoderScanlines);
  use(JpgEncoderFlushBuf);
  use(JpgEncoderGetOut);
  use(JpgEncoderDestroy);
  use(JpgEncInit);
  use(JpgEncInitFromEnc);
  use(JpgEncInitContext);
  use(JpgEncUninit);
  use(JpgSetQuality);
  use(JpgEncCreateQuantScale);
  use(JpgEncCreateHuffTable);
  use(JpgEncSetStdHuffTable);
  use(JpgEncSetClipHuffTable);
  use(JpgEncDeriveHuffTable);
  use(JpgEncSetQualityMode);
  use(JpgEncSetCompInfo);
  use(JpgEncSetCompInfoWithoutQH);
  use(JpgEncSetImageProp);
  use(JpgEncCreateDeQuantScale);
  use(JpgEncRotateDQT);
  use(JpgEncHufInit);
  use(JpgHufFlush);
  use(JpgHufDump);
  use(JpgFDCTQ);
  use(JpgFDCTQ_HQ);
  use(JpgEncBlock);
  use(JpgEncMarkFisrtMCU);
  use(JpgEncImage);
  use(JpgEncStreamLayer);
  use(JpgEncDataLayer);
  use(JpgEncIdxUpdate);
  use(JpgEncRestart);
  use(JpgEncWriteHeader);
  use(JpgEncWriteSOF);
  use(JpgEncWriteSOS);
  use(JpgEncWriteDHT);
  use(JpgEncWriteFileTrailer);
  use(JpgEncReWriteImageSize);
  use(JpgSetThumbnailBuffer);
  use(JpgEncSetWriteProp);
  use(JpgEncResizeHuffBuffer);
  use(JpgEncSetIndexInterval);
  use(JpgEncSetIndexByMemorySize);
  use(JpgEncSetAttacher);
  use(jpg_natural_order);
  use(jpg_zigzag_tbl);
  use(jpg_extend_tbl);
  use(jpg_scalese_tbl);
  use(jpg_idct_scale_tbl);
  use(jpg_mcumode_tbl);
  use(jpg_layer_tbl);
  use(jpg_yuv_tbl);
  use(jpg_yccrun_tbl);
  use(jpg_yuvsample_tbl);
  use(jpg_yccsubsample_tbl);
  use(jpg_rgb2ycc_tbl);
  use(jpg_valbits_tbl);
  use(jpg_aanscale_tbl);
  use(jpg_invquant_tbl);
  use(jpg_std_luminance_quant_tbl);
  use(jpg_std_chrominance_quant_tbl);
  use(jpg_bits_dc_luminance);
  use(jpg_val_dc_luminance);
  use(jpg_bits_dc_chrominance);
  use(jpg_val_dc_chrominance);
  use(jpg_bits_ac_luminance);
  use(jpg_val_ac_luminance);
  use(jpg_bits_ac_chrominance);
  use(jpg_val_ac_chrominance);
  use(jpg_bits_ac_luminance_clip);
  use(jpg_val_ac_luminance_clip);
  use(jpg_bits_ac_chrominance_clip);
  use(jpg_val_ac_chrominance_clip);
}

void referenceCrypto() {
  use(AES_EncKeySchedule);
  use(AES_DecKeySchedule);
  use(AES_Encrypt);
  use(AES_Decrypt);
  use(AES_SetAlgInfo);
  use(AES_EncInit);
  use(AES_DecInit);
  use(AES_EncUpdate);
  use(AES_EncFinal);
  use(AES_DecUpdate);
  use(AES_DecFinal);
  use(ECB_DecFinal);
  use(CBC_DecFinal);
  use(OFB_DecFinal);
  use(CFB_DecFinal);
  use(AESEncode);
  use(AESDecode);
  use(Base64encode_len);
  use(Base64encode);
  use(Base64decode_len);
  use(Base64decode);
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
  use(&CZEVRSA::getCryptLen);
  use(gen_rsa_key);
  // Each "out" parameter as a reference and as a pointer.
  using Bytes = unsigned char*;
  use<bool(char*, rsa_st*&, int&)>(&CZEVRSA::loadEncrypt);
  use<bool(char*, rsa_st**, int*)>(&CZEVRSA::loadEncrypt);
  use<bool(rsa_st*, Bytes, int, Bytes, int&)>(&CZEVRSA::encryptOnce);
  use<bool(rsa_st*, Bytes, int, Bytes, int*)>(&CZEVRSA::encryptOnce);
  use<bool(char*, Bytes, int, Bytes&, int&)>(&CZEVRSA::pub_encryptLongText);
  use<bool(char*, Bytes, int, Bytes*, int*)>(&CZEVRSA::pub_encryptLongText);
  use<bool(char*, rsa_st*&, int&)>(&CZEVRSA::loadDecrypt);
  use<bool(char*, rsa_st**, int*)>(&CZEVRSA::loadDecrypt);
  use<bool(char*, int, rsa_st*&, bio_st*&, int&)>(&CZEVRSA::loadDecryptByKeyContent);
  use<bool(char*, int, rsa_st**, bio_st**, int*)>(&CZEVRSA::loadDecryptByKeyContent);
  use<bool(rsa_st*, Bytes, int, Bytes, int&)>(&CZEVRSA::decryptOnce);
  use<bool(rsa_st*, Bytes, int, Bytes, int*)>(&CZEVRSA::decryptOnce);
  use<bool(char*, Bytes, int, Bytes&, int&)>(&CZEVRSA::pri_decryptLongText);
  use<bool(char*, Bytes, int, Bytes*, int*)>(&CZEVRSA::pri_decryptLongText);
  use<bool(char*, int, Bytes, int, Bytes&, int&)>(&CZEVRSA::pri_decryptLongTextByKeyContent);
  use<bool(char*, int, Bytes, int, Bytes*, int*)>(&CZEVRSA::pri_decryptLongTextByKeyContent);
  use<bool(char*, Bytes, int, Bytes&, int&)>(pub_encryptLongText);
  use<bool(char*, Bytes, int, Bytes*, int*)>(pub_encryptLongText);
  use<bool(char*, Bytes, int, Bytes&, int&)>(pri_decryptLongText);
  use<bool(char*, Bytes, int, Bytes*, int*)>(pri_decryptLongText);
  use<bool(char*, int, Bytes, int, Bytes&, int&)>(pri_decryptLongTextByKeyContent);
  use<bool(char*, int, Bytes, int, Bytes*, int*)>(pri_decryptLongTextByKeyContent);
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

  // A file written and read back through the forms that take unsigned bytes.
  char path[] = "/tmp/declared_host_XXXXXX";
  const int file = mkstemp(path);
  if (file >= 0) close(file);
  std::vector<unsigned char> bytes(100), read(100);
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<unsigned char>(255 - i);
  expect(file >= 0 && zev_utils::dumpfile(path, bytes.data(), 100) == 100 &&
             zev_utils::readfile(path, read.data(), 100) == 100 && read == bytes,
         "dumpfile and readfile of unsigned bytes");
  unlink(path);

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

  // The bytes as unsigned char, for the complete and the base object.
  unsigned char bytes[] = {'a', 'b', 'c'};
  expect(MD5(bytes, 3ul).toString() == "900150983cd24fb0d6963f7d28e17f72", "MD5 of unsigned bytes");
  Derived<MD5> derived(bytes, 3ul);
  expect(derived.toString() == "900150983cd24fb0d6963f7d28e17f72", "a subclass of MD5");
}

// RSA's "out" parameters as pointers: the same results as the references give, and false for a
// null output, which is left as it was.
void callRsa() {
  char folder[] = "/tmp/declared_host_XXXXXX";
  if (!mkdtemp(folder)) return expect(false, "a folder for the keys");
  std::string privatePath = std::string(folder) + "/private.pem";
  std::string publicPath = std::string(folder) + "/public.pem";
  gen_rsa_key(privatePath.data(), publicPath.data(), 1024);

  unsigned char plain[118];
  for (int i = 0; i < 118; ++i) plain[i] = static_cast<unsigned char>(i * 7);
  unsigned char* cipher = nullptr;
  int cipherLength = 0;
  expect(pub_encryptLongText(publicPath.data(), plain, 118, &cipher, &cipherLength) &&
             cipherLength == 256,
         "pub_encryptLongText through pointers");
  unsigned char* back = nullptr;
  int backLength = 0;
  expect(pri_decryptLongText(privatePath.data(), cipher, cipherLength, &back, &backLength) &&
             backLength == 118 && std::memcmp(back, plain, 118) == 0,
         "pri_decryptLongText through pointers");
  std::free(back);

  std::vector<char> keyText(4096);
  std::FILE* keyFile = std::fopen(privatePath.c_str(), "rb");
  const int keyLength =
      keyFile ? static_cast<int>(std::fread(keyText.data(), 1, keyText.size(), keyFile)) : 0;
  if (keyFile) std::fclose(keyFile);
  back = nullptr;
  expect(pri_decryptLongTextByKeyContent(keyText.data(), keyLength, cipher, cipherLength, &back,
                                         &backLength) &&
             backLength == 118 && std::memcmp(back, plain, 118) == 0,
         "pri_decryptLongTextByKeyContent through pointers");
  std::free(back);

  CZEVRSA rsa;
  rsa_st* key = nullptr;
  int size = 0;
  unsigned char block[128];
  int blockLength = 0;
  expect(rsa.loadEncrypt(publicPath.data(), &key, &size) && size == 128,
         "CZEVRSA::loadEncrypt through pointers");
  expect(rsa.encryptOnce(key, plain, 100, block, &blockLength) && blockLength == 128,
         "CZEVRSA::encryptOnce through pointers");
  rsa.publicKey = key;
  CZEVRSA other;
  bio_st* reader = nullptr;
  expect(
      other.loadDecryptByKeyContent(keyText.data(), keyLength, &key, &reader, &size) && size == 128,
      "CZEVRSA::loadDecryptByKeyContent through pointers");
  other.privateKey = key;
  other.keyReader = reader;
  unsigned char opened[128];
  expect(other.decryptOnce(key, block, 128, opened, &blockLength) && blockLength == 100 &&
             std::memcmp(opened, plain, 100) == 0,
         "CZEVRSA::decryptOnce through pointers");

  unsigned char* untouched = plain;
  expect(!pub_encryptLongText(publicPath.data(), plain, 118, nullptr, &cipherLength) &&
             !pri_decryptLongText(privatePath.data(), cipher, 128, &untouched, nullptr) &&
             !rsa.loadDecrypt(privatePath.data(), nullptr, &size) &&
             !rsa.decryptOnce(other.privateKey, block, 128, opened, nullptr) &&
             untouched == plain && cipherLength == 256,
         "a null output");
  std::free(cipher);

  CZEVRSA third;
  expect(third.loadDecrypt(privatePath.data(), &third.privateKey, &size) && size == 128,
         "CZEVRSA::loadDecrypt through pointers");
  unlink(privatePath.c_str());
  unlink(publicPath.c_str());
  rmdir(folder);
}

}  // namespace

int main() {
  referenceThreads();
  referenceImages();
  referenceResizer();
  referenceEngines();
  referenceCodec();
  referenceCrypto();
  callUtilities();
  callFusion();
  callCodec();
  callCrypto();
  callRsa();
  if (failures == 0) std::printf("Declared host: every name bound, every module called\n");
  return failures == 0 ? 0 : 1;
}
