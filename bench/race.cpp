#include "bench/race.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <opencv2/core.hpp>
#include <thread>
#include <vector>

namespace zev::bench {
namespace {

std::FILE* table = nullptr;

// Our side meets OpenCV as a host leaves it; a peer runs on one thread unless its race says
// otherwise.
constexpr int kHostDefault = -1;

double millisecondsOf(const Race& race, const std::function<void()>& side, int openCvThreads) {
  race.prepare();
  cv::setNumThreads(openCvThreads);
  const auto start = std::chrono::steady_clock::now();
  side();
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// Keeps standard output for the table, and discards what the library logs and prints.
bool openTable() {
  table = fdopen(dup(STDOUT_FILENO), "w");
  return table && std::freopen("/dev/null", "w", stdout) && std::freopen("/dev/null", "w", stderr);
}

}  // namespace

void run(benchmark::State& state, const Race& race) {
  std::vector<double> ours, peer;
  for ([[maybe_unused]] const auto round : state) {
    ours.push_back(millisecondsOf(race, race.ours, kHostDefault));
    peer.push_back(millisecondsOf(race, race.peer, race.peerOnOpenCvPool ? race.peerThreads : 0));
  }
  const double ratio = median(ours) / median(peer);
  char goal[32] = "";
  if (race.goal > 0) {
    std::snprintf(goal, sizeof goal, "%g%s", race.goal, ratio > race.goal ? " missed" : "");
  }
  const std::string threads = std::to_string(race.threads) + "/" + std::to_string(race.peerThreads);
  std::fprintf(table, "| %-40s | %7s | %7.2f | %-30s | %7.2f | %6.3f | %-4s | %s |\n",
               race.job.c_str(), threads.c_str(), median(ours), race.peerName.c_str(), median(peer),
               ratio, goal, race.note.c_str());
  std::fflush(table);
}

void inBands(int count, int rows, const std::function<void(int top, int rows)>& band) {
  std::vector<std::thread> threads;
  const int share = rows / count;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back(band, i * share, i + 1 < count ? share : rows - i * share);
  }
  for (std::thread& thread : threads) thread.join();
}

const scene::Frame& cleanPhotograph() {
  static const scene::Frame frame = scene::photograph(4000, 3000);
  return frame;
}

const scene::Frame& photograph() {
  static const scene::Frame frame = scene::noisy(cleanPhotograph(), 3, 1);
  return frame;
}

}  // namespace zev::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv) || !zev::bench::openTable()) return 1;
  std::fprintf(zev::bench::table,
               "| %-40s | threads | ours ms | %-30s | peer ms | ratio  | goal | note |\n%s", "job",
               "peer", "|---|---:|---:|---|---:|---:|---|---|\n");
  return benchmark::RunSpecifiedBenchmarks() > 0 ? 0 : 1;
}
