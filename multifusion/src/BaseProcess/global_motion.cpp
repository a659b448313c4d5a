/*
 * Estimates how far a frame has moved from a key frame, by looking for the whole-pixel offset with
 * the lowest sum of absolute differences over sparse samples. GetGlobalMVInfo() derives the search
 * level and the margins from the frame size. GlobalMotionEstimation_d() cuts those margins off
 * both frames, gathers the samples of the key window once, and has search() compare them with
 * shifted windows of the target. Offsets never exceed the margins, which keeps each shifted window
 * inside its frame.
 */
#include "zev/global_motion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>

#include <hwy/cache_control.h>

#include "multifusion/src/BaseProcess/global_motion_kernels.h"
#include "utils/src/buffer.h"
#include "utils/src/plane.h"

namespace zev {
namespace {

constexpr int kRowStep = 10;
constexpr int kLargestMatchingDifference = 10;
constexpr uint32_t kLargestUsableSum = 16777214;

// Each test relies on those above it having failed. A 640 by 480 frame gets 3, and one of 1920 by
// 1080 gets 5.
int levelFor(int shorter, int longer) {
  if (shorter <= 200) return 1;
  if (shorter <= 300 || longer <= 400) return 2;
  if (shorter <= 700 || longer <= 800) return 3;
  return longer > 1400 && shorter > 1000 ? 5 : 4;
}

// Rounds down to a listed margin, but up to 16 for anything smaller, so on a tiny frame the
// margins can leave no window.
int snapMargin(int margin) {
  for (const int snapped : {240, 160, 80, 40, 24}) {
    if (margin >= snapped) return snapped;
  }
  return 16;
}

void gatherSpan(const uint8_t* pixels, uint8_t* samples) {
  for (int i = 0; i < kSpanSamples; ++i) samples[i] = pixels[pixelOfSample(i)];
}

/// The samples of the key frame's window, to be compared with windows of the same shape.
class KeySamples {
 public:
  explicit KeySamples(ConstPlane window)
      : window_(window),
        spans_(window.width / kSpanPixels),
        gathered_(allocate<uint8_t>(areaOf(spans_ * kSpanSamples, window.height / kRowStep))) {
    if (!gathered_) return;
    uint8_t* next = gathered_.get();
    forEachSpan([&](ptrdiff_t offset) {
      gatherSpan(window_.data + offset, next);
      next += kSpanSamples;
    });
  }

  uint32_t differenceFrom(const uint8_t* window) const {
    uint32_t sum = 0;
    differencesFrom({&window, 1}, {&sum, 1});
    return sum;
  }

  /// The differences from several windows of the same frame, found in one pass over the rows:
  /// windows a few pixels apart share most of their cache lines, so each line comes in once.
  void differencesFrom(std::span<const uint8_t* const> windows, std::span<uint32_t> sums) const {
    std::ranges::fill(sums, 0);
    if (gathered_) {
      const uint8_t* samples = gathered_.get();
      for (int y = 0; y + kRowStep <= window_.height; y += kRowStep) {
        const ptrdiff_t offset = y * window_.pitch;
        for (size_t i = 0; i < windows.size(); ++i) {
          // Fetches the next sampled row while this one is summed. A prefetch is only a hint, so
          // on the last row it may point past the window.
          const uint8_t* next = windows[i] + offset + kRowStep * window_.pitch;
          for (int span = 0; span < spans_; ++span) hwy::Prefetch(next + span * kSpanPixels);
          sums[i] += sumSpanDifferences(samples, windows[i] + offset, spans_);
        }
        samples += spans_ * kSpanSamples;
      }
      return;
    }
    // Without memory for the samples the search is slower, but the same.
    forEachSpan([&](ptrdiff_t offset) {
      uint8_t samples[kSpanSamples];
      gatherSpan(window_.data + offset, samples);
      for (size_t i = 0; i < windows.size(); ++i) {
        sums[i] += plain::sumSpanDifferences(samples, windows[i] + offset, 1);
      }
    });
  }

 private:
  template <typename Visit>
  void forEachSpan(const Visit& visit) const {
    // A rest of fewer than ten rows is left out: a height of 25 gives rows 0 and 10, which is as
    // many as `gathered_` has room for.
    for (int y = 0; y + kRowStep <= window_.height; y += kRowStep) {
      for (int span = 0; span < spans_; ++span) visit(y * window_.pitch + span * kSpanPixels);
    }
  }

  ConstPlane window_;
  // Has to stay above `gathered_`, whose size is computed from it, because members are initialised
  // in the order of declaration.
  int spans_;
  Buffer<uint8_t> gathered_;
};

struct Offset {
  int x = 0;
  int y = 0;

