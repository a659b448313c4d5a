// Every benchmark is a race of the shared library against a peer, and gives one row of the table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "examples/scene.h"

namespace zev::bench {

struct Race {
  std::string job;
  std::string peerName;
  double goal = 0;  ///< The largest ratio of our time to the peer's that we accept; 0 for none.
  std::function<void()> ours = {};
  std::function<void()> peer = {};
  std::function<void()> prepare = [] {};  ///< Runs untimed before each side's turn.
  std::string note = {};
  int threads = 1;      ///< On our side.
  int peerThreads = 1;  ///< On the peer's side: the peer starts them itself, or OpenCV's pool does.
  bool peerOnOpenCvPool = false;  ///< OpenCV's pool has `peerThreads` threads for the peer's turns.
};

/// Runs `band(top, rows)` on `count` threads, each over an equal share of `rows` rows (the last
/// takes the rest), and waits for them: a single-threaded peer made as parallel as our side.
void inBands(int count, int rows, const std::function<void(int top, int rows)>& band);

/// Runs the two sides in turns, so that both meet the same machine, and reports their medians.
void run(benchmark::State& state, const Race& race);

/// Prints the race's row of the table with the given times, and a ratio such as a median of ratios.
void report(const Race& race, double ours, double peer, double ratio);

/// What one process measured.
using Figures = std::vector<double>;

/// Makes `measure` available to inFreshProcesses() under `name`. @return true.
bool registerFresh(const std::string& name, Figures (*measure)());

/// Runs the measure registered under `name` in each of `rounds` new processes of this program, so
/// that each meets the library as a host's first call does. An empty list when one fails.
std::vector<Figures> inFreshProcesses(const std::string& name, int rounds);

/// This process's resident bytes, and the most it has held since resetPeakResident().
double residentBytes();
double peakResidentBytes();
void resetPeakResident();

/// The threads of this process.
int threadsAlive();

double median(std::vector<double> values);

/// The 4000x3000 photograph, without noise and with noise of sigma 3.
const scene::Frame& cleanPhotograph();
const scene::Frame& photograph();

inline constexpr int kRounds = 21;

}  // namespace zev::bench

/// Registers a function that takes a benchmark::State and calls run().
#define ZEV_RACE(function) BENCHMARK(function)->Iterations(zev::bench::kRounds)
