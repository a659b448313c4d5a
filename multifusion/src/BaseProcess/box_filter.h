// Box means of whole rows and planes.
#pragma once

#include <cstdint>

#include "multifusion/src/BaseProcess/box_window.h"
#include "utils/src/buffer.h"

namespace zev {

/// An integral image on the heap. It is false when the source is empty or there is no memory.
template <typename Sum = uint32_t>
class OwnedIntegral {
 public:
  template <typename Sample>
  explicit OwnedIntegral(PlaneOf<Sample> source)
      : entries_(source.empty() ? nullptr : allocate<Sum>(source.area())),
        view_{entries_.get(), source.width, source.height} {
    if (entries_) buildIntegral(source, view_);
  }

  explicit operator bool() const { return entries_ != nullptr; }
  PlaneOf<const Sum> view() const { return view_; }

 private:
  Buffer<Sum> entries_;
  PlaneOf<Sum> view_;
};

enum class BoxDivision {
  kExact,
  kByReciprocal,  ///< See scaleBoxes(). For boxes of at most 2^16 pixels.
};

/// Writes the box mean of each pixel of row `y`.
void boxFilterRow(Integral integral, int y, Reach reach, uint8_t* means);

/// Writes the box mean of each pixel to a plane of the source's size, which may overlap it. The
/// rows are shared among `jobCount` threads, or stay on this one for a count of 1. A `sampleSum`
/// that is not null receives the sum of the source's samples, which the jobs add up on the way.
/// @return False, with nothing written, when there is no memory.
bool boxFilter(ConstPlane source, Reach reach, Plane means,
               BoxDivision division = BoxDivision::kExact, int jobCount = 1,
               uint64_t* sampleSum = nullptr);

}  // namespace zev
