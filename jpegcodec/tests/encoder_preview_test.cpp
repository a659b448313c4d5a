// The preview planes that a host sized from the preview size, and what later changes do to them.

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "jpegcodec/tests/encoder_rig.h"
#include "testing/guarded_bytes.h"

namespace zev::test {
namespace {

/// Planes laid out as in an EncoderInput, each ending where an inaccessible page begins.
class GuardedPlanes {
 public:
  GuardedPlanes(int format, const JpgSizeValue& size, int subsampling) {
    const EncoderInput layout(format, static_cast<int>(size.width), static_cast<int>(size.height),
                              subsampling);
    for (size_t k = 0; k < layout.memory.size(); ++k) {
      memory_.emplace_back(layout.memory[k].size());
      std::ranges::fill(memory_[k].bytes(), kUnwritten);
    }
    for (int i = 0; i < 3; ++i) {
      for (size_t k = 0; k < layout.memory.size(); ++k) {
        const auto offset = reinterpret_cast<uintptr_t>(layout.planes[i]) -
                            reinterpret_cast<uintptr_t>(layout.memory[k].data());
        if (layout.planes[i] && offset < layout.memory[k].size()) {
          planes_[i] = memory_[k].data() + offset;
        }
      }
    }
    pitches_ = layout.pitches;
  }

  JpgPlaneBuffers buffers() const { return {planes_.data(), pitches_.data()}; }

  std::vector<Bytes> contents() const {
    std::vector<Bytes> contents;
    for (const GuardedBytes& block : memory_) {
      contents.emplace_back(block.bytes().begin(), block.bytes().end());
    }
    return contents;
  }

 private:
  static constexpr uint8_t kUnwritten = 0xA5;

  std::vector<GuardedBytes> memory_;
  std::array<uint8_t*, 3> planes_ = {};
  std::array<int32_t, 3> pitches_ = {};
};

enum class Change { kNone, kScale, kSize, kSubsampling };
enum class Binding { kNone, kBeforeChange, kAfterChange };

struct Case {
  const char* name;
  int format, subsampling;
  int width, height;  ///< At creation, 0 for unknown.
  int scale;
  int rowsBeforeBinding, rowsBeforeChange;
  Change change;
  int first, second;  ///< The new scale, size or subsampling code.
  bool keepsPlanes;
};

struct Outcome {
  Bytes file;
  std::vector<Bytes> atChange;  ///< The planes right after the change.
  std::vector<Bytes> atEnd;
};

/// Binds planes of the size reported at the binding, changes the geometry, and codes the rest.
Outcome run(const Case& c, Binding binding) {
  const bool resized = c.change == Change::kSize;
  const int subsampling = c.change == Change::kSubsampling ? c.first : c.subsampling;
  const int height = resized && c.second > 0 ? c.second : c.height > 0 ? c.height : 48;
  const Noise input(c.format, resized ? c.first : c.width, height, subsampling);
  JpgEncCreateParam param = input.createParam(nullptr, nullptr);
  param.width = c.width;
  param.height = c.height;
  param.subsampling = c.subsampling;
  Encoder encoder(param);
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, c.scale), JPG_OK);
  int row = 0;
  const auto feed = [&](int rows) {
    if (rows == 0) return;
    EXPECT_EQ(input.feed(encoder, row, rows), JPG_OK) << "at row " << row;
    row += rows;
  };
  feed(c.rowsBeforeBinding);

  std::optional<GuardedPlanes> planes;
  const auto bind = [&] {
    EXPECT_EQ(encoder.setValue(JPG_ENC_PROP_PREVIEW_PLANES, planes->buffers()), JPG_OK);
  };
  if (binding != Binding::kNone) {
    JpgSizeValue size = {};
    EXPECT_EQ(encoder.get(JPG_ENC_PROP_PREVIEW_SIZE, size), JPG_OK);
    // Before the rows of an unknown height, the host sizes the planes for the rows it will bring.
    if (size.height == 0) size.height = input.height / c.scale;
    planes.emplace(c.format, size, c.subsampling);
    if (binding == Binding::kBeforeChange) bind();
  }
  feed(c.rowsBeforeChange);
  switch (c.change) {
    case Change::kScale:
      EXPECT_EQ(encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, c.first), JPG_OK);
      break;
    case Change::kSize:
      EXPECT_EQ(encoder.setValue(JPG_ENC_PROP_SIZE, JpgSizeValue{c.first, c.second}), JPG_OK);
      break;
    case Change::kSubsampling:
      EXPECT_EQ(encoder.setValue(JPG_ENC_PROP_SUBSAMPLING, int32_t{c.first}), JPG_OK);
      break;
    case Change::kNone:
      break;
  }
  if (binding == Binding::kAfterChange) bind();

  Outcome outcome;
  if (planes) outcome.atChange = planes->contents();
  feed(input.height - row);
  outcome.file = encoder.finish();
  if (planes) outcome.atEnd = planes->contents();
  return outcome;
}

