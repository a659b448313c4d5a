/*
 * Splits colour conversion, dictionary filling and in-place remapping into bands and runs them as
 * jobs. A method stores its images in the converter, then runTask() starts jobs that enter
 * multithreadEngineColorUtils(), which calls the converter back for one worker's band. The workers
 * share the images through the converter, so it can serve only one conversion at a time. The
 * functions with a dictionary argument use no jobs and convert the whole frame on the calling
 * thread.
 */
#include <algorithm>
#include <cstdlib>

#include "platform/log.h"
#include "utils/src/buffer.h"
#include "utils/src/color_frames.h"
#include "utils/src/color_kernels.h"
#include "utils/src/jobs.h"
#include "zev/color.h"

namespace zev_utils {
namespace {

using Task = _inputParam::Task;

constexpr zev::LogSite kJobSite{"multithreadEngineColorUtils", 399};
constexpr int kNoTable = 1;
constexpr int kNoConversion = 1;
constexpr unsigned kLargestSingleThreadedSide = 640;

// The job lives in this stack frame, so runJobs() has to finish every worker before it returns.
void runTask(ColorConvert& converter, Task task, int jobCount, const uint8_t* table = nullptr) {
  _inputParam job{task, &converter, table};
  zev::runJobs(converter.parallel, multithreadEngineColorUtils, &job, jobCount);
}

// An existing dictionary is kept. The pointer is set before the fill because the workers find the
// 48 MiB block through the converter. If the allocation fails it stays null, nothing is filled,
// and the next call tries again.
void buildDictionary(ColorConvert& converter, unsigned char*& dictionary, Task fill) {
  if (dictionary) return;
  dictionary = zev::allocate<unsigned char>(zev::kDictionaryBytes).release();
  if (dictionary) runTask(converter, fill, converter.threadNum);
}

/// Fills the entries whose first index lies in `share`.
void fillDictionary(uint8_t* dictionary, zev::RowBand share, void (*fillRun)(int, int, uint8_t*)) {
  if (!dictionary) return;
  for (int a = share.begin; a < share.end; ++a) {
    // One run is 256 entries of 3 bytes, so workers with different first indices never write the
    // same bytes.
    for (int b = 0; b < 256; ++b) fillRun(a, b, dictionary + zev::dictionaryOffset(a, b, 0));
  }
}

/// The planes of `yuv` with the sizes of `source`, which hold for both sides of a conversion.
template <typename Byte>
zev::TwoPlaneFrame<Byte> frameOf(const _tag_utils_IMAGEINFO& yuv,
                                 const _tag_utils_IMAGEINFO& source) {
  // Only the planes and the format come from `yuv`, so a YUV target must have the same pitch as
  // its RGB source. The pitch also serves as the width, which converts any padding along with the
  // pixels.
  return {{yuv.plane[0], source.pitch[0], source.height}, yuv.plane[1], yuv.format};
}

/// Describes packed planes. A descriptor has no const form; the converter only reads its source.
_tag_utils_IMAGEINFO describe(int format, int width, int height, const uint8_t* pixels,
                              const uint8_t* chroma = nullptr) {
  _tag_utils_IMAGEINFO image{};
  image.format = format;
  // The pitch counts pixels, for RGB24 too: the conversion multiplies it by 3, so a width of 100
  // means rows of 300 bytes.
  image.width = image.pitch[0] = width;
  image.height = height;
  image.plane[0] = const_cast<uint8_t*>(pixels);
  image.plane[1] = const_cast<uint8_t*>(chroma);
  return image;
}

}  // namespace

ColorConvert::ColorConvert() = default;

ColorConvert::~ColorConvert() {
  // buildDictionary() released these blocks from their Buffer, so the converter has to free them.
  std::free(yuvToRgbDictionary);
  std::free(rgbToYuvDictionary);
}

int ColorConvert::getYUVToRGBDictionary() {
  buildDictionary(*this, yuvToRgbDictionary, Task::kFillYuvToRgbDictionary);
  return 0;
}

int ColorConvert::getRGBToYuvDictionary() {
  buildDictionary(*this, rgbToYuvDictionary, Task::kFillRgbToYuvDictionary);
  return 0;
}

int ColorConvert::NV21ToRGB(const _tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb) {
  getYUVToRGBDictionary();
  // Set before the jobs start, because the workers read them from the converter. They stay set
  // afterwards, so a later direct call of NV21ToRGBFast() needs these images to exist still.
  source = &yuv;
  target = &rgb;
  // The pitch decides, not the width: 640 x 480 runs as one job, while a pitch of 704 is split
  // among `threadNum`.
  const bool small = std::max<unsigned>(yuv.pitch[0], yuv.height) <= kLargestSingleThreadedSide;
  runTask(*this, Task::kYuvToRgb, small ? 1 : threadNum);
  return 0;
}

int ColorConvert::RGBToNV21(const _tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv) {
  getRGBToYuvDictionary();
  source = &rgb;
  target = &yuv;
  runTask(*this, Task::kRgbToYuv, threadNum);
  return 0;
}

int ColorConvert::YUVoYUVByDictionary(_tag_utils_IMAGEINFO& frame, const unsigned char* table) {
  if (!table) return kNoTable;
  source = target = &frame;
  runTask(*this, Task::kRemap, threadNum, table);
  return 0;
}

int ColorConvert::NV21ToRGBFast(int workerCount, int workerIndex) {
  if (!source || !target) return kNoConversion;
  // No dictionary is passed, so the formulas compute the band.
  zev::convertToRgb(frameOf<const uint8_t>(*source, *source), target->plane[0],
                    zev::rowBand(workerCount, workerIndex, source->height));
  return 0;
}

int ColorConvert::RGBToNV21Fast(int workerCount, int workerIndex) {
  if (!source || !target) return kNoConversion;
  zev::convertToYuv(source->plane[0], frameOf<uint8_t>(*target, *source),
                    zev::rowBand(workerCount, workerIndex, source->height));
  return 0;
}

int ColorConvert::getYUVToRGBDictionaryFast(int workerCount, int workerIndex) {
  fillDictionary(yuvToRgbDictionary, zev::rowBand(workerCount, workerIndex, 256),
                 zev::fillRgbEntries);
  return 0;
}

int ColorConvert::getRGBToYUVDictionaryFast(int workerCount, int workerIndex) {
  fillDictionary(rgbToYuvDictionary, zev::rowBand(workerCount, workerIndex, 256),
                 zev::fillYuvEntries);
  return 0;
}

int ColorConvert::YUVoYUVByDictionaryFast(int workerCount, int workerIndex, _inputParam* job) {
  if (!source) return kNoConversion;
  if (!job || !job->table) return kNoTable;
  zev::remapYuv(frameOf<uint8_t>(*source, *source),
                zev::rowBand(workerCount, workerIndex, source->height), job->table);
  return 0;
}

// Runs one worker's share. The methods' return values are dropped, so a band that finds no images
// or table does not change what the caller returns.
void* multithreadEngineColorUtils(CZEVParallelParam* worker, void* job) {
  auto* const param = static_cast<_inputParam*>(job);
  if (!param->converter) return nullptr;
  switch (param->task) {
    case Task::kYuvToRgb:
      param->converter->NV21ToRGBFast(worker->count, worker->index);
      break;
    case Task::kRgbToYuv:
      param->converter->RGBToNV21Fast(worker->count, worker->index);
      break;
    case Task::kFillYuvToRgbDictionary:
      param->converter->getYUVToRGBDictionaryFast(worker->count, worker->index);
      break;
    case Task::kFillRgbToYuvDictionary:
      param->converter->getRGBToYUVDictionaryFast(worker->count, worker->index);
      break;
    case Task::kRemap:
      param->converter->YUVoYUVByDictionaryFast(worker->count, worker->index, param);
      break;
    default:
      zev::logUnknownTask(kJobSite, param->task, __FILE__);
  }
  return nullptr;
}

int YUV2RGB_slow(const unsigned char* luma, const unsigned char* chroma, int width, int height,
                 unsigned char* rgb, int format) {
  return YUV2RGBWithDictionary(luma, chroma, width, height, rgb, format, nullptr);
}

int RGB2NV21_slow(const unsigned char* rgb, int width, int height, unsigned char* luma,
                  unsigned char* chroma, int format) {
  return RGB2NV21WithDictionary(rgb, width, height, luma, chroma, format, nullptr);
}

int YUV2RGBWithDictionary(const unsigned char* luma, const unsigned char* chroma, int width,
                          int height, unsigned char* rgb, int format,
                          const unsigned char* dictionary) {
  // A single band covers all rows, an odd last one included. The width serves as the pitch, so
  // rows must follow each other without padding.
  zev::convertToRgb({{luma, width, height}, chroma, static_cast<uint32_t>(format)}, rgb,
                    {0, height}, dictionary);
  return 0;
}

int RGB2NV21WithDictionary(const unsigned char* rgb, int width, int height, unsigned char* luma,
                           unsigned char* chroma, int format, const unsigned char* dictionary) {
  zev::convertToYuv(rgb, {{luma, width, height}, chroma, static_cast<uint32_t>(format)},
                    {0, height}, dictionary);
  return 0;
}

int YUVToRGB(const unsigned char* luma, const unsigned char* chroma, int width, int height,
             unsigned char* rgb, int format) {
  _tag_utils_IMAGEINFO target = describe(IMG_FMT_RGB24, width, height, rgb);
  // The source descriptor is a temporary that lives until this statement ends, and so outlasts the
  // conversion that points to it.
  return YUVToRGB(describe(format, width, height, luma, chroma), target);
}

int YUVToRGB(const _tag_utils_IMAGEINFO& yuv, _tag_utils_IMAGEINFO& rgb) {
  // The converter is a temporary, so each call allocates, fills and frees a whole dictionary.
  // Keeping one ColorConvert for many frames does that once.
  return ColorConvert().NV21ToRGB(yuv, rgb);
}

int RGBToNV21(const unsigned char* rgb, int width, int height, unsigned char* luma,
              unsigned char* chroma, int format) {
  _tag_utils_IMAGEINFO target = describe(format, width, height, luma, chroma);
  return RGBToNV21(describe(IMG_FMT_RGB24, width, height, rgb), target);
}

int RGBToNV21(const _tag_utils_IMAGEINFO& rgb, _tag_utils_IMAGEINFO& yuv) {
  return ColorConvert().RGBToNV21(rgb, yuv);
}

}  // namespace zev_utils
