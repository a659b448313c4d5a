// Drives an encoder with arbitrary parameters and calls, on planes of exactly the size they need.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "jpegcodec/tests/decoder_host.h"
#include "jpegcodec/tests/encoder_input.h"
#include "zev/jpeg_encoder_core.h"

namespace zev::test {
namespace {

constexpr int kMaxSide = 70;
constexpr int kMaxCalls = 24;
constexpr int kMaxRowsPerCall = 80;
constexpr int kMaxRows = kMaxCalls * kMaxRowsPerCall;
static_assert(kMaxSide <= kMaxRowsPerCall);

void require(bool condition) {
  if (!condition) std::abort();
}

class Session {
 public:
  explicit Session(FuzzedDataProvider& data) : data_(data) {}

  /// With a source, the encoder takes over its tables. Gives the file, if all went into memory.
  std::vector<uint8_t> run(DecoderHost* source) {
    source_ = source;
    if (create() != JPG_OK) return {};
    for (int i = pick(0, kMaxCalls); i > 0; --i) call();
    const bool promised = !failed_ && !encoder_->continuation && encoder_->headerWritten &&
                          encoder_->height > 0 && encoder_->mcuRow == encoder_->mcuRows;
    const int result = JpgEncoderDestroy(encoder_);
    if (file_) return {};
    if (promised && result == JPG_OK) {
      DecoderHost decoder(stream_.bytes);
      require(decoder.created == JPG_OK &&
              decoder.readAll(JPG_LAYER_COEFFICIENTS).result == JPG_OK);
    }
    return stream_.bytes;
  }

 private:
  int pick(int low, int high) { return data_.ConsumeIntegralInRange(low, high); }
  bool rarely() { return pick(0, 15) == 15; }
  int number(int low, int high) {
    return rarely() ? data_.ConsumeIntegral<int32_t>() : pick(low, high);
  }

  static int32_t hook(int32_t operation, void* session, void* argument) {
    auto& self = *static_cast<Session*>(session);
    return --self.failingCall_ == 0 ? -1 : MemoryStream::hook(operation, &self.stream_, argument);
  }

  int create() {
    JpgEncCreateParam param = {};
    param.format = pick(0, JPG_FMT_COUNT);
    param.width = kMaxSide - pick(0, kMaxSide);
    param.height = kMaxSide - pick(0, kMaxSide + 8);
    param.bufferSize = pick(0, 255) - rarely();
    param.subsampling = number(0, JPG_SAMPLING_OTHER);
    param.continuation = pick(0, 3) == 3;
    failingCall_ = rarely() ? pick(1, 255) : 0;
    if (rarely()) file_.reset(fmemopen(nullptr, pick(1, 1 << 15), "w+"));
    param.stream = file_ ? static_cast<void*>(file_.get()) : this;
    param.streamHook = file_ ? nullptr : hook;
    int result = JpgEncInit(&encoder_, &param, source_ ? source_->handle : nullptr, pick(0, 2));
    if (result == JPG_OK && !param.continuation && rarely()) {
      JpgEncContext* first = encoder_;
      result = JpgEncInitFromEnc(&encoder_, &param, first, pick(0, 2));
      JpgEncoderDestroy(first);
    }
    return result;
  }

  std::unique_ptr<EncoderInput> planesFor(int width, int height) {
    auto input = std::make_unique<EncoderInput>(encoder_->format, std::max(width, 1),
                                                std::max(height, 1), encoder_->subsampling);
    uint32_t state = pick(0, 255);
    const int mask = pick(0, 255),
              highMask = encoder_->format == JPG_FMT_COEFFICIENTS ? pick(0, 7) : mask;
    for (auto& plane : input->memory) {
      for (size_t i = 0; i < plane.size(); ++i) {
        state = state * 1664525 + 1013904223;
        plane[i] = (state >> 24) & (i % 2 ? highMask : mask);
      }
    }
    return input;
  }

  template <typename T>
  int set(int id, const T& value) {
    return JpgEncoderSetProp(encoder_, id, &value, sizeof value);
  }

  /// A number of 4 or 8 bytes, as a host may give it.
  int setNumber(int id, int64_t value) {
    return pick(0, 1) ? set<int64_t>(id, value) : set(id, static_cast<int32_t>(value));
  }

  /// Planes of the size that the encoder now reports. Later changes of scale, size, sampling or
  /// height must not make it write past them. Before the rows of an unknown height, the planes
  /// hold the preview of as many rows as a session can hand in.
  void bindPreview() {
    JpgSizeValue size = {};
    JpgEncoderGetProp(encoder_, JPG_ENC_PROP_PREVIEW_SIZE, &size, sizeof size);
    if (size.width > 0 && encoder_->height == 0) {
      const int mcuHeight = 8 * encoder_->maxV;
      size.height = ceilDiv(kMaxRows, mcuHeight) * mcuHeight >> encoder_->previewShift;
    }
    // Planes stay valid to the end, as the encoder may still hold those it was given before.
    const auto& planes = previews_.emplace_back(
        planesFor(static_cast<int>(size.width), static_cast<int>(size.height)));
    set(JPG_ENC_PROP_PREVIEW_PLANES,
        JpgPlaneBuffers{planes->planes.data(), planes->pitches.data()});
  }