// A write past the planes meets an inaccessible page and ends the test. Planes that no longer hold
// the preview receive nothing more; planes that still do receive what they would had they been
// bound after the change.
TEST(Preview, NeverWritesPastThePlanesItWasBoundTo) {
  const Case kCases[] = {
      {"1/8, then 1/2 before the rows", JPG_FMT_YUV420P, 0, 37, 43, 8, 0, 0, Change::kScale, 2, 0,
       false},
      {"1/8, then 1/2 between two calls", JPG_FMT_YUV420P, 0, 37, 43, 8, 0, 16, Change::kScale, 2,
       0, false},
      {"1/4, then 1/1 between two calls, packed 4:4:0", JPG_FMT_YU_YV, 0, 37, 43, 4, 0, 16,
       Change::kScale, 1, 0, false},
      {"1/2, then 1/8: the planes hold more than enough", JPG_FMT_NV21, 0, 37, 43, 2, 0, 0,
       Change::kScale, 8, 0, true},
      {"a larger size after binding", JPG_FMT_YUV420P, 0, 40, 40, 2, 0, 0, Change::kSize, 64, 64,
       false},
      {"a smaller size after binding", JPG_FMT_YUV420P, 0, 64, 64, 2, 0, 0, Change::kSize, 40, 40,
       true},
      {"packed 4:2:2 coded as 4:2:0, which has more rows", JPG_FMT_YUYV, 1, 40, 40, 2, 0, 0,
       Change::kSubsampling, JPG_SAMPLING_420, 0, false},
      {"packed 4:2:2 coded as 4:2:0, in as many rows", JPG_FMT_UYVY, 1, 40, 48, 2, 0, 0,
       Change::kSubsampling, JPG_SAMPLING_420, 0, true},
      {"unknown height, sized after 16 rows", JPG_FMT_NV12, 0, 37, 0, 2, 16, 0, Change::kNone, 0, 0,
       false},
      {"unknown height, sized after 16 rows, packed 4:2:2", JPG_FMT_YVYU, 1, 37, 0, 1, 16, 0,
       Change::kNone, 0, 0, false},
      {"unknown height, sized for all rows, then 1/4 between two calls", JPG_FMT_NV12, 0, 37, 0, 2,
       0, 16, Change::kScale, 4, 0, false},
      {"unknown height, sized for all rows, then a known size", JPG_FMT_YUV420P, 0, 40, 0, 2, 0, 0,
       Change::kSize, 40, 48, false},
      {"unknown height, sized for all rows, then packed 4:2:2 coded as 4:2:0", JPG_FMT_YUYV, 1, 40,
       0, 2, 0, 0, Change::kSubsampling, JPG_SAMPLING_420, 0, false},
      {"unknown height, sized for all rows, then the subsampling in force", JPG_FMT_YUV420P, 0, 40,
       0, 2, 0, 0, Change::kSubsampling, JPG_SAMPLING_420, 0, true},
      {"unknown height, sized for all rows, then the size in force", JPG_FMT_NV12, 0, 40, 0, 2, 0,
       0, Change::kSize, 40, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome bound = run(c, Binding::kBeforeChange);
    EXPECT_TRUE(sameBytes(bound.file, run(c, Binding::kNone).file));
    if (c.keepsPlanes) {
      EXPECT_NE(bound.atEnd, bound.atChange);
      EXPECT_EQ(bound.atEnd, run(c, Binding::kAfterChange).atEnd);
    } else {
      EXPECT_EQ(bound.atEnd, bound.atChange);
    }
  }
}

// In continuation mode the rows of a call can go on past the image's height, where they go into no
// preview. A progress hook that would begin the frame again from there, by a change of quality,
// must not send those rows into the planes: the change is refused until the call has returned.
TEST(Preview, StaysInsideWhenTheProgressHookBeginsTheFrameAgain) {
  const Noise input(JPG_FMT_YUV420P, 32, 64);
  JpgEncCreateParam param = input.createParam(nullptr, nullptr);
  param.height = 32;
  param.continuation = 1;
  Encoder encoder(param);
  ASSERT_EQ(encoder.set(JPG_ENC_PROP_PREVIEW_SCALE, 1), JPG_OK);
  JpgSizeValue size = {};
  ASSERT_EQ(encoder.get(JPG_ENC_PROP_PREVIEW_SIZE, size), JPG_OK);
  const GuardedPlanes planes(JPG_FMT_YUV420P, size, 0);
  ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PREVIEW_PLANES, planes.buffers()), JPG_OK);
  const auto changeQuality = [](int32_t percent, void* handle) -> int32_t {
    const int64_t quality = 90;
    auto* context = static_cast<JpgEncContext*>(handle);
    if (percent == 100 && context->quality != quality) {
      JpgEncoderSetProp(context, JPG_ENC_PROP_QUALITY, &quality, sizeof quality);
    }
    return 0;
  };
  ASSERT_EQ(encoder.setValue(JPG_ENC_PROP_PROGRESS, JpgProgressValue{changeQuality, encoder}),
            JPG_OK);
  EXPECT_EQ(input.feed(encoder, 0, 64), JPG_OK);
  EXPECT_EQ(encoder->quality, 85);
  EXPECT_EQ(encoder.set(JPG_ENC_PROP_QUALITY, 90), JPG_OK);
}

}  // namespace
}  // namespace zev::test
