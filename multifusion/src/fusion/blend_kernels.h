// The per-pixel arithmetic of fusion. Each kernel works on one run of pixels of every kept frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zev/multi_fusion.h"

namespace zev {

/// The same place in each kept frame's plane, the key frame's first.
template <typename T>
struct Stack {
  std::array<T*, CMultiFusion::kMaxFrames> layers;
  int depth;

  T* operator[](int frame) const { return layers[frame]; }

  operator Stack<const T>() const requires(!std::is_const_v<T>) {
    Stack<const T> readable{{}, depth};
    std::copy_n(layers.begin(), depth, readable.layers.begin());
    return readable;
  }

  Stack operator+(size_t offset) const {
    Stack moved = *this;
    for (int k = 0; k < depth; ++k) moved.layers[k] += offset;
    return moved;
  }
};

inline constexpr int kLuma = 0;
inline constexpr int kChroma = 1;

/// A plane of each kept frame.
inline Stack<const uint8_t> keptPlanes(const CMultiFusion& engine, int plane) {
  Stack<const uint8_t> stack{{}, engine.iAlignNum};
  for (int k = 0; k < stack.depth; ++k) stack.layers[k] = engine.alignImg[k].plane[plane];
  return stack;
}

/// What the weights of a pixel add up to.
inline constexpr int kFullWeight = 256;

/// Shares the full weight out in proportion to the masks, where the key frame counts as 256 and
/// also takes what the truncation leaves. Its mask is not read.
void weighByMasks(Stack<const uint8_t> masks, Stack<uint16_t> weights, size_t count);

/// The rounded weighted average. The target may be one of the frames.
void blendByWeights(Stack<const uint8_t> frames, Stack<const uint16_t> weights, uint8_t* target,
                    size_t count);

/// The truncated mean. The target may be one of the frames.
void averageFrames(Stack<const uint8_t> frames, uint8_t* target, size_t count);

namespace plain {

inline void weighByMasks(Stack<const uint8_t> masks, Stack<uint16_t> weights, size_t count,
                         int keyMask = kFullWeight) {
  for (size_t i = 0; i < count; ++i) {
    int total = keyMask;
    for (int k = 1; k < masks.depth; ++k) total += masks[k][i];
    int rest = kFullWeight;
    for (int k = 1; k < masks.depth; ++k) {
      weights[k][i] = static_cast<uint16_t>(kFullWeight * masks[k][i] / total);
      rest -= weights[k][i];
    }
    weights[0][i] = static_cast<uint16_t>(rest);
  }
}

/// Each group of `groupSize` samples takes the weights of its first.
inline void blendByWeights(Stack<const uint8_t> frames, Stack<const uint16_t> weights,
                           uint8_t* target, size_t count, size_t groupSize = 1) {
  for (size_t i = 0; i < count; ++i) {
    int sum = kFullWeight / 2;
    for (int k = 0; k < frames.depth; ++k) sum += weights[k][i - i % groupSize] * frames[k][i];
    target[i] = static_cast<uint8_t>(std::min(sum / kFullWeight, 255));
  }
}

inline void averageFrames(Stack<const uint8_t> frames, uint8_t* target, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int sum = 0;
    for (int k = 0; k < frames.depth; ++k) sum += frames[k][i];
    target[i] = static_cast<uint8_t>(sum / frames.depth);
  }
}

}  // namespace plain
}  // namespace zev
