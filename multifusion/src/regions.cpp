#include "multifusion/src/regions.h"

#include <algorithm>
#include <climits>
#include <span>

namespace zev {
namespace {

/// Marks each of `count` pixels from `pixels` on that equals the one left of it in `others`. The
/// first is left unmarked, as its partner lies in another strip.
uint64_t bitsOfEqualToLeft(const uint8_t* pixels, const uint8_t* others, int count) {
  return bitsOfEqual(pixels + 1, others, count - 1) << 1;
}

/// The run that `run` points to, or itself when it is the first of its region. It avoids a
/// branch, which cannot be predicted on sensor noise.
int parentOf(const int32_t* runs, int run) {
  return static_cast<int>(std::min<uint32_t>(runs[run], run));
}

}  // namespace

/// Joins the runs that touch, strip by strip in reading order.
class Regions::Linker {
 public:
  Linker(Regions& regions, ConstPlane plane, RegionRule rule)
      : strips_(regions.strips_), runs_(regions.runs_.get()), plane_(plane), rule_(rule) {}

  void linkAll() {
    for (int y = 0; y < strips_.height; ++y) {
      for (int strip = 0; strip < strips_.width; ++strip) {
        const int firstRun = nextRun_;
        strips_.at(strip, y).forEachRun([&](int, int length) { runs_[nextRun_++] = -length; });
        if (rule_.neighbours == Neighbours::kNone) continue;

        if (y > 0) linkUp(strip, y, firstRun);
        if (strip > 0) linkAcrossSeam(strip, y, firstRun);
        if (y > 0) firstRunAbove_ += std::popcount(strips_.at(strip, y - 1).starts);
      }
    }
  }

 private:
  /// Joins the runs of a strip with those of the strip above. Each touching pair is marked once,
  /// in the column where the later of the two starts.
  void linkUp(int strip, int y, int firstRun) {
    const Strip here = strips_.at(strip, y), above = strips_.at(strip, y - 1);
    uint64_t straight = here.members & above.members & (here.starts | above.starts);
    uint64_t falling = 0, rising = 0;  // The two diagonals, from left to right.
    if (rule_.neighbours == Neighbours::kEight) {
      falling = here.starts & above.ends() << 1;
      rising = above.starts & here.ends() << 1;
    }
    if (rule_.splitByValue) {
      const uint8_t* pixels = &plane_.at(strip * kWordBits, y);
      const uint8_t* pixelsAbove = pixels - plane_.pitch;
      const int count = stripWidth(plane_.width, strip);
      straight &= bitsOfEqual(pixels, pixelsAbove, count);
      falling &= bitsOfEqualToLeft(pixels, pixelsAbove, count);
      rising &= bitsOfEqualToLeft(pixelsAbove, pixels, count);
    }

    // Joins the runs that started last in each row, or those `back` or `backAbove` before them.
    const auto joinAt = [&](uint64_t marks, int back, int backAbove) {
      for (; marks; marks &= marks - 1) {
        const uint64_t upToMark = marks ^ (marks - 1);
        join(firstRunAbove_ + std::popcount(above.starts & upToMark) - 1 - backAbove,
             firstRun + std::popcount(here.starts & upToMark) - 1 - back);
      }
    };
    joinAt(straight | (falling & ~above.starts) | (rising & ~here.starts), 0, 0);
    // Where a run of another value starts right behind the one that is touched, skip it.
    joinAt(falling & above.starts, 0, 1);
    joinAt(rising & here.starts, 1, 0);
  }

  /// Joins the runs that touch over the left border of a strip.
  void linkAcrossSeam(int strip, int y, int firstRun) {
    const int x = strip * kWordBits;
    const auto touch = [&](int leftY, int rightY) {
      const uint64_t left = strips_.at(strip - 1, leftY).members >> (kWordBits - 1);
      return (left & strips_.at(strip, rightY).members) != 0 &&
             (!rule_.splitByValue || plane_.at(x - 1, leftY) == plane_.at(x, rightY));
    };
    if (touch(y, y)) join(firstRun - 1, firstRun);
    if (y == 0 || rule_.neighbours != Neighbours::kEight) return;
    if (touch(y - 1, y)) join(firstRunAbove_ - 1, firstRun);
    if (touch(y, y - 1)) join(firstRunAbove_, firstRun - 1);
  }

  int rootOf(int run) const {
    run = parentOf(runs_, run);  // Mostly far enough, as join() shortens the paths it meets.
    while (runs_[run] >= 0) run = runs_[run] = parentOf(runs_, runs_[run]);  // Halves the path.
    return run;
  }

  void join(int oneRun, int otherRun) {
    const int one = rootOf(oneRun), other = rootOf(otherRun);
    const int first = std::min(one, other), second = std::max(one, other);
    const int32_t minusSize = runs_[first] + runs_[second] * (first != second);
    runs_[oneRun] = runs_[otherRun] = runs_[second] = first;
    runs_[first] = minusSize;  // Last, as any of the three may be this one.
  }

  PlaneOf<const Strip> strips_;
  int32_t* runs_;
  ConstPlane plane_;
  RegionRule rule_;
  int nextRun_ = 0;
  int firstRunAbove_ = 0;  ///< Of the strip above the current one.
};

bool Regions::find(ConstPlane plane, RegionRule rule) {
  if (plane.empty()) return true;
  if (plane.area() > INT_MAX) return false;

  stripMemory_ = allocate<Strip>(areaOf(stripsIn(plane.width), plane.height));
  if (!stripMemory_) return false;
  strips_ = {stripMemory_.get(), stripsIn(plane.width), plane.height};
  findRuns(plane, rule);

  runs_ = allocate<int32_t>(runCount_);
  if (!runs_) return false;
  Linker(*this, plane, rule).linkAll();
  return true;
}

void Regions::findRuns(ConstPlane plane, RegionRule rule) {
  for (int y = 0; y < strips_.height; ++y) {
    for (int strip = 0; strip < strips_.width; ++strip) {
      const uint8_t* pixels = &plane.at(strip * kWordBits, y);
      const int count = stripWidth(plane.width, strip);
      const uint64_t members = bitsInRange(pixels, count, rule.lowest, rule.highest);
      uint64_t joinedToLeft = rule.neighbours == Neighbours::kNone ? 0 : members << 1;
      if (rule.splitByValue) joinedToLeft &= bitsOfEqualToLeft(pixels, pixels, count);

      const uint64_t starts = members & ~joinedToLeft;
      strips_.at(strip, y) = {members, starts};
      runCount_ += std::popcount(starts);
    }
  }
}

void Regions::selectSmall(int limit) {
  int32_t* const runs = runs_.get();
  int run = 0;
  for (Strip& strip : std::span(strips_.data, strips_.area())) {
    uint64_t smallStarts = 0;
    for (uint64_t starts = strip.starts; starts; starts &= starts - 1, ++run) {
      runs[run] = runs[parentOf(runs, run)];  // Earlier runs already hold their region's size.
      smallStarts |= (starts & -starts) * (-runs[run] <= limit);
    }
    // A carry from the start of a run flips all its bits and comes to rest in the last.
    const uint64_t allButEnds = strip.members & ~strip.ends();
    strip.members = (allButEnds + smallStarts) ^ allButEnds;
  }
}

int Regions::number() {
  int count = 0;
  for (int run = 0; run < runCount_; ++run) {
    runs_[run] = runs_[run] < 0 ? count++ : runs_[runs_[run]];
  }
  return count;
}

}  // namespace zev