  /// A property of any id, with a value of any size that ends where the host's memory ends.
  void setAnySize() {
    constexpr int kIds[] = {0x2001, 0x2002, 0x2004, 0x2005, 0x2007, 0x2008, 0x2009, 0x200A,
                            0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2010, 0x2011, 0x2012};
    const int id = kIds[pick(0, static_cast<int>(std::size(kIds)) - 1)];
    int size = pick(0, 17);
    // Sizes and buffers of any value could take more memory than a fuzzer has.
    const bool unbounded =
        id == JPG_ENC_PROP_SIZE || id == JPG_ENC_PROP_PATCH_SIZE || id == JPG_ENC_PROP_BUFFER_SIZE;
    if (unbounded && size == (id == JPG_ENC_PROP_BUFFER_SIZE ? 8 : 16)) ++size;
    std::vector<uint8_t> bytes = data_.ConsumeBytes<uint8_t>(size);
    bytes.resize(size);
    // Kept, as an Exif block must be.
    uint8_t* value = values_.emplace_back(std::make_unique<uint8_t[]>(size)).get();
    std::ranges::copy(bytes, value);
    if (pick(0, 1)) {
      JpgEncoderSetProp(encoder_, id, value, size);
    } else {
      failed_ |= id == JPG_ENC_PROP_FILE_SIZE && !encoder_->headerWritten;
      JpgEncoderGetProp(encoder_, id, value, size);
    }
  }

  /// Sometimes leaves out one of the planes.
  uint8_t* const* someNull(std::array<uint8_t*, 3>& planes) {
    if (rarely()) planes[pick(0, 2)] = nullptr;
    return planes.data();
  }

  /// Coefficients for MCUs of 2x2 luma blocks that only a source brings about fit no EncoderInput.
  bool hasUsualMcus() const {
    return encoder_->blocksPerMcu <= 6 || encoder_->format != JPG_FMT_COEFFICIENTS;
  }

  void feedRows() {
    if (!hasUsualMcus()) return;
    if (pick(0, 1)) bindPreview();
    const int rows = pick(0, 1) ? pick(0, kMaxSide) : 16 * pick(1, kMaxRowsPerCall / 16);
    int held = encoder_->format == JPG_FMT_COEFFICIENTS ? encoder_->height : rows;
    if (!encoder_->continuation && !encoder_->heightUnknown && encoder_->height > 0) {
      held = std::min(held, encoder_->height - 8 * encoder_->maxV * encoder_->mcuRow);
    }
    const auto input = planesFor(encoder_->width, held);
    auto planes = input->planes;
    const int32_t start = 0;
    const auto count = static_cast<uint32_t>(rows);
    const int begun = encoder_->headerWritten;
    ended_.reset();
    const int result =
        JpgEncoderScanlines(encoder_, someNull(planes), input->pitches.data(), &start, &count);
    // Refused arguments leave no trace.
    require(result != JPG_ERR_PARAM || encoder_->headerWritten == begun);
    // A trailer from the progress hook came after the call's last MCU.
    require(!ended_ || (ended_->bytes == stream_.bytes.size() && ended_->row == encoder_->mcuRow &&
                        ended_->column == encoder_->mcuColumn));
    // The planes served that call alone: a second reads nothing.
    const int row = encoder_->mcuRow;
    const size_t written = stream_.bytes.size();
    require(JpgEncImage(encoder_, encoder_->width, rows) != JPG_OK && encoder_->mcuRow == row &&
            stream_.bytes.size() == written);
    // A short call in an image of unknown height leaves a gap, as does a cancelled one.
    failed_ |= (result != JPG_OK && result != JPG_ERR_PARAM) ||
               (encoder_->heightUnknown && rows % 16 != 0);
  }

