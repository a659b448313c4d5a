// Crops, pastes and shifts: all of them move a block of bytes from one plane to another.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "utils/src/plane.h"
#include "zev/frame_layout.h"

namespace zev_utils {
namespace {

using zev::ConstPlane;
using zev::Plane;

constexpr uint8_t kMaskSet = 255;

/// A move along one axis. The fields are wide enough for any sum of the callers' ints.
struct Span {
  int64_t from;
  int64_t to;
  int64_t length;

  Span endClipped(int64_t sourceSize, int64_t targetSize) const {
    return {from, to, std::min({length, sourceSize - from, targetSize - to})};
  }

  Span clipped(int64_t sourceSize, int64_t targetSize) const {
    const int64_t skipped = std::max({int64_t{0}, -from, -to});
    return Span{from + skipped, to + skipped, length - skipped}.endClipped(sourceSize, targetSize);
  }
};

struct Move {
  Span x;
  Span y;
};

/// Calls `moveRow(fromX, fromY, targetBytes, length)` for each row of the move that lies inside
/// both planes, in an order that is safe when they are the same plane.
template <typename MoveRow>
void forEachRow(ConstPlane source, Plane target, Move move, const MoveRow& moveRow) {
  const Span x = move.x.clipped(source.width, target.width);
  const Span y = move.y.clipped(source.height, target.height);
  if (x.length < 1) return;
  for (int64_t i = 0; i < y.length; ++i) {
    const int64_t row = y.to > y.from ? y.length - 1 - i : i;
    moveRow(x.from, y.from + row, &target.at(x.to, y.to + row), x.length);
  }
}

void moveBlock(ConstPlane source, Plane target, Move move) {
  forEachRow(source, target, move, [&](int64_t x, int64_t y, uint8_t* to, int64_t length) {
    if (to != &source.at(x, y)) std::memmove(to, &source.at(x, y), length);
  });
}

/// Moves the bytes whose mask is set. A mask byte stands for `step` bytes in each direction.
void moveMaskedBlock(ConstPlane source, Plane target, Move move, ConstPlane mask, int step) {
  forEachRow(source, target, move, [&](int64_t x, int64_t y, uint8_t* to, int64_t length) {
    for (int64_t i = 0; i < length; ++i) {
      if (mask.at((x + i) & -step, y * step) == kMaskSet) to[i] = source.at(x + i, y);
    }
  });
}

// An area may reach into the padding of a row, so these planes are as wide as their pitch.
Plane lumaOf(const _tag_utils_IMAGEINFO& frame) {
  return {frame.plane[0], frame.pitch[0], frame.height};
}

Plane chromaOf(const _tag_utils_IMAGEINFO& frame) {
  return {frame.plane[1], frame.pitch[0], frame.height / 2};
}

Move lumaPaste(const _tag_utils_IMAGEINFO& source, const _tag_utils_IMAGEINFO& target,
               SUtilsRect area, SCoordinate position) {
  return {Span{area.x / 2 * 2, position.x, area.width}.endClipped(source.pitch[0], target.pitch[0]),
          Span{area.y / 2 * 2, position.y, area.height}.endClipped(source.height, target.height)};
}

Span shiftBy(int64_t distance, int size) {
  return {std::max<int64_t>(-distance, 0), std::max<int64_t>(distance, 0),
          size - std::abs(distance)};
}

}  // namespace

int ImgCopyArea(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, int x, int y) {
  return ImgCoverArea(source, target, {x, y, target.pitch[0], target.height}, {0, 0});
}

int ImgCoverArea(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target, SUtilsRect area,
                 SCoordinate position) {
  const auto [x, y] = lumaPaste(source, target, area, position);
  moveBlock(lumaOf(source), lumaOf(target), {x, y});
  moveBlock(chromaOf(source), chromaOf(target), {x, {y.from / 2, y.to / 2, y.length / 2}});
  return 0;
}

int ImgCoverAreaWithMask(const _tag_utils_IMAGEINFO& source, _tag_utils_IMAGEINFO& target,
                         SUtilsRect area, SCoordinate position, const unsigned char* mask) {
  const auto [x, y] = lumaPaste(source, target, area, position);
  const ConstPlane maskPlane{mask, source.pitch[0], source.height};
  const Move touchedPairs{{x.from, x.to, (x.length + 1) / 2 * 2},
                          {y.from / 2, y.to / 2, (y.length + 1) / 2}};
  moveMaskedBlock(lumaOf(source), lumaOf(target), {x, y}, maskPlane, 1);
  moveMaskedBlock(chromaOf(source), chromaOf(target), touchedPairs, maskPlane, 2);
  return 0;
}

void ShiftImg(const unsigned char* source, unsigned char* target, int width, int height, int dx,
              int dy) {
  moveBlock({source, width, height}, {target, width, height},
            {shiftBy(dx, width), shiftBy(dy, height)});
}

void ShiftImgNV21(const unsigned char* sourceY, const unsigned char* sourceVU,
                  unsigned char* targetY, unsigned char* targetVU, int width, int height, int dx,
                  int dy) {
  ShiftImg(sourceY, targetY, width, height, dx, dy);

  // A chroma row travels with its even luma row, and lands wherever that row lands.
  const Span x = shiftBy(dx, width);
  const Span y = shiftBy(dy, height);
  const int64_t oddStart = y.from % 2;
  const Move chroma{
      {x.from & ~1, x.to & ~1, x.length & ~1},
      {(y.from + oddStart) / 2, (y.to + oddStart) / 2, (y.length - oddStart + 1) / 2}};
  moveBlock({sourceVU, width, height / 2}, {targetVU, width, height / 2}, chroma);
}

void ShiftImgNV21(unsigned char* y, unsigned char* vu, int width, int height, int dx, int dy) {
  ShiftImgNV21(y, vu, y, vu, width, height, dx, dy);
}

}  // namespace zev_utils
