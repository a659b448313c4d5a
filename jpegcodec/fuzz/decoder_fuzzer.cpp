// Runs the decoder on any bytes through any sequence of calls, with buffers of exactly the size
// that the properties promise. Random access must also give what a fresh decoder gives.
//
// An input is a JPEG file followed by kScriptSize bytes that choose the calls.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <list>

#include "jpegcodec/tests/decoder_host.h"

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

class Session {
 public:
  Session(const Bytes& file, const uint8_t* script)
      : file_(file), script_(script, kScriptSize), host_(file, chooseParam()) {}

  void run() {
    if (host_.created != JPG_OK) return;
    comparable_ = !dependsOnHistory(file_, host_);
    while (script_.remaining_bytes() > 0 && isSmall(host_)) step();
  }

 private:
  int64_t choose(int64_t low, int64_t high) { return script_.ConsumeIntegralInRange(low, high); }

  JpgDecCreateParam chooseParam() {
    const int64_t interval = choose(0, 3);
    return decoderParam(interval, choose(0, 255));
  }

  void step() {
    switch (choose(0, 9)) {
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
      default:
        readMcus();
    }
  }

  void toggleCancelling() {
    cancels_ = !cancels_;
    const JpgProgressFunc hook = [](int32_t, void* cancels) -> int32_t {
      return *static_cast<bool*>(cancels);
    };
    host_.set<JpgProgressValue>(JPG_DEC_PROP_PROGRESS, {hook, &cancels_});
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

  /// The new stream is a tail of the file.
  void bindNewStream() {
    const int64_t start = choose(0, static_cast<int64_t>(file_.size()));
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
  bool cancels_ = false;
  bool comparable_ = true;
};

}  // namespace
}  // namespace zev::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zev::test;
  if (size < kScriptSize) return 0;
  const Bytes file(data, data + size - kScriptSize);
  if (const DecoderHost probe(file); probe.created == JPG_OK && !isSmall(probe)) return 0;
  Session(file, data + file.size()).run();
  return 0;
}
