/*
 * Times the fusion of a seven-frame burst against one plain copy of that burst: through the single
 * call, on an engine that is kept, and as the first request of a new process. Burst holds the
 * frames for all three. The first two go through run(); for the third, firstRequest() runs in a
 * spawned process and returns four figures, which fuseFirstBurst() reads by position and reports
 * itself.
 */
#include <chrono>
#include <cstring>

#include "bench/race.h"
#include "zev/multi_fusion.h"

namespace zev::bench {
namespace {

constexpr int kFrames = 7, kWidth = 4000, kHeight = 3000;
// 84 million. At 1.2 bytes each plus 32 MB, the memory goal comes to about 128 MB.
constexpr double kPixelsAndFrames = double{kWidth} * kHeight * kFrames;
constexpr double kMegabyte = 1 << 20;
constexpr int kFreshRounds = 9;

/// A shaken burst as a host holds it, and the one copy of it that fusion races.
struct Burst {
  Burst() {
    // The pointers lead into this object's own `inputs`, so a Burst must stay where it was built:
    // a copy would still point into the old one.
    for (int i = 0; i < kFrames; ++i) pointers[i] = &(inputs[i] = frames[i].describe());
  }

  int fuse() { return doMultiFusionProcess(kFrames, kWidth, kHeight, pointers, &output, -1); }

  // The copy also undoes the shifts that fusion makes in place.
  void copy() {
    for (int i = 0; i < kFrames; ++i) {
      // The size is that of the whole frame, so the chroma that follows the luma is copied too.
      std::memcpy(frames[i].luma(), shots[i].luma(), fused.bytes.size());
    }
  }

  // The order of the members matters: `frames` and `fused` are copied from `shots`, and `output`
  // describes `fused`.
  const std::vector<scene::Frame> shots = scene::burst(cleanPhotograph(), kFrames, 6);
  std::vector<scene::Frame> frames = shots;
  scene::Frame fused = shots[0];
  _tag_utils_IMAGEINFO output = fused.describe(), inputs[kFrames], *pointers[kFrames];
};

template <typename Work>
double millisecondsOf(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// run() takes our side first and the peer second in each round, so every fusion starts from frames
// that the copy has restored.
void fuseBurst(benchmark::State& state) {
  Burst burst;
  run(state, {.job = "doMultiFusionProcess, 7 frames",
              .peerName = "one copy of the burst",
              .goal = 1.5,
              .ours = [&] { burst.fuse(); },
              .peer = [&] { burst.copy(); },
              .threads = 8});
}
ZEV_RACE(fuseBurst);

void fuseBurstsOnOneEngine(benchmark::State& state) {
  Burst burst;
  CMultiFusion engine;
  // Init() is repeated with the same size every round, so this times another request on an engine
  // that already exists.
  const auto fuse = [&] {
    engine.Init(kWidth, kHeight, kFrames, -1);
    for (const _tag_utils_IMAGEINFO& input : burst.inputs) engine.setInputImage(&input);
    engine.process(&burst.output);
  };
  run(state, {.job = "CMultiFusion kept, 7 frames",
              .peerName = "one copy of the burst",
              .goal = 1.5,
              .ours = fuse,
              .peer = [&] { burst.copy(); },
              .threads = 8});
}
ZEV_RACE(fuseBurstsOnOneEngine);

/// A process's first request: its time, a copy's, the resident bytes it added at its peak and the
/// threads that it left.
Figures firstRequest() {
  Burst burst;
  // The copy comes before the first memory reading, so the burst's own pages are already resident
  // and don't count as fusion's. The peak is reset last, or it could still show the building of
  // the burst.
  const double copy = millisecondsOf([&] { burst.copy(); });
  const double resident = residentBytes();
  const int threads = threadsAlive();
  resetPeakResident();
  const double fusion = millisecondsOf([&] { burst.fuse(); });
  return {fusion, copy, peakResidentBytes() - resident, double(threadsAlive() - threads)};
}
// Registration happens during static initialisation, before main() looks the name up.
[[maybe_unused]] const bool kFirstRequestRegistered = registerFresh("fusion", firstRequest);

void fuseFirstBurst(benchmark::State& state) {
  std::vector<double> fusions, copies, ratios, extraBytes, extraThreads;
  for ([[maybe_unused]] const auto round : state) {
    for (const Figures& figures : inFreshProcesses("fusion", kFreshRounds)) {
      fusions.push_back(figures[0]);
      copies.push_back(figures[1]);
      // Each ratio pairs two times from the same process. Its median can differ from the ratio of
      // the medians: fusions 10, 20, 60 over copies 10, 5, 20 give ratios 1, 4, 3 with median 3,
      // but medians 20 / 10 = 2.
      ratios.push_back(figures[0] / figures[1]);
      extraBytes.push_back(figures[2]);
      extraThreads.push_back(figures[3]);
    }
  }
  // One failed process empties the whole list, so no row is printed from a partial set.
  if (ratios.empty()) {
    state.SkipWithError("a fresh process failed");
    return;
  }
  // The goal for memory: 1.2 bytes per pixel and frame beyond 32 MB.
  const double allowed = 32 * kMegabyte + 1.2 * kPixelsAndFrames;
  char note[192];
  std::snprintf(note, sizeof note,
                "median of %zu processes, %.2f to %.2f; %.0f MB more resident (goal %.0f MB: 32 MB "
                "+ 1.2 B per pixel and frame%s); %+.0f threads after",
                ratios.size(), *std::ranges::min_element(ratios), *std::ranges::max_element(ratios),
                median(extraBytes) / kMegabyte, allowed / kMegabyte,
                median(extraBytes) > allowed ? ", missed" : "", median(extraThreads));
  report({.job = "doMultiFusionProcess, a process's first",
          .peerName = "one copy of the burst",
          .goal = 3,
          .note = note,
          .threads = 8},
         median(fusions), median(copies), median(ratios));
}
// One iteration already starts nine processes; ZEV_RACE would start 189.
BENCHMARK(fuseFirstBurst)->Iterations(1);

}  // namespace
}  // namespace zev::bench
