/*
 * Runs the races, prints their table and provides the measurements they share. main() either
 * starts the benchmarks or, given the fresh option, runs one registered measure and prints its
 * figures for the parent process to read. In both cases openTable() must come first, since it
 * moves the real standard output to `table` and silences the usual streams. run() alternates the
 * two sides and passes medians to report(), which writes a row.
 */
#include "bench/race.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/core.hpp>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace zev::bench {
namespace {

std::FILE* table = nullptr;

// Our side meets OpenCV as a host leaves it; a peer runs on one thread unless its race says
// otherwise.
constexpr int kHostDefault = -1;

// Preparation and the change of thread count stay outside the clock. OpenCV takes a negative count
// as its default and 0 as no threading at all. ClobberMemory() makes the compiler treat the
// results as used, so the writes can't be dropped.
double millisecondsOf(const Race& race, const std::function<void()>& side, int openCvThreads) {
  race.prepare();
  cv::setNumThreads(openCvThreads);
  const auto start = std::chrono::steady_clock::now();
  side();
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

constexpr const char* kFreshOption = "--fresh=";

// Other source files register from their static initialisers, in an order the language leaves
// open. A static inside the function exists from the first call on, whoever makes it.
std::map<std::string, Figures (*)()>& freshMeasures() {
  static std::map<std::string, Figures (*)()> measures;
  return measures;
}

/// A figure of /proc/self/status, in bytes.
double statusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives these values in kB: "VmRSS: 12 kB" yields 12 * 1024 = 12288. std::stod()
    // skips the blanks and stops at the unit. A field that isn't found counts as 0.
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

/// Runs this program as `bench --fresh=NAME` and reads the figures that it prints.
bool runFresh(const std::string& name, Figures& figures) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, which the child's openTable() then
  // keeps for its figures.
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  const std::string program = std::filesystem::read_symlink("/proc/self/exe");
  std::string option = kFreshOption + name;
  char* arguments[] = {const_cast<char*>(program.c_str()), option.data(), nullptr};
  pid_t child = 0;
  const bool started =
      posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before the loop, or read() would never see the end of
  // the data. Reading comes before waitpid() because a child facing a full pipe couldn't exit.
  close(channel[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  close(channel[0]);
  int status = 0;
  if (!started || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return false;
  }
  std::istringstream stream(text);
  for (double figure; stream >> figure;) figures.push_back(figure);
  return !figures.empty();
}

/// Keeps standard output for the table, and discards what the library logs and prints.
bool openTable() {
  // The duplicate keeps the original output open while `stdout` itself is sent to /dev/null.
  table = fdopen(dup(STDOUT_FILENO), "w");
  return table && std::freopen("/dev/null", "w", stdout) && std::freopen("/dev/null", "w", stderr);
}

/// The body of a fresh process. @return Its exit status.
int printFreshFigures(const std::string& name) {
  const auto measure = freshMeasures().find(name);
  if (measure == freshMeasures().end() || !openTable()) return 1;
  // 17 significant digits are enough for the parent to read back exactly the same double.
  for (const double figure : measure->second()) std::fprintf(table, "%.17g\n", figure);
  // Closing flushes the figures. A failed write gives a non-zero status, so runFresh() rejects the
  // process.
  return std::fclose(table) == 0 ? 0 : 1;
}

}  // namespace

// Both sides run in each round, so a slow spell of the machine touches both. A peer gets OpenCV's
// threads only when its race asks for them.
void run(benchmark::State& state, const Race& race) {
  std::vector<double> ours, peer;
  for ([[maybe_unused]] const auto round : state) {
    ours.push_back(millisecondsOf(race, race.ours, kHostDefault));
    peer.push_back(millisecondsOf(race, race.peer, race.peerOnOpenCvPool ? race.peerThreads : 0));
  }
  report(race, median(ours), median(peer), median(ours) / median(peer));
}

void report(const Race& race, double ours, double peer, double ratio) {
  // The text stays empty without a goal. A ratio equal to the goal still meets it: with a goal of
  // 1.1, 1.1 passes and 1.2 prints "1.1 missed".
  char goal[32] = "";
  if (race.goal > 0) {
    std::snprintf(goal, sizeof goal, "%g%s", race.goal, ratio > race.goal ? " missed" : "");
  }
  const std::string threads = std::to_string(race.threads) + "/" + std::to_string(race.peerThreads);
  std::fprintf(table, "| %-40s | %7s | %7.2f | %-30s | %7.2f | %6.3f | %-4s | %s |\n",
               race.job.c_str(), threads.c_str(), ours, race.peerName.c_str(), peer, ratio, goal,
               race.note.c_str());
  std::fflush(table);
}

// Sorts its own copy, so the caller's order stays. Of 21 values it takes the eleventh, and of an
// even number the upper of the middle two. No values give 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The result lets a call initialise a namespace-level constant, which is how it runs before
// main().
bool registerFresh(const std::string& name, Figures (*measure)()) {
  freshMeasures()[name] = measure;
  return true;
}

std::vector<Figures> inFreshProcesses(const std::string& name, int rounds) {
  std::vector<Figures> all(rounds);
  for (Figures& figures : all) {
    if (!runFresh(name, figures)) return {};
  }
  return all;
}

double residentBytes() { return statusBytes("VmRSS"); }

double peakResidentBytes() { return statusBytes("VmHWM"); }

// Writing 5 sets the kernel's peak back to the present resident size. The temporary stream closes
// at the end of the statement, so the write is done on return.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

int threadsAlive() {
  // The kernel lists one directory here for each thread.
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

void inBands(int count, int rows, const std::function<void(int top, int rows)>& band) {
  std::vector<std::thread> threads;
  // Rounded down, with the remainder going to the last band: 3000 rows on 7 threads make six bands
  // of 428 and one of 432.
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

// Made once from the clean frame and then shared, so callers that work in place need their own
// copy.
const scene::Frame& photograph() {
  static const scene::Frame frame = scene::noisy(cleanPhotograph(), 3, 1);
  return frame;
}

}  // namespace zev::bench

int main(int argc, char** argv) {
  // A fresh process of inFreshProcesses() prints its figures in place of the table.
  if (argc == 2 && std::string_view(argv[1]).starts_with(zev::bench::kFreshOption)) {
    return zev::bench::printFreshFigures(argv[1] + std::strlen(zev::bench::kFreshOption));
  }
  // Initialize() takes out the flags it knows, so what remains is an error. That is reported
  // before openTable() silences standard error.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv) || !zev::bench::openTable()) return 1;
  std::fprintf(zev::bench::table,
               "| %-40s | threads | ours ms | %-30s | peer ms | ratio  | goal | note |\n%s", "job",
               "peer", "|---|---:|---:|---|---:|---:|---|---|\n");
  // Zero benchmarks run, as with a filter that matches nothing, counts as failure.
  return benchmark::RunSpecifiedBenchmarks() > 0 ? 0 : 1;
}
