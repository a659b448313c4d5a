#include "multifusion/src/erosion.h"

#include <algorithm>
#include <cstring>

#include "utils/src/buffer.h"

namespace zev {

// The square is a row of three after a column of three. Each row's minima along the row are kept
// for the row below, so that the plane can be overwritten as it goes.
bool erode(Plane plane) {
  const int width = plane.width, height = plane.height;
  const auto memory = allocate<uint8_t>(3 * static_cast<size_t>(width));
  if (!memory || plane.empty()) return false;
  uint8_t* rows[3] = {memory.get(), memory.get() + width, memory.get() + 2 * width};
  const auto alongRow = [&](int y, uint8_t* minima) {
    const uint8_t* samples = plane.row(std::clamp(y, 0, height - 1));
    for (int x = 0; x < width; ++x) {
      minima[x] =
          std::min({samples[std::max(x - 1, 0)], samples[x], samples[std::min(x + 1, width - 1)]});
    }
  };
  alongRow(0, rows[0]);
  std::memcpy(rows[1], rows[0], width);
  for (int y = 0; y < height; ++y) {
    alongRow(y + 1, rows[2]);  // Row y + 1 is still unchanged.
    uint8_t* out = plane.row(y);
    for (int x = 0; x < width; ++x) out[x] = std::min({rows[0][x], rows[1][x], rows[2][x]});
    std::rotate(rows, rows + 1, rows + 3);
  }
  return true;
}

}  // namespace zev