  bool operator==(const Offset&) const = default;
};

struct Candidate {
  Offset offset;
  uint32_t difference;
  bool atMargin = false;
};

/// Walks downhill from (0, 0), taking the best of the four neighbours at each step size in turn.
Candidate search(const KeySamples& key, ConstPlane window, Offset margin, int level) {
  Candidate best{{}, key.differenceFrom(window.data)};
  // Levels 2 to 5 start with steps of 4, 8, 16 and 32, and other levels are clamped. Steps halve
  // down to 4 and then drop to 1, so level 3 tries 8, 4 and 1.
  for (int step = 4 << (std::clamp(level, 2, 5) - 2); step > 0; step /= step > 4 ? 2 : 4) {
    for (Offset previous = best.offset, centre = previous;;
         previous = centre, centre = best.offset) {
      // The neighbours are compared in one pass, then taken in their fixed order.
      Offset neighbours[4];
      const uint8_t* windows[4];
      uint32_t differences[4];
      size_t count = 0;
      for (const Offset move : {Offset{-step, 0}, {step, 0}, {0, -step}, {0, step}}) {
        const Offset to{centre.x + move.x, centre.y + move.y};
        // The previous centre is already known to be worse, and an offset beyond the margin would
        // read outside the frame.
        if (to == previous || std::abs(to.x) > margin.x || std::abs(to.y) > margin.y) continue;
        neighbours[count] = to;
        windows[count++] = &window.at(to.x, to.y);
      }
      key.differencesFrom({windows, count}, {differences, count});
      for (size_t i = 0; i < count; ++i) {
        // On a tie the centre or the earlier neighbour stays. So every move lowers the difference,
        // and the walk has to end.
        if (differences[i] < best.difference) best = {neighbours[i], differences[i]};
      }
      if (best.offset == centre) break;
      best.atMargin = std::abs(best.offset.x) >= margin.x || std::abs(best.offset.y) >= margin.y;
      // Smaller steps are not tried either, since a better match may lie beyond the margin.
      if (best.atMargin) return best;
    }
  }
  return best;
}

}  // namespace
}  // namespace zev

// A frame of 1920 by 1080 gets margins of 240 and 160, since 1080 / 6 is 180 and snaps down.
void GetGlobalMVInfo(int width, int height, int* level, int* cx, int* cy) {
  const bool landscape = width >= height;
  *level = zev::levelFor(std::min(width, height), std::max(width, height));
  *cx = zev::snapMargin(width / (landscape ? 8 : 6));
  *cy = zev::snapMargin(height / (landscape ? 6 : 8));
}

// The rows of `samples` are packed, while `rowSkip` leads from the end of one compared row to the
// next. For every tenth row of a 640-byte pitch with 480 pixels compared, it is 6400 - 480 = 5920.
unsigned int GetGlobalSADAlignF0_d(const unsigned char* samples, const unsigned char* window,
                                   int windowWidth, int windowHeight, int rowSkip) {
  const ptrdiff_t spans = std::max(windowWidth / zev::kSpanPixels, 0);
  uint32_t sum = 0;
  for (int row = 0; row < windowHeight / zev::kRowStep; ++row) {
    sum += zev::sumSpanDifferences(samples + row * spans * zev::kSpanSamples,
                                   window + row * (spans * zev::kSpanPixels + rowSkip), spans);
  }
  return sum;
}

int GlobalMotionEstimation_d(SGlobalMotion* motion, int width, int height, int /*stride*/, int cx,
                             int cy, int level, unsigned int* match, const unsigned char* key,
                             const unsigned char* target) {
  const bool hasSamples = cx >= 0 && cy >= 0 && width - int64_t{2} * cx >= zev::kSpanPixels &&
                          height - int64_t{2} * cy >= zev::kRowStep;
  const auto windowOf = [&](const uint8_t* pixels) {
    const zev::ConstPlane frame{pixels, width, height};
    return hasSamples ? frame.window(cx, cy, width - 2 * cx, height - 2 * cy) : frame;
  };
  const zev::ConstPlane window = windowOf(target);
  std::printf("0 pre addr=0x%p --------------------\n", static_cast<const void*>(target));
  std::printf("1 pre addr=0x%p --------------------\n", static_cast<const void*>(window.data));
  *match = 0;
  if (!hasSamples) {
    *motion = {};
    return 0;
  }

  const zev::Candidate best = zev::search(zev::KeySamples(windowOf(key)), window, {cx, cy}, level);
  if (best.atMargin) {
    // A stop at the margin reports its offset but is no match, and the rest of `motion` keeps the
    // caller's value.
    motion->dx = best.offset.x;
    motion->dy = best.offset.y;
    return 0;
  }
  if (best.difference <= zev::kLargestUsableSum) *motion = {best.offset.x, best.offset.y, 0};
  // One pixel in four is compared on every tenth row. A window of 1440 by 760 has 27360 samples,
  // so a match may differ by up to 273600, or 10 per sample on average.
  const size_t samples = zev::areaOf(window.width / 4, window.height / zev::kRowStep);
  *match = best.difference <= zev::kLargestMatchingDifference * samples;
  return static_cast<int>(*match);
}
