/*
 * Checks the steps around the edge engine that a caller can use alone: the class dump, the fast
 * smoothing, the edge and noise mask, and the classing of connected regions. Expected planes come
 * from the plain model or from OpenCV's connected components, and small tables pin the limits. The
 * dump test catches the file through a replaced fopen, which consults one shared pointer to the
 * living Redirection. Injected faults run through the same calls to show what a failure leaves in
 * the output buffers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <tuple>

#include "multifusion/tests/edge_model.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "zev/edge_enhance.h"

namespace zev::test {
namespace {

/// While it lives, sends the file that the library opens to a temporary directory.
struct Redirection {
  // The static pointer holds one object at a time, so two Redirections must not overlap. A second
  // would take over the first's files, and its end would switch redirection off for both.
  Redirection() { current = this; }
  ~Redirection() { current = nullptr; }

  static inline Redirection* current = nullptr;
  TempDir directory;
  std::string requestedPath;
};

extern "C" decltype(fopen) __real_fopen;
// Stands in for fopen when the program is linked with the linker's wrap option for that symbol.
// Without a living Redirection it passes the call on unchanged. Otherwise it notes the path asked
// for and opens "dump" in the temporary directory with the caller's mode.
extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
  if (!Redirection::current) return __real_fopen(path, mode);
  Redirection::current->requestedPath = path;
  return __real_fopen(Redirection::current->directory.path("dump").c_str(), mode);
}

TEST(DumpFrequency, WritesAColourForEachClass) {
  const Bytes map = {0, 1, 21, 22, 23, 41, 42, 43, 20, 40};
  Redirection file;
  // Two negative sides have a positive product, 10, and 65536 * 65536 wraps to 0 in 32 bits, so a
  // look at the product alone would miss both.
  dumpFrequency(map.data(), -5, -2);
  dumpFrequency(map.data(), 65536, 65536);
  dumpFrequency(nullptr, 5, 2);
  {
    const Fault noMemory(Resource::kMemory);
    dumpFrequency(map.data(), 5, 2);
  }
  // The path is still empty, so none of the four calls above got as far as opening a file, not
  // even the one that ran out of memory.
  EXPECT_EQ(file.requestedPath, "");

  dumpFrequency(map.data(), 5, 2);
  EXPECT_EQ(file.requestedPath, "/data/vendor/camera_dump/Frequency-5x2.raw");
  // Three bytes for each of the ten classes, in map order. Classes 0, 1, 20 and 40 give zeros, 21
  // and 42 share 0, 255, 0, and 22 and 43 share 0, 0, 255. Class 23 gives 255, 0, 0 and 41 gives
  // 255 three times.
  EXPECT_EQ(file.directory.read("dump"),
            (Bytes{0,   0,   0,   0, 0,   0, 0, 255, 0,   0, 0, 255, 255, 0, 0,
                   255, 255, 255, 0, 255, 0, 0, 0,   255, 0, 0, 0,   0,   0, 0}));
}

// The blur runs on a plane reduced eightfold, so the table follows an eighth of the kernel, made
// odd and at least 3. For example, 31 / 8 = 3 stays 3, 32 / 8 = 4 becomes 5, and 101 / 8 = 12
// becomes 13.
TEST(GetSmoothFast, DerivesItsTapsFromTheKernel) {
  const cv::Mat1b input = speckledPhotograph({101, 75});
  // A kernel above the longer side, 101, counts as 101.
  for (const auto& [kernel, taps] : {std::pair{-40, 3},
                                     {3, 3},
                                     {31, 3},
                                     {32, 5},
                                     {101, 13},
                                     {400, 13},
                                     {100000000, 13},
                                     {INT_MAX, 13}}) {
    Bytes smooth(input.total());
    EXPECT_EQ(getSmoothFast(input.data, smooth.data(), 101, 75, kernel, 2.5), 0);
    EXPECT_TRUE(sameBytes(smooth, bytesOf(model::smoothed(input, taps, 2.5)))) << kernel;
  }
  // A width of 7 leaves no column after the reduction by 8, so the call is refused with 4 and the
  // 9s must survive.
  Bytes smooth(7 * 75, 9);
  const LogCapture log;
  EXPECT_EQ(getSmoothFast(input.data, smooth.data(), 7, 75, 3, 0), 4);
  EXPECT_EQ(log.lines().back(), "6 getSmoothFast 29");
  EXPECT_EQ(smooth, Bytes(7 * 75, 9));
}

TEST(FastGetEdgeAndNoiseMask, EqualsThePlainModelOrWritesNothing) {
  cv::Mat1b input = speckledPhotograph({150, 101});
  _tag_utils_IMAGEINFO image = describe(input);
  image.width = 140;  // The pitch counts.
  const cv::Mat1b small = model::resized(input, {67, 45}), blurred = model::blurred(small, 3, 1);
  const Bytes expectedSmooth = bytesOf(model::resized(blurred, input.size()));
  const Bytes expectedMask =
      bytesOf(model::resized(model::noiseMask(small, blurred, 6), input.size()));
  const Bytes untouched(input.total(), 9);

  // One engine serves all the runs, so a failed run must not spoil the next.
  CEdgeEnhance engine;
  forEachFault([&](const Fault& fault) {
    Bytes mask = untouched, smooth = untouched;
    const int result =
        engine.fastGetEdgeAndNoiseMask(&image, 67, 45, mask.data(), smooth.data(), 6);
    // An error is expected exactly when the fault struck, and then neither output may have
    // changed.
    EXPECT_EQ(result != 0, fault.struck());
    EXPECT_TRUE(sameBytes(mask, result == 0 ? expectedMask : untouched));
    EXPECT_TRUE(sameBytes(smooth, result == 0 ? expectedSmooth : untouched));
  });

  // No size, no output, no input plane, or a reduced size beyond the pitch by the height.
  _tag_utils_IMAGEINFO withoutPlane = image;
  withoutPlane.plane[0] = nullptr;
  // The limits are the pitch of 150 and the height of 101, so 151 and 102 are each one too many.
  const std::tuple<const _tag_utils_IMAGEINFO*, int, int, bool> refused[] = {
      {&image, 0, 45, true},   {&image, 67, 45, false}, {&withoutPlane, 67, 45, true},
      {&image, 151, 45, true}, {&image, 67, 102, true}, {&image, 40000, 40000, true}};
  Bytes output = untouched;
  const LogCapture log;
  for (const auto& [described, width, height, hasMask] : refused) {
    // Both outputs share one buffer here, so a write to either would show in the final comparison.
    EXPECT_EQ(engine.fastGetEdgeAndNoiseMask(described, width, height,
                                             hasMask ? output.data() : nullptr, output.data(), 6),
              4)
        << width << "x" << height;
  }
  EXPECT_EQ(log.lines(), Lines(std::size(refused), "6 fastGetEdgeAndNoiseMask 999"));
  EXPECT_EQ(output, untouched);
}

/// Gives an engine these edge values.
void loadEdges(CEdgeEnhance& engine, const cv::Mat1b& edges) {
  // Init provides the edge plane, so it must come before the copy. The values go in without gaps
  // between rows.
  ASSERT_EQ(engine.Init(edges.cols, edges.rows), 0);
  std::copy(edges.begin(), edges.end(), engine.edgeImg.plane[0]);
}

Bytes classesOf(const CEdgeEnhance& engine) {
  return {engine.classImg.plane[0], engine.classImg.plane[0] + engine.iWidth * engine.iHeight};
}

TEST(EdgePostProcess, ClassesRegionsByMeanAndSize) {
  struct Case {
    int length, value, lastValue, expected;
  };
  // Length, value, last value and class. Regions of up to 100 pixels get 20 more than larger ones.
  // The last value shifts the mean: 100 pixels of 30 and one of 29 give 3029 / 101 = 29, hence 21
  // and not 22. A mean of 70 or more expects 21 again.
  const Case cases[] = {{1, 19, 19, 1},      {1, 20, 20, 41},     {1, 40, 40, 42},
                        {100, 100, 100, 41}, {101, 100, 100, 21}, {101, 30, 30, 22},
                        {101, 30, 29, 21},   {101, 70, 69, 22},   {101, 70, 70, 21}};
  // Every second row stays empty so that the regions cannot touch, not even diagonally. Pixels
  // outside a region expect class 1.
  cv::Mat1b edges(2 * std::size(cases), 120, uint8_t{0}), expected(edges.size(), 1);
  for (int y = 0; const Case& c : cases) {
    edges.row(y).colRange(0, c.length) = c.value;
    edges(y, c.length - 1) = c.lastValue;
    expected.row(y).colRange(0, c.length) = c.expected;
    y += 2;
  }
  CEdgeEnhance engine;
  EXPECT_EQ(engine.EdgePostProcess(), 1);
  loadEdges(engine, edges);
  // After a failure the class plane is expected to hold this threshold result, 0 or 255, and not
  // the classes of an earlier run.
  const cv::Mat1b binary = edges > 19;
  forEachFault([&](const Fault& fault) {
    const int result = engine.EdgePostProcess();
    EXPECT_EQ(result, fault.struck() ? 1 : 0);
    EXPECT_TRUE(sameBytes(classesOf(engine), bytesOf(fault.struck() ? binary : expected)));
  });
}

TEST(EdgePostProcess, AgreesWithOpenCvOnRandomPlanes) {
  // Around 41 percent, random pixels joined through all eight neighbours begin to form regions
  // that span the plane, so 42 gives large, ragged ones. The ends, 0 and 100, give no region and a
  // single one.
  for (const int percentStrong : {0, 30, 42, 100}) {
    cv::Mat1b edges(90, 201);
    const Bytes dice = randomBytes(edges.total(), 1), values = randomBytes(edges.total(), 2);
    for (size_t i = 0; i < edges.total(); ++i) {
      // Strong pixels get 20 to 40 and weak ones 0 to 19, on either side of the cut at 19. At 100
      // percent even a die of 255 passes, as 25500 < 25600.
      edges[0][i] = dice[i] * 100 < percentStrong * 256 ? 20 + values[i] % 21 : values[i] % 20;
    }
    cv::Mat1i labels, stats;
    cv::Mat centres;
    const int count = cv::connectedComponentsWithStats(edges > 19, labels, stats, centres, 8);
    std::vector<int> sums(count);
    for (size_t i = 0; i < edges.total(); ++i) sums[labels[0][i]] += edges[0][i];
    Bytes expected;
    for (const int label : labels) {
      const int size = stats(label, cv::CC_STAT_AREA), mean = sums[label] / size;
      // A region of 5 pixels with mean 27 gives 21 + 20 = 41, and one of 200 with mean 24 gives
      // 20. The 25 is the threshold set on the engine below. Labels are taken from pixels, so size
      // is at least 1.
      expected.push_back(label == 0 ? 1 : (mean < 25 ? 20 : 21 + (mean >= 30)) + 20 * (size < 101));
    }

    CEdgeEnhance engine;
    loadEdges(engine, edges);
    engine.aClassThresh[0] = 25;  // No region reaches below the usual 8.
    EXPECT_EQ(engine.EdgePostProcess(), 0);
    EXPECT_TRUE(sameBytes(classesOf(engine), expected)) << percentStrong;
  }
}

}  // namespace
}  // namespace zev::test