  void feedRun() {
    if (!hasUsualMcus()) return;
    JpgEncWriteHeader(encoder_);
    const int mcuHeight = 8 * encoder_->maxV, left = encoder_->mcuColumn * 8 * encoder_->maxH;
    JpgWriteProp run = {static_cast<int32_t>(encoder_->layer), pick(0, 40), 0, 0, nullptr};
    int rows = mcuHeight * ceilDiv(encoder_->mcuColumn + run.count, encoder_->mcusPerRow);
    const int width = encoder_->width - (rows == mcuHeight ? left : 0);
    if (!encoder_->heightUnknown)
      rows = std::min(rows, encoder_->height - mcuHeight * encoder_->mcuRow);
    std::unique_ptr<EncoderInput> input = planesFor(width, rows);
    if (run.mode == JPG_LAYER_COEFFICIENTS) input->pitches[0] /= 2;
    auto planes = input->planes;
    JpgPlaneBuffers buffers = {someNull(planes), input->pitches.data()};
    if (rarely()) buffers.planes = nullptr;
    run.buffers = rarely() ? nullptr : &buffers;
    if (rarely()) {
      // A run without planes of its own takes those of the latest run, as a strip that the host
      // refills, where they hold it. It must not take those of earlier rows.
      const bool held = runPlanes_ && width <= runPlanes_->width && rows <= runPlanes_->height;
      if (!runPlanes_ || held) {
        failed_ |= JpgEncDataLayer(encoder_, &run) != JPG_OK || encoder_->heightUnknown;
      }
      return;
    }
    if (JpgEncSetWriteProp(encoder_, &run) != JPG_OK) {
      // A refused binding may leave the one before in place.
      oldRuns_.push_back(std::move(input));
      return;
    }
    if (runPlanes_) oldRuns_.push_back(std::move(runPlanes_));
    runPlanes_ = std::move(input);
    failed_ |= JpgEncDataLayer(encoder_, &run) != JPG_OK || encoder_->heightUnknown;
  }

  void transcode() {
    if (!source_) return;
    JpgReadProp run = {JPG_LAYER_STREAM, 0, pick(0, 3), pick(0, 3), nullptr};
    if (JpegDecoderReadMCUs(source_->handle, &run) != JPG_OK) return;
    // Any run, or one that stays inside the rows of both grids.
    const JpgDecContext& source = *source_->handle;
    run.count = pick(0, 1) ? pick(0, 100)
                           : std::min(encoder_->mcusPerRow - encoder_->mcuColumn,
                                      source.scanMcusPerRow - source.mcuColumn);
    JpgEncWriteHeader(encoder_);
    failed_ |= JpgEncStreamLayer(encoder_, &run) != JPG_OK || encoder_->heightUnknown;
  }

  /// Ends the file, perhaps before it has begun.
  void endFile() {
    // A header that continuation mode wrote at creation begins no file yet.
    const bool begun = encoder_->headerWritten && (!encoder_->continuation || encoder_->rowsCoded);
    const size_t written = stream_.bytes.size();
    int64_t size = 0;
    const int result =
        pick(0, 1) ? JpgEncoderFlushBuf(encoder_)
                   : JpgEncoderGetProp(encoder_, JPG_ENC_PROP_FILE_SIZE, &size, sizeof size);
    // Without a header there is no file to end, and the rows may still begin one.
    require(begun || (result != JPG_OK && stream_.bytes.size() == written));
  }

  void readBack() {
    JpgIndexValue index = {};
    JpgEncoderGetProp(encoder_, JPG_ENC_PROP_INDEX, &index, sizeof index);
    const auto* record = static_cast<const uint8_t*>(index.record);
    readBack_.assign(record, record + index.size);
    int32_t length = 0;
    const uint8_t* copy = JpgEncoderGetOut(encoder_, &length);
    readBack_.assign(copy, copy + length);
  }

  /// What a progress hook may do between two MCU rows: change the preview, and cancel. A new
  /// scale or planes must not spoil the file. A new quality, size or subsampling, or more rows
  /// would begin the frame again or move the call's rows, and are refused. A trailer is refused
  /// until the call has coded its last MCU, and may end the file from then on.
  /// Rows fed from a progress hook: the call that is coding refuses them.
  void feedRowsWithin() {
    const auto input = planesFor(encoder_->width, 16);
    const int32_t start = 0;
    const uint32_t count = 16;
    require(JpgEncoderScanlines(encoder_, input->planes.data(), input->pitches.data(), &start,
                                &count) == JPG_ERR_UNSUPPORTED);
  }

  /// Notes where a trailer from the progress hook ended the file.
  void endFileWithin() {
    const bool open = !encoder_->trailerWritten;
    if (JpgEncoderFlushBuf(encoder_) == JPG_OK && open) {
      ended_ = Ending{stream_.bytes.size(), encoder_->mcuRow, encoder_->mcuColumn};
    }
  }

