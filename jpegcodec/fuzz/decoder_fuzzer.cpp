// Runs the decoder on any bytes through any sequence of calls, with buffers of exactly the size
// that the properties promise. Random access must also give what a fresh decoder gives, and a copy
// of one of our own files that is cut off anywhere in its data gives grey blocks and every sample.
//
// An input is a JPEG file followed by kScriptSize bytes that choose the calls. Bytes that do not
// begin with an SOI marker describe an image instead, which our encoder makes into a file: so a
// search reaches every part of the decoder even from nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <list>

#include "jpegcodec/tests/decoder_host.h"
#include "jpegcodec/tests/encoder_input.h"
#include "zev/jpeg_decoder_core.h"

namespace zev::test {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kScriptSize = 32;

/// Larger images would only slow the search down.
constexpr int64_t kLargestArea = 20'000;
constexpr int64_t kMostMcus = 400;

bool isSmall(const DecoderHost& host) {
  const JpgSizeValue size = host.get(JPG_DEC_PROP_SIZE);
  return size.width * size.height <= kLargestArea && host.mcuCount() <= kMostMcus;
}

/// Whether two decoders of a file may rightly differ: one may have met a DNL that cuts its output
/// short, and the correction for one 121x47 file depends on the buffer size.
bool dependsOnHistory(const Bytes& file, const DecoderHost& host) {
  constexpr uint8_t kLineCountMarker[] = {0xFF, 0xDC};
  const JpgSizeValue size = host.get(JPG_DEC_PROP_SIZE);
  return (size.width == 121 && size.height == 47) ||
         std::search(file.begin(), file.end(), kLineCountMarker, std::end(kLineCountMarker)) !=
             file.end();
}

void require(bool condition) {
  if (!condition) std::abort();
}

/// A file of our encoder: an image of the given bytes, of any size and sampling, with or without
/// restarts, and perhaps as continuation frames. Empty when the encoder refuses.
Bytes synthesise(const uint8_t* data, size_t size) {
  FuzzedDataProvider choices(data, size);
  constexpr int kFormats[] = {JPG_FMT_GRAY, JPG_FMT_YUV420P, JPG_FMT_YUV422P, JPG_FMT_YUV440P,
                              JPG_FMT_YUV444P};
  const int format = choices.PickValueInArray(kFormats);
  const int width = choices.ConsumeIntegralInRange(1, 80);
  const int height = choices.ConsumeIntegralInRange(1, 80);
  const int64_t quality = choices.ConsumeIntegralInRange(1, 100);
  const int64_t restartInterval = choices.ConsumeIntegralInRange(0, 3);
  const int frames = choices.ConsumeIntegralInRange(0, 3);  // 0 for a plain file.
  EncoderInput input(format, width, height);
  for (std::vector<uint8_t>& plane : input.memory) {
    const Bytes samples = choices.ConsumeBytes<uint8_t>(plane.size());
    std::copy(samples.begin(), samples.end(), plane.begin());
  }

  MemoryStream stream;
  JpgEncCreateParam param = input.createParam(&stream, MemoryStream::hook);
  param.continuation = frames > 0;
  JpgEncContext* encoder = nullptr;
  if (JpgEncoderCreate(&encoder, &param) != JPG_OK) return {};
  bool failed = JpgEncoderSetProp(encoder, JPG_ENC_PROP_QUALITY, &quality, sizeof quality) ||
                JpgEncoderSetProp(encoder, JPG_ENC_PROP_RESTART_INTERVAL, &restartInterval,
                                  sizeof restartInterval);
  for (int frame = 0; frame < std::max(frames, 1) && !failed; ++frame) {
    failed = input.feed(encoder, 0, height) || (frames > 0 && JpgEncoderFlushBuf(encoder));
  }
  failed |= JpgEncoderDestroy(encoder) != JPG_OK;
  return failed ? Bytes() : stream.bytes;
}

class Session {
 public:
  Session(const Bytes& file, const uint8_t* script, bool ours)
      : file_(file), script_(script, kScriptSize), host_(file, chooseParam()), ours_(ours) {}

  void run() {
    if (host_.created != JPG_OK) return;
    comparable_ = !dependsOnHistory(file_, host_);
    scanStart_ = host_.handle->reader->scanStart / 8;
    const bool isBaseline = host_.get<int32_t>(JPG_DEC_PROP_MODE) == JPG_DEC_MODE_BASELINE;
    if (!isSmall(host_)) return runCheaply();
    // Our encoder's baseline files must survive any cut.
    cutsAreSound_ = ours_ && isBaseline && DecoderHost(file_).image().result == JPG_OK;
    while (script_.remaining_bytes() > 0 && isSmall(host_)) step();
  }

 private:
  int64_t choose(int64_t low, int64_t high) { return script_.ConsumeIntegralInRange(low, high); }

  JpgDecCreateParam chooseParam() {
    const int64_t interval = choose(0, 3);
    // Only the low 32 bits of the buffer size count.
    const uint64_t high = choose(0, 1) ? 0xFFFFFFFF00000000 : choose(0, 1) ? 1ULL << 32 : 0;
    return decoderParam(interval, static_cast<int64_t>(high | choose(0, 255)));
  }

  /// What costs a decoder little however large an image its header declares: an index, and a few
  /// MCUs anywhere.
  void runCheaply() {
    while (script_.remaining_bytes() > 0) {
      if (choose(0, 1)) {
        host_.buildIndex();
        host_.get<JpgIndexValue>(JPG_DEC_PROP_INDEX);
        continue;
      }
      const JpgSizeValue mcus = host_.get(JPG_DEC_PROP_MCU_COUNT);
      const int64_t column = choose(0, mcus.width - 1), row = choose(0, mcus.height - 1);
      host_.read(static_cast<int>(choose(JPG_LAYER_STREAM, JPG_LAYER_YCBCR)), column, row,
                 choose(1, 4));
    }
  }

