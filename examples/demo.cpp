// The library's main job from end to end: a noisy burst in, one clean JPEG out.
//
//     demo FOLDER [FRAME.jpg...]

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "examples/jpeg_file.h"
#include "examples/scene.h"
#include "zev/clock.h"
#include "zev/edge_enhance.h"
#include "zev/multi_fusion.h"

namespace {

using scene::Frame;
using Path = std::filesystem::path;

void expect(bool condition, const std::string& otherwise) {
  if (!condition) throw std::runtime_error(otherwise);
}

std::vector<Frame> readBurst(const std::vector<std::string>& paths) {
  expect(paths.size() >= 2 && paths.size() <= CMultiFusion::kMaxFrames, "name 2 to 7 JPEG files");
  std::vector<Frame> burst;
  for (const std::string& path : paths) {
    const Frame& frame = burst.emplace_back(readJpeg(path));
    expect(frame.width % 8 == 0, path + ": its width is no multiple of 8");
    expect(frame.width == burst[0].width && frame.height == burst[0].height,
           path + ": its size differs from that of " + paths[0]);
  }
  return burst;
}

/// Averages the burst into `result`, shifting all frames but the key frame in place.
/// doMultiFusionProcess() does the same in one call, but does not tell how many frames it used.
int fuse(std::vector<Frame>& burst, int key, Frame& result) {
  CMultiFusion engine;
  expect(engine.Init(result.width, result.height, static_cast<int>(burst.size()), key) == 0,
         "out of memory");
  for (Frame& frame : burst) {
    const _tag_utils_IMAGEINFO input = frame.describe();
    engine.setInputImage(&input);
  }
  _tag_utils_IMAGEINFO output = result.describe();
  const int code = engine.process(&output);
  expect(code == 0, code == 2 ? "no frame lines up with the key frame" : "out of memory");
  return engine.iAlignNum;
}

/// Sharpens the real detail a little, and smooths the specks that fusion has left.
void enhance(Frame& frame) {
  const SEdgeEnhanceParam settings{.iEELevel = 1,
                                   .iGainClass20 = 0,
                                   .iGainClass23 = 5,
                                   .iGainClass22 = 5,
                                   .iGainClass21 = 4,
                                   .iDenoiseLevel = 1,
                                   .iKeepHigh = 100,
                                   .iKeepMid = 100,
                                   .iKeepLow = 50};
  CEdgeEnhance engine;
  _tag_utils_IMAGEINFO image = frame.describe();
  expect(engine.Init(frame.width, frame.height) == 0 && engine.process(&image, &settings) == 0,
         "the frames are too small to enhance, or memory ran out");
}

double lumaPsnr(const Frame& frame, const Frame& truth) {
  return scene::psnr({frame.luma(), frame.area()}, {truth.luma(), truth.area()});
}

void cleanUp(const std::vector<std::string>& paths, const Path& folder, std::FILE* summary) {
  const bool builtIn = paths.empty();
  const Frame truth = builtIn ? scene::photograph(1920, 1080) : Frame(0, 0);
  std::vector<Frame> burst = builtIn ? scene::burst(truth, 7, 6) : readBurst(paths);
  const int key = static_cast<int>(burst.size() / 2);
  Frame result(burst[key].width, burst[key].height);
  const auto timed = [&](const char* stage, const auto& work) {
    const long long start = GetMS();
    work();
    std::fprintf(summary, "%-12s %lld ms\n", stage, GetMS() - start);
  };

  int used = 0;
  timed("fusion", [&] { used = fuse(burst, key, result); });
  const Frame fused = result;
  timed("enhancement", [&] { enhance(result); });
  timed("encoding", [&] { writeJpeg(result, folder / "after.jpg"); });
  writeJpeg(burst[key], folder / "before.jpg");

  std::fprintf(summary, "frames used  %d of %zu, %dx%d\n", used, burst.size(), result.width,
               result.height);
  if (builtIn) {
    std::fprintf(summary, "fusion gain  %.1f dB\n",
                 lumaPsnr(fused, truth) - lumaPsnr(burst[key], truth));
  }
  std::fprintf(summary, "pictures     %s/before.jpg and after.jpg\n", folder.c_str());
  std::fprintf(summary, "library log  %s/library.log\n", folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The library is talkative on both standard streams. It gets a file, and we keep the originals.
  std::FILE* summary = fdopen(dup(STDOUT_FILENO), "w");
  const int errors = dup(STDERR_FILENO);
  try {
    expect(argc >= 2 && summary, "usage: demo FOLDER [FRAME.jpg...]");
    const Path folder = argv[1];
    std::filesystem::create_directories(folder);
    expect(std::freopen((folder / "library.log").c_str(), "w", stdout) &&
               dup2(fileno(stdout), STDERR_FILENO) >= 0,
           folder.string() + ": cannot be written to");
    cleanUp({argv + 2, argv + argc}, folder, summary);
    return 0;
  } catch (const std::exception& failure) {
    dprintf(errors, "demo: %s\n", failure.what());
    return 1;
  }
}
