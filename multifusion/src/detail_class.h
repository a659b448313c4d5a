// The codes of a class map.
#pragma once

#include <cstdint>

namespace zev {

enum DetailClass : uint8_t {
  kNoClass = 0,
  kBackground = 1,
  kSaturatedDetail = 4,
  kFaintDetail = 20,
  kFineDetail = 21,
  kMediumDetail = 22,
  kStrongDetail = 23,
};

/// The code of a class's pixels in a small region.
constexpr uint8_t inSmallRegion(uint8_t code) { return static_cast<uint8_t>(code + 20); }

}  // namespace zev
