/*
 * Runs the whole edge engine on host frames and compares the bytes with the plain model. An engine
 * is sized by Init, then process sharpens and denoises the frame in place, each stage switched on
 * by its level. Other tests call the steps and thread jobs directly, which depend on the frame
 * that process took in. The rest covers refusals, injected faults, missing threads and several
 * engines at once, where a frame must hold the result of whole stages or stay as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <thread>

#include "multifusion/tests/edge_model.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "zev/edge_enhance.h"

namespace zev::test {
namespace {

// The first and sixth values are the levels of sharpening and denoising, and a stage runs from
// level 1 up. The two sets differ in nothing else.
constexpr SEdgeEnhanceParam kBothStages = {1, 10, 35, 60, 45, 5, 80, 55, 30};
constexpr SEdgeEnhanceParam kNoStage = {0, 10, 35, 60, 45, 0, 80, 55, 30};

/// A copy of a plane as the host would hold it, in a buffer of the exact size.
struct HostFrame {
  explicit HostFrame(const cv::Mat1b& plane) : pixels(bytesOf(plane)) {
    // The width is one less than the pitch. A processed frame comes back with its width raised to
    // the pitch, while a refused one keeps the smaller value, so the tests can tell the two apart.
    zev_utils::setImginfo(image, plane.cols - 1, plane.cols, plane.rows, IMG_FMT_GRAY8,
                          pixels.data());
  }

  Bytes pixels;
  // Points into pixels, so a copied HostFrame would still describe the source's buffer.
  _tag_utils_IMAGEINFO image{};
};

void expectModelResult(CEdgeEnhance& engine, const cv::Mat1b& input,
                       const SEdgeEnhanceParam& param) {
  HostFrame frame(input);
  EXPECT_EQ(engine.process(&frame.image, &param), 0);
  EXPECT_TRUE(sameBytes(frame.pixels, model::processed(input, param)));
  EXPECT_EQ(frame.image.width, input.cols);
}

TEST(EdgeEngine, EqualsThePlainModel) {
  const std::pair<const char*, SEdgeEnhanceParam> cases[] = {
      {"both stages", kBothStages},
      {"neither", kNoStage},
      {"sharpening only", {7, 50, 25, -30, 113, -1, 0, 0, 0}},
      {"denoising only", {-1, 50, 50, 50, 50, 1, 100, 0, 30}},
      {"percentages that leave the range", {0, 0, 0, 0, 0, 300, -400, 900, 2000}},
      {"extremes", {INT_MAX, 0, INT_MIN, INT_MAX, 1, INT_MAX, INT_MIN, INT_MAX, 1}},
  };
  CEdgeEnhance engine;  // One for all, so that nothing may linger from an earlier size or frame.
  // The sizes go down and up again, so remains of a larger frame would show. At 8 by 8 the reduced
  // plane is a single pixel, and 1001 by 15 reduces to one row.
  for (const cv::Size size : {cv::Size{640, 480}, {8, 8}, {333, 251}, {9, 301}, {1001, 15}}) {
    ASSERT_EQ(engine.Init(size.width, size.height), 0);
    const cv::Mat1b input = speckledPhotograph(size);
    for (const auto& [name, param] : cases) {
      SCOPED_TRACE(testing::Message() << name << ' ' << size);
      expectModelResult(engine, input, param);
    }
  }
}

TEST(EdgeEngine, TreatsLonePixelsByTheirEdgeValue) {
  struct Case {
    const char* name;
    int background, pixel;
    SEdgeEnhanceParam param;
    int expected;
  };
  // The first case is 100 + 0.5 * -3 = 98.5, stored as 98. In the fourth, 0.3 as a float is
  // slightly above 0.3, so 100 + 0.69999999 * 10 stays just under 107 and gives 106. The last two
  // lie on either side of the noise limit: a difference must exceed 4 to count, and keeping 0
  // percent then puts the background in its place.
  const Case cases[] = {
      {"half a detail of -3 truncates", 103, 100, {1, 25, 0, 0, 0, 0, 0, 0, 0}, 98},
      {"254 is softened", 0, 254, {1, 0, -50, 0, 0, 0, 0, 0, 0}, 0},
      {"255 has no gain", 0, 255, {1, -50, -50, -50, -50, 0, 0, 0, 0}, 255},
      {"30 percent is a little over 0.3", 110, 100, {0, 0, 0, 0, 0, 1, 0, 0, 30}, 106},
      {"4 is no noise", 100, 104, {0, 0, 0, 0, 0, 1, 0, 0, 0}, 104},
      {"5 is noise", 100, 105, {0, 0, 0, 0, 0, 1, 0, 0, 0}, 100},
  };
  CEdgeEnhance engine;
  ASSERT_EQ(engine.Init(16, 16), 0);
  for (const Case& c : cases) {
    // Sixteen pixels reduce to two, interpolated around columns 3 to 4 and 11 to 12, and rows
    // likewise. The corner pixel therefore leaves the smoothed plane at the background value, and
    // its edge is the plain difference.
    HostFrame frame(cv::Mat1b(16, 16, c.background));
    frame.pixels[0] = c.pixel;  // The reduced plane takes no sample here.
    EXPECT_EQ(engine.process(&frame.image, &c.param), 0);
    EXPECT_EQ(frame.pixels[0], c.expected) << c.name;
  }
}

TEST(EdgeEngine, LogsEachStep) {
  HostFrame frame(speckledPhotograph({32, 16}));
  CEdgeEnhance engine;
  ASSERT_EQ(engine.Init(32, 16), 0);
  // Builds the line at run time because it contains addresses. The source is the host's own buffer
  // in both stages, since sharpening writes its result back there before denoising reads it.
  const auto smoothing = [&](const _tag_utils_IMAGEINFO& target, const char* rest) {
    char line[128];
    std::snprintf(line, sizeof line, "6 getSmoothFast 17 %p %p wxh=[32 16] %s",
                  static_cast<void*>(frame.pixels.data()), static_cast<void*>(target.plane[0]),
                  rest);
    return std::string(line);
  };
  const LogCapture log;
  engine.process(&frame.image, &kBothStages);
  // Without parameters the call stops early, which accounts for the last two lines expected below.
  engine.process(&frame.image, nullptr);
  EXPECT_EQ(
      log.lines(),
      (Lines{"6 process 255", "6 process 268 w,h[32 16],EElevel=  1 denoiselevel=  5",
             "6 getEdge 880", smoothing(engine.edgeImg, "iKernalSize =51 fSigma =0.000000"),
             "3 [getEdge:895]elapse time:#, total time=#\n", "6 getEdge 898",
             "3 [EdgeClassify:713]elapse time:#, total time=#\n",
             "3 [EnhanceByFrequency:1177]elapse time:#, total time=#\n", "6 process 294",
             smoothing(engine.smoothImg, "iKernalSize =3 fSigma =1.000000"),
             "3 [denoise:1117] getSmoothFast elapse time:#, total time=#\n",
             "3 [denoise:1126] getedge elapse time:#, total time=#\n",
             "3 [denoise:1142] getnoise elapse time:#, total time=#\n",
             "3 [denoise:1156] fusion elapse time:#, total time=#\n",
             "3 [process:304]elapse time:#, total time=#\n", "6 process 255", "6 process 263"}));
}

void expectRefusal(CEdgeEnhance& engine, cv::Size size) {
  const cv::Mat1b input = speckledPhotograph(size);
  HostFrame frame(input);
  // A refusal must leave the pixels and the width alone and keep no pointer to the frame. The
  // steps called directly afterwards must then refuse as well, as they have no frame to work on.
  EXPECT_EQ(engine.process(&frame.image, &kBothStages), 1) << size;
  EXPECT_EQ(frame.pixels, bytesOf(input));
  EXPECT_EQ(frame.image.width, size.width - 1);
  EXPECT_EQ(engine.pSrcImg, nullptr);
  EXPECT_EQ(engine.getEdge(&frame.image, &engine.edgeImg, nullptr, 51), 1);
  EXPECT_EQ(engine.EnhanceByFrequency(nullptr, nullptr, nullptr, nullptr), 1);
  // Switches denoising on by hand, so that the refusal below cannot be put down to a level of 0.
  engine.stParam = kBothStages;
  EXPECT_EQ(engine.denoise(&frame.image), 1);
  EXPECT_EQ(engine.getEdgeThread(1, 0), 1);
  EXPECT_EQ(engine.EnhanceByFrequencyThread(1, 0), 1);
  EXPECT_EQ(engine.denoiseByNoiseMaskThread(1, 0, &frame.image), 1);
}

TEST(EdgeEngine, RefusesFramesThatDoNotFit) {
  CEdgeEnhance engine;
  // This engine has had no Init yet.
  expectRefusal(engine, {16, 16});

  ASSERT_EQ(engine.Init(16, 16), 0);
  expectRefusal(engine, {20, 16});
  expectRefusal(engine, {16, 12});
  // The record matches the engine's size in everything but the missing plane, so that alone causes
  // the refusal.
  _tag_utils_IMAGEINFO withoutPlane = engine.edgeImg;
  withoutPlane.plane[0] = nullptr;
  EXPECT_EQ(engine.process(&withoutPlane, &kBothStages), 1);
  EXPECT_EQ(engine.process(nullptr, &kBothStages), 1);

  // The second area is 2 to the power of 32, which wraps to 0 in 32 bits. A failed Init keeps the
  // old width of 16, yet the engine then refuses even frames of that size until an Init succeeds.
  for (const cv::Size impossible : {cv::Size{-16, 16}, {65536, 65536}}) {
    EXPECT_EQ(engine.Init(impossible.width, impossible.height), 4);
    EXPECT_EQ(engine.iWidth, 16);
    EXPECT_EQ(engine.EdgeClassify(), 1);
    EXPECT_EQ(engine.EdgeClassifyThread(1, 0), 1);
    expectRefusal(engine, {16, 16});
  }
  // Init accepts these sizes, but 7 / 8 = 0 leaves nothing to smooth, so process refuses.
  for (const cv::Size tiny : {cv::Size{7, 16}, {16, 7}}) {
    ASSERT_EQ(engine.Init(tiny.width, tiny.height), 0);
    expectRefusal(engine, tiny);
  }
}

TEST(EdgeEngine, ClassifiesEdgeValuesWithoutAFrame) {
  CEdgeEnhance engine;
  // One row is too low for process, but classifying needs just the edge plane that Init provides.
  ASSERT_EQ(engine.Init(8, 1), 0);
  // Each class limit, 8, 30, 70 and 255, appears with the value just below it. The top value, 255,
  // gets a class of its own, 4.
  std::ranges::copy(Bytes{7, 8, 29, 30, 69, 70, 254, 255}, engine.edgeImg.plane[0]);
  ASSERT_EQ(engine.EdgeClassify(), 0);
  const uint8_t* classes = engine.classImg.plane[0];
  EXPECT_EQ(Bytes(classes, classes + 8), (Bytes{20, 21, 21, 22, 22, 23, 23, 4}));
}

TEST(EdgeEngine, AStageThatFailsLeavesTheFrameAlone) {
  const cv::Mat1b input = speckledPhotograph({96, 64});
  SEdgeEnhanceParam sharpenOnly = kBothStages;
  sharpenOnly.iDenoiseLevel = 0;
  // The frame after no stage, after sharpening and after both. A frame that matches none is
  // recorded as 3, which the expected outcomes do not contain, so a half-finished stage would fail
  // the test.
  const std::vector<Bytes> stages = {bytesOf(input), model::processed(input, sharpenOnly),
                                     model::processed(input, kBothStages)};

  std::set<std::pair<int, ptrdiff_t>> outcomes;  // The result, and how many stages were applied.
  forEachFault([&](const Fault&) {
    HostFrame frame(input);
    // A new engine for each run lets the faults strike in Init as well as in process.
    CEdgeEnhance engine;
    const int initResult = engine.Init(input.cols, input.rows);
    const int result = engine.process(&frame.image, &kBothStages);
    if (initResult != 0) {
      EXPECT_EQ(std::pair(initResult, result), std::pair(4, 1));
    }
    outcomes.emplace(result,
                     std::find(stages.begin(), stages.end(), frame.pixels) - stages.begin());
  });
  // Success goes with both stages. A failure, 1 or 4, leaves either the input or the fully
  // sharpened frame, depending on the stage that failed.
  EXPECT_EQ(outcomes, (decltype(outcomes){{0, 2}, {1, 0}, {1, 1}, {4, 0}, {4, 1}}));
}

TEST(EdgeEngine, WorksWithoutThreads) {
  // Threads fail from the first one on, so the work has to be done without them and still match
  // the model.
  const Fault noThreads(Resource::kThread, 0, Fault::kFromThenOn);
  CEdgeEnhance engine;
  ASSERT_EQ(engine.Init(96, 70), 0);
  expectModelResult(engine, speckledPhotograph({96, 70}), kBothStages);
  // Shows that the engine did ask for threads. Otherwise the test would prove nothing.
  EXPECT_TRUE(noThreads.struck());
}

TEST(EdgeEngine, AHostCanRunTheStepsAndJobsItself) {
  const cv::Mat1b input = speckledPhotograph({50, 40});
  HostFrame frame(input);
  CEdgeEnhance engine;
  ASSERT_EQ(engine.Init(50, 40), 0);
  // With both levels at 0, process takes the frame in and leaves its pixels as they are, which
  // gives the steps below something to work on.
  ASSERT_EQ(engine.process(&frame.image, &kNoStage), 0);
  engine.stParam.iGainClass20 = engine.stParam.iGainClass21 = engine.stParam.iGainClass22 =
      engine.stParam.iGainClass23 = -50;
  // A kernel of 32 means 32 / 8 = 4, made odd: the 5 taps of the expected plane below.
  ASSERT_EQ(engine.getEdge(&frame.image, &engine.edgeImg, nullptr, 32), 0);
  EXPECT_EQ(engine.parallel.pool->threadNum, 8);

  CZEVParallelParam secondOfThree{1, 3};
  for (const int task : {9, 11, 12, 14}) {
    SEdgeEnhanceJob job{task, &engine, nullptr};
    EXPECT_EQ(multithreadEngineEdgeEnhance(&secondOfThree, &job), nullptr);
  }
  // Jobs without an owner, a record or a worker do nothing.
  for (const int task : {10, 11, 12, 13}) {
    SEdgeEnhanceJob job{task, &engine, &frame.image}, ownerless{task, nullptr, &frame.image};
    EXPECT_EQ(multithreadEngineEdgeEnhance(&secondOfThree, &ownerless), nullptr);
    EXPECT_EQ(multithreadEngineEdgeEnhance(nullptr, &job), nullptr);
  }
  EXPECT_EQ(multithreadEngineEdgeEnhance(&secondOfThree, nullptr), nullptr);
  // The second of three workers gets rows 12 to 23 of 40. A third is 13 rows, but the share
  // expected is 12. All other rows must stay as they were, also after the jobs that do nothing.
  cv::Mat1b expected = input.clone();  // A gain of -50 takes all the detail away.
  model::smoothed(input, 5, 0).rowRange(12, 24).copyTo(expected.rowRange(12, 24));
  EXPECT_TRUE(sameBytes(frame.pixels, bytesOf(expected)));
}

TEST(EdgeEngine, SmoothsWithAKernelNoLargerThanThePlane) {
  const cv::Mat1b input = speckledPhotograph({50, 40});
  cv::Mat1b expected;
  cv::absdiff(input, model::smoothed(input, 7, 0), expected);  // A kernel of 50 gives 7 taps.
  HostFrame frame(input);
  CEdgeEnhance engine;
  ASSERT_EQ(engine.Init(50, 40), 0);
  ASSERT_EQ(engine.process(&frame.image, &kNoStage), 0);
  // Both kernels count as the longer side, 50, however large they are.
  for (const int kernel : {100000000, INT_MAX}) {
    ASSERT_EQ(engine.getEdge(&frame.image, &engine.edgeImg, nullptr, kernel), 0);
    EXPECT_TRUE(sameBytes(Bytes(engine.edgeImg.plane[0], engine.edgeImg.plane[0] + 50 * 40),
                          bytesOf(expected)))
        << kernel;
  }
}

TEST(EdgeEngine, SeveralRunAtOnce) {
  std::vector<std::thread> hosts;
  // The widths differ, so any buffer shared between engines would spoil the results. Each thread
  // has its own engine and uses it for five frames in a row.
  for (const int width : {120, 131, 142, 153}) {
    hosts.emplace_back([width] {
      const cv::Mat1b input = speckledPhotograph({width, 90});
      CEdgeEnhance engine;
      ASSERT_EQ(engine.Init(width, 90), 0);
      for (int frame = 0; frame < 5; ++frame) expectModelResult(engine, input, kBothStages);
    });
  }
  for (std::thread& host : hosts) host.join();
}

}  // namespace
}  // namespace zev::test
