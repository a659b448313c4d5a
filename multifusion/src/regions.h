// The connected-region finder.
//
// Each row is cut into strips of 64 pixels, held as one bit per pixel. The unit of work is the run:
// connected pixels side by side in one strip. Bit arithmetic finds the runs and the places where
// they touch, and a union-find forest over the runs gathers them into regions.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "multifusion/src/bit_kernels.h"
#include "utils/src/buffer.h"
#include "utils/src/plane.h"

namespace zev {

enum class Neighbours { kNone, kFour, kEight };

/// The `mode` of the exported region functions that stands for Neighbours::kEight.
inline constexpr int kEightNeighbours = 1;

/// Which pixels form regions.
struct RegionRule {
  uint8_t lowest = 0;
  uint8_t highest = 255;
  bool splitByValue = false;  ///< Whether pixels of different values stay apart.
  Neighbours neighbours = Neighbours::kEight;
};

/// The regions of one plane, in 4 bytes per run and 16 per strip. After find(), call either
/// selectSmall() and selected(), or number() and forEachRun(); none of them reads the plane.
class Regions {
 public:
  /// @return False for want of memory, or when the plane has more pixels than an int can count.
  [[nodiscard]] bool find(ConstPlane plane, RegionRule rule);

  /// Selects the regions of at most `limit` pixels.
  void selectSmall(int limit);

  /// The selected pixels of strip `strip` of row `y`.
  uint64_t selected(int strip, int y) const { return strips_.at(strip, y).members; }

  /// Numbers the regions from 0. @return How many there are.
  int number();

  /// Calls visit(x, y, length, region number) for each run.
  template <typename Visit>
  void forEachRun(const Visit& visit) const {
    const int32_t* region = runs_.get();
    for (int y = 0; y < strips_.height; ++y) {
      for (int strip = 0; strip < strips_.width; ++strip) {
        strips_.at(strip, y).forEachRun(
            [&](int begin, int length) { visit(strip * kWordBits + begin, y, length, *region++); });
      }
    }
  }

 private:
  struct Strip {
    uint64_t members = 0;
    uint64_t starts = 0;  ///< The first pixel of each run.

    /// The last pixel of each run.
    uint64_t ends() const { return members & ~((members & ~starts) >> 1); }

    template <typename Visit>
    void forEachRun(const Visit& visit) const {
      for (uint64_t first = starts, last = ends(); first; first &= first - 1, last &= last - 1) {
        const int begin = std::countr_zero(first);
        visit(begin, std::countr_zero(last) - begin + 1);
      }
    }
  };

  class Linker;

  void findRuns(ConstPlane plane, RegionRule rule);

  Buffer<Strip> stripMemory_;
  PlaneOf<Strip> strips_;
  /// For each run in reading order: an earlier run of its region, or minus the region's size if it
  /// is the first.
  Buffer<int32_t> runs_;
  int runCount_ = 0;
};

/// How many strips cover a row.
constexpr int stripsIn(int width) { return (width - 1) / kWordBits + 1; }

/// Only the last strip of a row can be narrower than a word.
constexpr int stripWidth(int width, int strip) {
  return std::min(kWordBits, width - strip * kWordBits);
}

}  // namespace zev