  int32_t duringCall() {
    if (rarely()) {
      const int row = encoder_->mcuRow, column = encoder_->mcuColumn, mcuHeight = encoder_->maxV;
      const int height = encoder_->height, quality = encoder_->quality;
      const size_t written = stream_.bytes.size();
      // clang-format off
      switch (pick(0, 6)) {
        case 0: setNumber(JPG_ENC_PROP_PREVIEW_SCALE, pick(0, 8)); break;
        case 1: bindPreview(); break;
        case 2: setNumber(JPG_ENC_PROP_QUALITY, number(0, 101)); break;
        case 3: set(JPG_ENC_PROP_SIZE, JpgSizeValue{pick(0, kMaxSide), pick(-1, kMaxSide)}); break;
        case 4: set<int32_t>(JPG_ENC_PROP_SUBSAMPLING, number(0, JPG_SAMPLING_OTHER)); break;
        case 5: endFileWithin(); break;
        default: feedRowsWithin();
      }
      // clang-format on
      // Nothing that the call's MCUs depend on has moved, and nothing was written but a trailer.
      require(encoder_->mcuRow == row && encoder_->mcuColumn == column &&
              encoder_->maxV == mcuHeight && encoder_->height == height &&
              encoder_->quality == quality && (ended_ || stream_.bytes.size() == written));
    }
    return rarely();
  }

  void call() {
    static constexpr uint8_t kExif[300] = {};
    const JpgProgressFunc progress = [](int32_t percent, void* session) -> int32_t {
      require(percent >= 0 && percent <= 100);
      return static_cast<Session*>(session)->duringCall();
    };
    // clang-format off
    switch (pick(0, 21)) {
      case 0: case 1: case 2: feedRows(); break;
      case 3: feedRun(); break;
      case 4: transcode(); break;
      case 5: readBack(); break;
      case 6: setNumber(JPG_ENC_PROP_QUALITY, number(0, 101)); break;
      case 7: set<int64_t>(JPG_ENC_PROP_QUALITY_MODE, pick(0, 2)); break;
      case 8: setNumber(JPG_ENC_PROP_PREVIEW_SCALE, pick(0, 8)); break;
      case 9: set<int64_t>(JPG_ENC_PROP_RESTART_INTERVAL, number(0, 9)); break;
      case 10: set<int64_t>(JPG_ENC_PROP_BUFFER_SIZE, pick(-1, 1000)); break;
      case 11: set<int64_t>(JPG_ENC_PROP_ROTATION, 45 * pick(0, 6)); break;
      case 12: set<int64_t>(pick(0, 1) ? JPG_ENC_PROP_INDEX_INTERVAL : JPG_ENC_PROP_INDEX_BUDGET, number(0, 255)); break;
      case 13: set<int64_t>(JPG_ENC_PROP_ATTACHER, pick(0, 1)); break;
      case 14: set<int32_t>(JPG_ENC_PROP_SUBSAMPLING, number(0, JPG_SAMPLING_OTHER)); break;
      case 15: set(JPG_ENC_PROP_SIZE, JpgSizeValue{pick(0, kMaxSide), pick(-1, kMaxSide)}); break;
      case 16: failed_ = true; set(JPG_ENC_PROP_PATCH_SIZE, JpgSizeValue{pick(0, kMaxSide), pick(-1, kMaxSide)}); break;
      case 17: set(JPG_ENC_PROP_PROGRESS, JpgProgressValue{progress, this}); break;
      case 18: JpgEncoderSetProp(encoder_, JPG_ENC_PROP_EXIF, kExif, pick(-1, sizeof kExif)); break;
      case 19: bindPreview(); break;
      case 20: setAnySize(); break;
      default: endFile();
    }
    // clang-format on
  }

  FuzzedDataProvider& data_;
  DecoderHost* source_ = nullptr;
  JpgEncContext* encoder_ = nullptr;
  MemoryStream stream_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
  std::vector<std::unique_ptr<EncoderInput>> previews_;
  /// The planes of the latest run that were bound, and those that the encoder may still hold.
  std::unique_ptr<EncoderInput> runPlanes_;
  std::vector<std::unique_ptr<EncoderInput>> oldRuns_;
  /// Where a trailer from the progress hook ended the file, in the call that is coding.
  struct Ending {
    size_t bytes;
    int row, column;
  };
  std::optional<Ending> ended_;
  std::vector<std::unique_ptr<uint8_t[]>> values_;
  std::vector<uint8_t> readBack_;
  int failingCall_ = 0;
  bool failed_ = false;  ///< The file need not decode.
};

}  // namespace
}  // namespace zev::test

// A second encoder gets the first one's file as its source, with a few bytes changed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace zev::test;
  FuzzedDataProvider data(bytes, size);
  std::vector<uint8_t> file = Session(data).run(nullptr);
  if (file.empty()) return 0;
  for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i) {
    const auto at = data.ConsumeIntegralInRange<size_t>(0, file.size() - 1);
    file[at] = data.ConsumeIntegral<uint8_t>();
  }
  DecoderHost source(file, decoderParam(data.ConsumeIntegralInRange(0, 2)));
  if (source.created == JPG_OK) Session(data).run(&source);
  return 0;
}
