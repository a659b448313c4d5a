// A burst of frames as a host would hand it to the fusion engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "examples/scene.h"
#include "testing/bytes.h"
#include "zev/multi_fusion.h"

namespace zev::test {

// The fill covers the whole byte buffer, so chroma gets the same value as luma.
inline scene::Frame flatFrame(int width, int height, uint8_t value) {
  scene::Frame frame(width, height);
  std::ranges::fill(frame.bytes, value);
  return frame;
}

// Sets luma and leaves chroma as it was. The area is not clipped, so it must lie inside the frame.
inline void paint(scene::Frame& frame, SUtilsRect area, uint8_t luma) {
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::fill_n(frame.luma() + y * frame.width + area.x, area.width, luma);
  }
}

/// A burst of noise in which each shot has patches of other noise: ghosts of every shape.
inline std::vector<scene::Frame> randomBurst(int width, int height, int count, unsigned seed) {
  scene::Frame still(width, height);
  still.bytes = randomBytes(still.bytes.size(), seed);
  std::vector<scene::Frame> shots(count, still);
  for (int k = 1; k < count; ++k) {
    const Bytes patches = randomBytes(still.bytes.size(), seed + k);
    for (size_t i = 0; i < patches.size(); ++i) {
      // Runs of 37 bytes take turns, and one in five is replaced. Every 11 rows the pattern moves
      // on by k runs, so two shots differ in different places.
      if ((i / 37 + i / width / 11 * k) % 5 == 0) shots[k].bytes[i] = patches[i];
    }
  }
  return shots;
}

// Owns the pixels and the two layers that lead to them: inputs describe the frames, and pointers
// hold the addresses of those descriptions.
struct Burst {
  // Needs at least one shot, since frame 0 gives the size. Pointers are taken in a second loop
  // because inputs may move its elements while it grows.
  explicit Burst(std::vector<scene::Frame> shots)
      : frames(std::move(shots)), width(frames[0].width), height(frames[0].height) {
    for (scene::Frame& frame : frames) inputs.push_back(frame.describe());
    for (_tag_utils_IMAGEINFO& input : inputs) pointers.push_back(&input);
  }
  // A copied pointer list would still lead into the source's inputs.
  Burst(const Burst&) = delete;

  int count() const { return static_cast<int>(frames.size()); }

  int fuse(int keyIndex = -1) {
    return doMultiFusionProcess(count(), width, height, pointers.data(), &output, keyIndex);
  }

  void loadInto(CMultiFusion& engine, int keyIndex = 0) {
    ASSERT_EQ(engine.Init(width, height, count(), keyIndex), 0);
    for (const _tag_utils_IMAGEINFO& input : inputs) engine.setInputImage(&input);
  }

  void alignIn(CMultiFusion& engine) {
    loadInto(engine);
    ASSERT_EQ(engine.imageAlignGlobalAverageLight(), 0);
    ASSERT_EQ(engine.iAlignNum, count());
  }

  // Compares with a newly built frame of the same size, which is how fused began.
  bool outputIsUntouched() const { return fused.bytes == scene::Frame(width, height).bytes; }

  std::vector<scene::Frame> frames;
  int width, height;
  std::vector<_tag_utils_IMAGEINFO> inputs;
  std::vector<_tag_utils_IMAGEINFO*> pointers;
  scene::Frame fused{width, height};
  // Declared after fused because it takes the addresses of that frame's planes.
  _tag_utils_IMAGEINFO output{0, 0, 0, {fused.luma(), fused.chroma()}, {}, 0, 0, 0, 0};
};

}  // namespace zev::test