  void step() {
    switch (choose(0, 10)) {
      case 0:
        host_.set(JPG_DEC_PROP_SCALE, 1 << choose(0, 3));
        break;
      case 1:
        host_.image();
        break;
      case 2:
        host_.scanlines(host_.get(JPG_DEC_PROP_MCU_SIZE).height * choose(0, 3));
        break;
      case 3:
        host_.buildIndex();
        break;
      case 4:
        host_.set(JPG_DEC_PROP_INDEX_BUDGET, 8 * choose(-1, 200));
        break;
      case 5:
        importIndex();
        break;
      case 6:
        toggleCancelling();
        break;
      case 7:
        bindNewStream();
        break;
      case 8:
        decodeCutCopy();
        break;
      default:
        readMcus();
    }
  }

  void toggleCancelling() {
    cancels_ = !cancels_;
    const JpgProgressFunc hook = [](int32_t, void* session) -> int32_t {
      return static_cast<Session*>(session)->reportProgress();
    };
    host_.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, this});
  }

  /// The hook may read the properties, but the rows of the call must go on as they began.
  int32_t reportProgress() {
    const auto scale = host_.get<int64_t>(JPG_DEC_PROP_SCALE);
    require(host_.set(JPG_DEC_PROP_SCALE, scale) == JPG_OK);
    require(host_.set(JPG_DEC_PROP_SCALE, scale == 1 ? 2 : 1) == JPG_ERR_UNSUPPORTED);
    require(host_.read(JPG_LAYER_YCBCR, 0, 0, 1).result == JPG_ERR_UNSUPPORTED);
    return cancels_;
  }

  void importIndex() {
    Bytes record = host_.exportIndex();
    if (!record.empty() && choose(0, 1)) {
      const int64_t at = choose(0, static_cast<int64_t>(record.size()) - 1);
      record[at] = choose(0, 255);
      comparable_ = false;
    }
    host_.importIndex(record);
  }

  /// A copy of the file that ends anywhere after its scan header, decoded at the current scale.
  /// Two decodes into planes of different contents show that every sample is written.
  void decodeCutCopy() {
    const auto size = static_cast<size_t>(choose(scanStart_, static_cast<int64_t>(file_.size())));
    const JpgDecCreateParam param = chooseParam();
    const auto scale = host_.get<int64_t>(JPG_DEC_PROP_SCALE);
    Decoded outputs[2];
    for (const uint8_t fill : {0x00, 0xFF}) {
      DecoderHost copy(Bytes(file_.begin(), file_.begin() + size), param);
      if (copy.created != JPG_OK) return require(!cutsAreSound_);
      copy.set(JPG_DEC_PROP_SCALE, scale);
      const JpgSizeValue area = copy.get(JPG_DEC_PROP_SIZE);
      Decoded& output = outputs[fill & 1] = copy.planesFor(area.width, area.height);
      for (std::vector<uint8_t>& plane : output.planes) std::ranges::fill(plane, fill);
      int64_t lines = area.height;
      copy.scanlinesInto(output, lines);
    }
    require(!cutsAreSound_ || (outputs[0].result == JPG_OK && outputs[0] == outputs[1]));
  }

  /// The new stream is a tail of the file, often one that begins at a marker, such as the frame
  /// header of a continuation frame.
  void bindNewStream() {
    int64_t start = choose(0, static_cast<int64_t>(file_.size()));
    if (choose(0, 1)) {
      constexpr uint8_t kFrameMarker[] = {0xFF, 0xC0};
      const auto at =
          std::search(file_.begin() + start, file_.end(), kFrameMarker, std::end(kFrameMarker));
      start = at - file_.begin();
    }
    streams_.push_back({Bytes(file_.begin() + start, file_.end())});
    const JpgSizeValue size = host_.get(JPG_DEC_PROP_SIZE);
    host_.defaultScanlines(streams_.back(), size.width, size.height);
    comparable_ = false;
  }

  void readMcus() {
    const JpgSizeValue mcus = host_.get(JPG_DEC_PROP_MCU_COUNT);
    const int mode = static_cast<int>(choose(JPG_LAYER_STREAM, JPG_LAYER_YCBCR));
    const int64_t column = choose(0, mcus.width), row = choose(0, mcus.height);
    const int64_t count = choose(1, host_.mcuCount() + 1);
    const auto scale = host_.get<int64_t>(JPG_DEC_PROP_SCALE);
    host_.set(JPG_DEC_PROP_SCALE, scale);  // Overrides a scan header's own store limit.
    const Decoded output = host_.read(mode, column, row, count);
    if (!comparable_) return;

    DecoderHost fresh(file_);
    fresh.set(JPG_DEC_PROP_SCALE, scale);
    if (fresh.read(mode, column, row, count) != output) std::abort();
  }

  const Bytes& file_;
  FuzzedDataProvider script_;
  std::list<MemoryStream> streams_;
  DecoderHost host_;
  const bool ours_;
  bool cancels_ = false;
  bool comparable_ = true;
  bool cutsAreSound_ = false;
  int64_t scanStart_ = 0;
};

}  // namespace
}  // namespace zev::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zev::test;
  if (size < kScriptSize) return 0;
  const size_t fileSize = size - kScriptSize;
  const bool ours = fileSize < 2 || data[0] != 0xFF || data[1] != 0xD8;
  const Bytes file = ours ? synthesise(data, fileSize) : Bytes(data, data + fileSize);
  Session(file, data + fileSize, ours).run();
  return 0;
}
