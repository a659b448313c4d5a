// Blocks of 8x8 samples, and how they lie on the edge of a plane.
#pragma once

#include "zev/jpeg_core.h"

namespace zev::jpeg {

inline constexpr int kBlockSide = 8;
inline constexpr int kBlockSize = kBlockSide * kBlockSide;
inline constexpr int kLastCoefficient = kBlockSize - 1;

/// The ids that a stream has for each kind of table.
inline constexpr int kTableCount = 4;

/// For a count that is not negative and a positive divisor.
constexpr int divideRoundingUp(int count, int divisor) {
  return count / divisor + (count % divisor > 0 ? 1 : 0);
}

/// The cases of jpg_mcumode_tbl. A block that ends exactly on an edge counts as on it.
enum class BlockEdge { kInside, kRight, kBottom, kCorner, kOutside };

/// Classifies the block whose top left sample is (x, y).
inline BlockEdge classifyBlock(int x, int y, int planeWidth, int planeHeight) {
  const auto classOf = [](int start, int size) {
    return (start + kBlockSide >= size ? 1 : 0) + (start >= size ? 1 : 0);
  };
  return BlockEdge{jpg_mcumode_tbl[3 * classOf(y, planeHeight) + classOf(x, planeWidth)]};
}

}  // namespace zev::jpeg
