/*
 * Races our planar to semi-planar conversion against libyuv's on one frame, with both sides
 * writing to the same target.
 */
#include <libyuv.h>

#include "bench/race.h"
#include "zev/frame_layout.h"

namespace zev::bench {
namespace {

void convertI420ToNv21(benchmark::State& state) {
  const scene::Frame& source = photograph();
  const int width = source.width, height = source.height;
  // The chroma bytes are read as a U plane and then a V plane, each a quarter of the area: 3000000
  // bytes at 4000x3000.
  const uint8_t *u = source.chroma(), *v = u + source.area() / 4;
  scene::Frame target(width, height);
  run(state, {.job = "I420ToNV21",
              .peerName = "libyuv I420ToNV21",
              .goal = 1.1,
              .ours = [&] { zev_utils::I420ToNV21(width, height, source.luma(), target.luma()); },
              .peer =
                  [&] {
                    libyuv::I420ToNV21(source.luma(), width, u, width / 2, v, width / 2,
                                       target.luma(), width, target.chroma(), width, width, height);
                  }});
}
ZEV_RACE(convertI420ToNv21);

}  // namespace
}  // namespace zev::bench
