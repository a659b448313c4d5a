#include <cstring>

#include "bench/race.h"
#include "zev/multi_fusion.h"

namespace zev::bench {
namespace {

void fuseBurst(benchmark::State& state) {
  const std::vector<scene::Frame> shots = scene::burst(cleanPhotograph(), 7, 6);
  std::vector<scene::Frame> frames = shots;
  scene::Frame fused = shots[0];
  _tag_utils_IMAGEINFO output = fused.describe(), inputs[7], *pointers[7];
  for (int i = 0; i < 7; ++i) pointers[i] = &(inputs[i] = frames[i].describe());

  // The peer also undoes the shifts that fusion makes in place.
  const auto copyBurst = [&] {
    for (int i = 0; i < 7; ++i) std::memcpy(frames[i].luma(), shots[i].luma(), fused.bytes.size());
  };
  run(state, {.job = "doMultiFusionProcess, 7 frames",
              .peerName = "one copy of the burst",
              .goal = 5,
              .ours = [&] { doMultiFusionProcess(7, 4000, 3000, pointers, &output, -1); },
              .peer = copyBurst,
              .threads = 8});
}
ZEV_RACE(fuseBurst);

}  // namespace
}  // namespace zev::bench
