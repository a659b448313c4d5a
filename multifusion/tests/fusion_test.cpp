/*
 * Runs whole bursts and single engine steps against a plain model of the blend made of stock
 * OpenCV calls, and checks refusals, logs, threads, memory and injected failures around them. The
 * model goes from grids sampled every 8 pixels to masks, from masks to weights that sum to 256,
 * and from weights to blended bytes. It aligns nothing, so a test runs the engine first and then
 * feeds the model the frames that the engine has shifted in place, key frame first. Tests that
 * need the unshifted pixels again keep their shots apart and build a fresh burst from them. One
 * test measures noise and ghosting instead of comparing bytes.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <filesystem>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "multifusion/src/fusion/engine.h"
#include "multifusion/tests/burst.h"
#include "testing/build_kind.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/guarded_bytes.h"
#include "testing/log_capture.h"
#include "testing/resident_memory.h"
#include "testing/simd.h"
#include "zev/edge_enhance.h"

namespace zev::test {
namespace {

using scene::Frame;

// The matrix is a header over the frame's own luma rows and copies nothing, so writing through it
// paints the frame, and it is valid only as long as the frame's buffer.
cv::Mat lumaOf(Frame& frame) { return {frame.height, frame.width, CV_8UC1, frame.luma()}; }

/// The whole ghost mask from stock OpenCV calls, for frames of up to 2048x2048.
cv::Mat modelMask(Frame& key, Frame& frame) {
  // One cell stands for 8x8 pixels, rounded up: 648x490 gives 81x62 cells. The rest of the 256x256
  // grid repeats the last sampled row and column, through the two min() calls below, so the
  // filters see a replicated edge where the content ends. The lowest sampled row is then 8 * 61 =
  // 488, still inside the frame.
  const cv::Rect content(0, 0, (key.width + 7) / 8, (key.height + 7) / 8);
  const auto gridOf = [&](Frame& source) {
    cv::Mat grid(256, 256, CV_8UC1);
    grid.forEach<uint8_t>([&](uint8_t& cell, const int* at) {
      cell = source.luma()[8 * std::min(at[0], content.height - 1) * source.width +
                           8 * std::min(at[1], content.width - 1)];
    });
    // The size is width, then height, so this blur runs along rows only; the one after the erosion
    // works both ways.
    cv::GaussianBlur(grid, grid, {13, 1}, 0, 0, cv::BORDER_REPLICATE);
    return grid;
  };
  cv::Mat difference, labels, stats, centres, mask;
  cv::absdiff(gridOf(key), gridOf(frame), difference);
  // From here on, 255 marks cells where the two frames agree and 0 marks a ghost. A difference of
  // 9 still agrees, one of 10 does not.
  cv::Mat grid = difference < 10;
  // The grid is inverted for labelling, so the components are patches of disagreement, joined
  // diagonally too. Label 0 is the background, and the loop ends before it. A patch of 25 cells is
  // filled in as agreement; one of 26 stays a ghost.
  for (int i = cv::connectedComponentsWithStats(~grid, labels, stats, centres, 8); --i > 0;) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) <= 25) grid.setTo(255, labels == i);
  }
  // Erosion takes the minimum, so a ghost grows by two cells on each side before the blur softens
  // its border. The small patches have to be gone by now, or they would grow as well.
  cv::erode(grid, grid, cv::Mat::ones(5, 5, CV_8UC1));
  cv::GaussianBlur(grid, grid, {13, 13}, 0, 0, cv::BORDER_REPLICATE);
  // Only the cells that stand for pixels are scaled up. With the repeated margin included, the
  // mask would no longer lie over the frame.
  cv::resize(grid(content).clone(), mask, {key.width, key.height});
  return mask;
}

/// The weights of frames that are aligned already, the first being the key frame, from their
/// masks: a plane of each frame's, one after the other.
std::vector<uint16_t> modelWeights(std::vector<Frame>& frames) {
  std::vector<cv::Mat> masks;
  for (Frame& frame : frames) masks.push_back(modelMask(frames[0], frame));
  const size_t area = frames[0].area();
  std::vector<uint16_t> weights(area * frames.size());
  // The key frame counts as 256 in the total and each other frame as its mask value. Divisions
  // round down and the key frame takes what is left, so a pixel's weights sum to exactly 256. With
  // one other frame and a mask of 255, the total is 511, the other frame gets 256 * 255 / 511 =
  // 127 and the key frame 129. Where the other masks are 0, the key frame gets all 256.
  for (size_t pixel = 0; pixel < area; ++pixel) {
    int total = 256, keyWeight = 256;
    for (size_t k = 1; k < frames.size(); ++k) total += masks[k].data[pixel];
    for (size_t k = 1; k < frames.size(); ++k) {
      weights[k * area + pixel] = 256 * masks[k].data[pixel] / total;
      keyWeight -= weights[k * area + pixel];
    }
    weights[pixel] = keyWeight;
  }
  return weights;
}

/// Fuses frames that are aligned already, the first being the key frame.
Bytes modelFusion(std::vector<Frame>& frames) {
  const std::vector<uint16_t> weights = modelWeights(frames);
  const size_t area = frames[0].area(), width = frames[0].width;
  Bytes fused(frames[0].bytes.size());
  for (size_t i = 0; i < fused.size(); ++i) {
    // Chroma has half the rows but as many bytes to a row, so chroma row r takes the weights of
    // luma row 2r at the same byte column. In a 96x48 frame, byte 4709 lies 101 bytes past the
    // luma area of 4608, in chroma row 1, column 5: pixel 1 * 2 * 96 + 5 = 197. The column can
    // come from i itself because the area is a multiple of the width.
    const size_t pixel = i < area ? i : (i - area) / width * 2 * width + i % width;
    // Starting at 128 makes the shift by 8 round to nearest. As the weights sum to 256, the result
    // fits a byte: 256 * 255 + 128 = 65408, which gives 255.
    int sum = 128;
    for (size_t k = 0; k < frames.size(); ++k) {
      sum += weights[k * area + pixel] * frames[k].bytes[i];
    }
    fused[i] = sum >> 8;
  }
  return fused;
}

/// A shaken, noisy burst in which a bright object crosses the scene.
std::vector<Frame> burstWithObject(const Frame& still, int count) {
  std::vector<Frame> frames = scene::burst(still, count, 6);
  // The object is painted after the shake and moves by a tenth of the width from frame to frame,
  // so aligning the background cannot line it up. At 648 pixels the step is 64 and the object 72
  // wide, so neighbouring places overlap by 8 columns.
  for (int i = 0; i < count; ++i) {
    paint(frames[i], {still.width / 10 * i, still.height / 2, still.width / 9, still.height / 8},
          250);
  }
  return frames;
}

TEST(Fusion, EqualsAPlainModelOnEveryCpu) {
  const std::vector<Frame> shots = burstWithObject(scene::photograph(648, 490), 5);
  forEachSimdTarget([&] {
    Burst burst(shots);
    ASSERT_EQ(burst.fuse(), 0);
    // With five frames and no key given, frame 2 is the key. It must keep its pixels, while the
    // others are shifted in place to fit it.
    EXPECT_TRUE(sameBytes(burst.frames[2].bytes, shots[2].bytes));
    EXPECT_EQ(std::tuple(burst.output.format, burst.output.width, burst.output.height,
                         burst.output.pitch[1]),
              std::tuple(1u, 648, 490, 648));

    // The model wants the key frame first. Where the old frame 0 ends up does not matter, because
    // the order of the other frames changes neither the total of the masks nor the weighted sum.
    std::swap(burst.frames[0], burst.frames[2]);
    const Bytes expected = modelFusion(burst.frames);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected));
    // The model calls OpenCV too. Its checksum from x86-64 shows when OpenCV differs on a CPU.
    uint32_t checksum = 0;
    for (const uint8_t byte : expected) checksum = checksum * 31 + byte;
    EXPECT_EQ(checksum, 9618867u);

    // These run with key 0, so the frames are in the model's order without a swap. Seven frames is
    // the longest burst that is served; a count of 8 is refused in a later test.
    for (const auto& [width, height, count] : {std::tuple{648, 50, 5}, {1040, 96, 7}}) {
      Burst noise(randomBurst(width, height, count, count));
      ASSERT_EQ(noise.fuse(0), 0);
      EXPECT_TRUE(sameBytes(noise.fused.bytes, modelFusion(noise.frames))) << width;
    }
  });
}

TEST(Fusion, AKeptEngineHoldsTheMasksAndWeightsOfItsRun) {
  Burst burst(burstWithObject(scene::photograph(648, 490), 4));
  // An engine that the caller owns fills its mask and weight planes, while a request leaves them
  // untouched. Slots of alignImg, pGhost and pWeight count from the key frame, and frameIndex
  // leads from a slot back to the place in the burst: with key 1, slot 0 is frame 1.
  CMultiFusion engine;
  burst.loadInto(engine, 1);
  ASSERT_EQ(engine.process(&burst.output), 0);
  ASSERT_EQ(engine.iAlignNum, 4);

  // The frames as the engine keeps them, shifted in place, the key frame first.
  std::vector<Frame> kept;
  for (int k = 0; k < 4; ++k) {
    // The engine works on the caller's own buffers: the slot holds the same pointer, which is why
    // the shifted pixels can be read from the burst afterwards.
    EXPECT_EQ(engine.alignImg[k].plane[0], burst.frames[engine.frameIndex[k]].luma()) << k;
    kept.push_back(burst.frames[engine.frameIndex[k]]);
  }
  const size_t area = kept[0].area();
  // The key frame agrees with itself everywhere, so its mask is 255 throughout.
  EXPECT_TRUE(sameBytes({engine.pGhost[0], area}, Bytes(area, 255)));
  for (int k = 1; k < 4; ++k) {
    const cv::Mat mask = modelMask(kept[0], kept[k]);
    EXPECT_TRUE(sameBytes({engine.pGhost[k], area}, {mask.data, area})) << k;
  }
  const std::vector<uint16_t> weights = modelWeights(kept);
  for (int k = 0; k < 4; ++k) {
    EXPECT_TRUE(
        std::equal(weights.begin() + k * area, weights.begin() + (k + 1) * area, engine.pWeight[k]))
        << k;
  }
  EXPECT_TRUE(sameBytes(burst.fused.bytes, modelFusion(kept)));
}

TEST(Fusion, CleansStillAreasAndLeavesNoGhost) {
  for (const cv::Size size : {cv::Size{1920, 1080}, {1080, 1920}, {4000, 3000}}) {
    SCOPED_TRACE(size);
    Frame truth = scene::photograph(size.width, size.height);
    Burst burst(scene::burst(truth, 7, 6));
    // Only the key frame sees the object here; the others see it further left.
    const cv::Rect object(size.width * 6 / 10, size.height * 7 / 10, size.width / 4,
                          size.height / 5);
    // The object is painted into truth only after the burst was made from it; otherwise all frames
    // would show it in the same place and there would be no ghost to leave.
    lumaOf(truth)(object) = 240;
    Frame withObject = scene::noisy(truth, 6, 9);
    lumaOf(withObject)(object).copyTo(lumaOf(burst.frames[3])(object));
    // Frame 3 is missing here because it is the key of seven. The object spans 0.6 to 0.85 of the
    // width in the key frame and 0.1 to 0.35 in the others, so the two places do not overlap.
    for (const int i : {0, 1, 2, 4, 5, 6}) {
      lumaOf(withObject)(object).copyTo(
          lumaOf(burst.frames[i])(object - cv::Point(size.width / 2, 0)));
    }
    ASSERT_EQ(burst.fuse(), 0);

    // Both errors are measured against truth, so a ratio of 1 means no better and no worse than
    // the key frame alone.
    const auto errorRatio = [&](cv::Rect area) {
      return cv::norm(lumaOf(burst.fused)(area), lumaOf(truth)(area)) /
             cv::norm(lumaOf(burst.frames[3])(area), lumaOf(truth)(area));
    };
    // This area ends above the object, which starts at 0.7 of the height. Averaging seven frames
    // of independent noise equally divides the error by the root of 7, which is 8.45 dB, so the
    // limit of 8 leaves little room for weights that are far from equal.
    const double gain = -20 * std::log10(errorRatio({8, 8, size.width - 16, size.height / 2}));
    // The 40 pixels trimmed off each side keep the fading border of the mask out of the measure.
    // What remains has to come almost entirely from the key frame.
    const double ghost =
        errorRatio({object.tl() + cv::Point(40, 40), object.br() - cv::Point(40, 40)});
    std::printf("gain %.2f dB, error on the object %.3f times the key frame's\n", gain, ghost);
    EXPECT_GE(gain, 8.0);
    EXPECT_LE(ghost, 1.25);
    if (kSlowBuild) break;
  }
}

TEST(Fusion, LogsEachStep) {
  const Frame still = scene::photograph(320, 240);
  const std::vector<Frame> shots{still, scene::shaken(still, 4, -2)};
  // The logged shift undoes the shake, hence -4 2 for a shake by 4, -2. The lines stand in the
  // order in which the steps finish, so moving a step or its timer changes this list.
  Lines steps{"6 index 1 shitf -4 2 is match=1 align=1\n",
              "6 [imageAlignGlobalAverageLight:1577]elapse time:#\n",
              "6 [detectGhost:866]elapse time:#\n",
              "6 [doGetGhost:1638]elapse time:#\n",
              "6 [doGhostPostprocess:1696]elapse time:#\n",
              "6 [doGetGhostWeight:1808]elapse time:#\n",
              "6 [fusionByWeight:2003]elapse time:#\n",
              "6 mfnr result  success use img = 2"};
  {
    Burst kept(shots);
    CMultiFusion engine;
    kept.loadInto(engine);
    const LogCapture log;
    ASSERT_EQ(engine.process(&kept.output), 0);
    EXPECT_EQ(log.lines(), steps);
  }
  // The first run shifted frame 1 within its own burst, so the second needs a fresh copy of the
  // shots to log the same shift. A request logs what the kept engine does, and then one line more.
  Burst burst(shots);
  const LogCapture log;
  ASSERT_EQ(burst.fuse(0), 0);
  steps.push_back("6 [doMultiFusionProcess:2183]elapse time:#\n");
  EXPECT_EQ(log.lines(), steps);
}

TEST(Fusion, FailsWhenNoFrameAligns) {
  const Frame still = scene::photograph(640, 480), far = scene::shaken(still, 0, 20);
  Burst burst({still, far});
  const LogCapture log;
  // The codes tell causes apart: 1 is a refusal, 2 means that no frame matched the key frame, and
  // 3 comes from process() when no frame has been set. A shake by 20 rows is too far to match, and
  // the rejected frame must keep its pixels.
  EXPECT_EQ(burst.fuse(0), 2);
  EXPECT_TRUE(burst.outputIsUntouched());
  EXPECT_TRUE(sameBytes(burst.frames[1].bytes, far.bytes));
  EXPECT_EQ(log.lines(), (Lines{"6 index 1 shitf 0 -20 is match=0 align=0\n",
                                "6 [imageAlignGlobalAverageLight:1577]elapse time:#\n",
                                "6 mfnr result failed error code = 2",
                                "6 [doMultiFusionProcess:2183]elapse time:#\n"}));
}

TEST(Fusion, RefusesWhatItCannotServeAndTouchesNothing) {
  // Only the descriptors change; the buffers stay those of 160x120, so a larger size that was let
  // through would run past them. Pitches are cleared so that a stale one does not contradict the
  // new size.
  const auto resize = [](Burst& burst, int width, int height) {
    burst.width = width;
    burst.height = height;
    for (auto& input : burst.inputs) {
      input = {IMG_FMT_NV21, width, height, {input.plane[0], input.plane[1]}, {}, 0, 0, 0, 0};
    }
  };
  // Each case spoils a fresh burst that would otherwise pass. Two of the sizes would fool a check
  // of the area alone: -160 * -120 is the valid 19200, and 65536 * 65536 is 2^32, which wraps to 0
  // in 32 bits. The width 156 is a multiple of 4 but not of 8.
  const std::pair<const char*, std::function<void(Burst&)>> cases[] = {
      {"null descriptor", [](Burst& b) { b.pointers[2] = nullptr; }},
      {"null chroma", [](Burst& b) { b.inputs[2].plane[1] = nullptr; }},
      {"other height", [](Burst& b) { b.inputs[2].height -= 2; }},
      {"padded rows", [](Burst& b) { b.inputs[2].pitch[0] += 8; }},
      {"null output plane", [](Burst& b) { b.output.plane[0] = nullptr; }},
      {"smaller output", [](Burst& b) { b.output.width = 64; }},
      {"shorter output rows", [](Burst& b) { b.output.pitch[0] = 152; }},
      {"shorter output chroma rows", [](Burst& b) { b.output.pitch[1] = 80; }},
      {"I420 output without plane 2",
       [](Burst& b) {
         for (auto& input : b.inputs) input.format = IMG_FMT_I420;
       }},
      {"width no multiple of 8", [&](Burst& b) { resize(b, 156, 120); }},
      {"odd height", [&](Burst& b) { resize(b, 160, 119); }},
      {"negative size", [&](Burst& b) { resize(b, -160, -120); }},
      {"area beyond an int", [&](Burst& b) { resize(b, 65536, 65536); }}};
  const std::vector<Frame> shots = scene::burst(scene::photograph(160, 120), 3, 2);
  for (const auto& [name, spoil] : cases) {
    Burst burst(shots);
    spoil(burst);
    EXPECT_EQ(burst.fuse(), 1) << name;
    EXPECT_TRUE(sameBytes(burst.fused.bytes, Frame(160, 120).bytes)) << name;
    // Frame 0 is not the key here, since 3 / 2 = 1, so an alignment that ran before the refusal
    // could have shifted it.
    EXPECT_TRUE(sameBytes(burst.frames[0].bytes, shots[0].bytes)) << name;
  }

  Burst burst(shots);
  EXPECT_EQ(doMultiFusionProcess(3, 160, 120, nullptr, &burst.output, 0), 1);
  EXPECT_EQ(doMultiFusionProcess(3, 160, 120, burst.pointers.data(), nullptr, 0), 1);
  const LogCapture log;
  // There are three pointers, so a count of 8 has to be refused before the array is read that far.
  // The empty log shows that these refusals come before the first line is written.
  for (const int count : {-1, 0, 8}) {
    EXPECT_EQ(doMultiFusionProcess(count, 160, 120, burst.pointers.data(), &burst.output, 0), 1);
  }
  EXPECT_EQ(log.lines(), Lines{});
}

TEST(Fusion, WritesAnyOutputThatHoldsTheFrame) {
  const std::vector<Frame> shots = burstWithObject(scene::photograph(160, 120), 3);
  Burst expected(shots);
  ASSERT_EQ(expected.fuse(), 0);
  const std::pair<const char*, std::function<void(_tag_utils_IMAGEINFO&)>> cases[] = {
      {"padded rows", [](_tag_utils_IMAGEINFO& o) { o.pitch[0] = o.pitch[1] = 168; }},
      {"stated size",
       [](_tag_utils_IMAGEINFO& o) {
         o = {1, 160, 120, {o.plane[0], o.plane[1]}, {160, 160}, 0, 0, 0, 0};
       }},
      {"larger size", [](_tag_utils_IMAGEINFO& o) { o.width = 176, o.height = 122; }}};
  // The described output only has to be large enough. The frame is written with tight rows in each
  // case, and the descriptor is rewritten to say so: 176x122 comes back as 160x120, and a pitch of
  // 168 as that of the key frame.
  for (const auto& [name, describe] : cases) {
    Burst burst(shots);
    describe(burst.output);
    ASSERT_EQ(burst.fuse(), 0) << name;
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.fused.bytes)) << name;
    EXPECT_EQ(std::tuple(burst.output.width, burst.output.height, burst.output.pitch[0]),
              std::tuple(160, 120, burst.inputs[1].pitch[0]))
        << name;
  }
}

/// How a test lays out a 4:2:0 frame: plane 1 of a `chromaShare`th of the area, and a third plane
/// of that size or none.
struct Layout {
  uint32_t format;
  // At 128x128, a share of 2 gives the 8192 bytes of interleaved chroma, and 4 gives the 4096
  // bytes of one I420 plane.
  int chromaShare;
  // 0 where the descriptor states no chroma pitch.
  int chromaPitch;
  bool thirdPlane;
};

/// A frame each of whose planes ends where an inaccessible page begins.
struct GuardedFrame {
  GuardedFrame(const Frame& frame, Layout laidOut)
      : layout(laidOut), width(frame.width), height(frame.height) {
    const size_t chroma = frame.area() / layout.chromaShare;
    planes.reserve(3);
    planes.emplace_back(frame.area());
    std::copy_n(frame.luma(), frame.area(), planes.back().data());
    // The chroma is cut up in storage order and not separated into U and V, which is enough to
    // recognise the bytes again. A single plane of a quarter of the area takes only the first half
    // of them.
    for (int plane = 1; plane <= (layout.thirdPlane ? 2 : 1); ++plane) {
      planes.emplace_back(chroma);
      std::copy_n(frame.chroma() + (plane - 1) * chroma, chroma, planes.back().data());
    }
  }

  _tag_utils_IMAGEINFO describe() const {
    _tag_utils_IMAGEINFO image{
        layout.format, width, height, {}, {width, layout.chromaPitch}, 0, 0, 0, 0};
    // The descriptor starts out with null planes, so a layout without a third plane keeps a null
    // pointer and a pitch of 0 there.
    for (size_t i = 0; i < planes.size(); ++i) image.plane[i] = planes[i].data();
    if (layout.thirdPlane) image.pitch[2] = layout.chromaPitch;
    return image;
  }

  Bytes bytes() const {
    Bytes all;
    for (const GuardedBytes& plane : planes) {
      all.insert(all.end(), plane.data(), plane.data() + plane.size());
    }
    return all;
  }

  Layout layout;
  int width, height;
  std::vector<GuardedBytes> planes;
};

TEST(Fusion, RefusesI420AndStaysInsideEachPlane) {
  constexpr int kSide = 128, kKey = 1;
  // Shaken, so that an alignment which took a frame would shift it.
  const std::vector<Frame> shots = scene::burst(scene::photograph(kSide, kSide), 3, 2);
  Burst expected(shots);
  ASSERT_EQ(expected.fuse(kKey), 0);
  const Layout nv21{IMG_FMT_NV21, 2, kSide, false}, i420{IMG_FMT_I420, 4, 0, true},
      described{IMG_FMT_I420, 4, kSide / 2, true}, twoPlanes{IMG_FMT_I420, 4, 0, false},
      cleared{IMG_FMT_I420, 2, 0, false};
  // The last case states the same format as the refused I420 output, but has no third plane, and
  // its plane 1 has room for NV21 chroma. Such an output is taken as not filled in yet, and gets
  // the key frame's format.
  const struct {
    const char* name;
    Layout key, others, output;
    int result;
  } cases[] = {{"I420", i420, i420, i420, 1},
               {"I420 as setImginfo() lays it out", described, described, described, 1},
               {"I420 into a two-plane output", i420, i420, nv21, 1},
               {"an I420 frame among NV21 ones", nv21, i420, nv21, 1},
               {"an I420 key frame without a third plane", twoPlanes, nv21, i420, 1},
               {"an I420 output", nv21, nv21, i420, 1},
               {"NV21", nv21, nv21, nv21, 0},
               {"a cleared output, which receives the key frame's format", nv21, nv21, cleared, 0}};
  // The same frames go in by three ways: the one-call request, process() on a kept engine, and
  // alignment followed by the plain mean, called by hand.
  enum Road { kRequest, kKeptEngine, kPlainMean };
  for (const auto& [name, key, others, layout, result] : cases) {
    for (const Road road : {kRequest, kKeptEngine, kPlainMean}) {
      const bool kept = road != kRequest;
      SCOPED_TRACE(testing::Message() << name << (kept ? ", kept engine" : "")
                                      << (road == kPlainMean ? ", plain mean" : ""));
      std::vector<GuardedFrame> frames;
      for (int i = 0; i < 3; ++i) frames.emplace_back(shots[i], i == kKey ? key : others);
      GuardedFrame fused(Frame(kSide, kSide), layout);
      std::vector<_tag_utils_IMAGEINFO> inputs;
      for (const GuardedFrame& frame : frames) inputs.push_back(frame.describe());
      _tag_utils_IMAGEINFO output = fused.describe();
      const Bytes before = fused.bytes();

      CMultiFusion engine;
      if (kept) {
        ASSERT_EQ(engine.Init(kSide, kSide, 3, kKey), 0);
        for (const _tag_utils_IMAGEINFO& input : inputs) engine.setInputImage(&input);
      }
      std::vector<_tag_utils_IMAGEINFO*> pointers;
      for (_tag_utils_IMAGEINFO& input : inputs) pointers.push_back(&input);
      if (road == kPlainMean) {
        // Frames that it may take are shifted, whatever becomes of the output.
        const bool takesFrames = key.format != IMG_FMT_I420 && others.format != IMG_FMT_I420;
        EXPECT_EQ(engine.imageAlignGlobalAverageLight(), takesFrames ? 0 : 1);
        EXPECT_EQ(engine.FusionSimple(&output), result);
        if (takesFrames) continue;
      } else {
        EXPECT_EQ(kept ? engine.process(&output)
                       : doMultiFusionProcess(3, kSide, kSide, pointers.data(), &output, kKey),
                  result);
      }
      if (result == 0) {
        // The plain mean leaves a border of 32 pixels, which is all there is at this size.
        const Bytes& fusedBytes = road == kPlainMean ? shots[kKey].bytes : expected.fused.bytes;
        EXPECT_TRUE(sameBytes(fused.bytes(), fusedBytes));
        EXPECT_EQ(output.format, IMG_FMT_NV21);
        continue;
      }
      EXPECT_TRUE(sameBytes(fused.bytes(), before));
      for (int i = 0; i < 3; ++i) {
        // The shot is laid out again for comparison, because a layout may hold its chroma in other
        // planes than the shot, or less of it.
        EXPECT_TRUE(sameBytes(frames[i].bytes(), GuardedFrame(shots[i], frames[i].layout).bytes()));
      }
    }
  }
}

TEST(Fusion, TakesItsFramesInOrderAndCanStartOver) {
  Burst burst(std::vector(4, scene::photograph(96, 48)));
  CMultiFusion engine;
  // A burst of 9 is refused and leaves the engine unready, so the frame offered next is not taken
  // and process() answers 3, as if none had been set.
  EXPECT_EQ(engine.Init(96, 48, 9, 0), 1);
  engine.setInputImage(&burst.inputs[0]);
  EXPECT_EQ(engine.process(&burst.output), 3);

  for (int round = 0; round < 2; ++round) {
    // Key -1 is out of range and becomes the middle, 4 / 2 = 2, which is why slot 0 holds frame 2
    // below. Init() also drops the frames of the round before: process() answers 3 again, and then
    // 1 while the burst is incomplete.
    ASSERT_EQ(engine.Init(96, 48, 4, -1), 0);
    for (int set = 0; set < 4; ++set) {
      EXPECT_EQ(engine.process(&burst.output), set == 0 ? 3 : 1);
      engine.setInputImage(&burst.inputs[set]);
    }
    // A fifth frame is one too many and has to be ignored: the slots checked next must still lead
    // to the four inputs.
    engine.setInputImage(&burst.output);
    int slot = 0;
    for (const int input : {2, 0, 1, 3}) {
      EXPECT_EQ(engine.inputImg[slot++].plane[0], burst.frames[input].luma());
    }
    EXPECT_EQ(engine.process(&burst.output), 0);
    // Equal frames blend into themselves whatever their weights, as (256 * b + 128) >> 8 is b.
    EXPECT_TRUE(sameBytes(burst.fused.bytes, burst.frames[0].bytes));
  }
}

TEST(Fusion, StartsOverWithTheSameBurstShapeOrAnother) {
  const std::vector<Frame> wide = burstWithObject(scene::photograph(320, 240), 3),
                           narrow = burstWithObject(scene::photograph(160, 120), 3),
                           longer = burstWithObject(scene::photograph(160, 120), 4);
  CMultiFusion engine;
  for (const auto* shots : {&wide, &wide, &narrow, &longer, &longer, &wide}) {
    Burst expected(*shots), burst(*shots);
    ASSERT_EQ(expected.fuse(1), 0);
    // Shape and mask pointer are read before Init(), which may change both. The list of bursts
    // repeats a shape, shrinks the frame, adds a frame, and returns to the first shape.
    const bool sameShape = engine.iWidth == burst.width && engine.iHeight == burst.height &&
                           engine.iFrameNum == burst.count();
    const unsigned char* masks = engine.pGhost[0];
    {
      // A burst of the last one's shape keeps its planes, and needs no memory.
      const Fault noMemory(Resource::kMemory, 0, Fault::kFromThenOn);
      // A new shape needs memory and has to fail with 1 here. The braces end the fault before
      // loadInto(), which must then succeed on the engine that has just failed.
      EXPECT_EQ(engine.Init(burst.width, burst.height, burst.count(), 1), sameShape ? 0 : 1);
    }
    burst.loadInto(engine, 1);
    if (sameShape) {
      EXPECT_EQ(engine.pGhost[0], masks);
    }
    ASSERT_EQ(engine.process(&burst.output), 0);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.fused.bytes));
  }
}

TEST(Fusion, StepsRefuseToRunOutOfOrder) {
  Burst burst({flatFrame(96, 96, 1)});
  CMultiFusion engine;
  EXPECT_EQ(engine.doGetGhostWeight(0), 1);
  // The engine is set up for two frames but is given none, so it has sizes to work with and each
  // step must notice for itself that its input is missing.
  ASSERT_EQ(engine.Init(96, 96, 2, 0), 0);
  EXPECT_EQ(engine.imageAlignGlobalAverageLight(), 1);
  EXPECT_EQ(engine.AlignGlobalThread(0, 1), 1);
  EXPECT_EQ(engine.imageAlignBlock(), 4);
  EXPECT_EQ(engine.doGetGhost(), 1);
  EXPECT_EQ(engine.doGhostPostprocess(0), 1);
  EXPECT_EQ(engine.fusionByWeight(&burst.output, 0), 1);
  EXPECT_EQ(engine.FusionSimple(&burst.output), 1);
  // This step answers 0 and not an error; the untouched output at the end shows that it blended
  // nothing.
  EXPECT_EQ(engine.fusionByWeightCL(1, 0, &burst.output, 0), 0);
  CZEVParallelParam worker{0, 1};
  SMultiFusionJob unknown{18, &engine, &burst.output};
  EXPECT_EQ(multithreadEngineMulti(&worker, &unknown), nullptr);
  // The loop relies on consecutive task numbers. Each task is tried without an engine, without a
  // worker and, after the loop, without a job, and must return instead of reading through the null
  // pointer.
  for (int task = SMultiFusionJob::kAlignFrames; task <= SMultiFusionJob::kBlend; ++task) {
    SMultiFusionJob job{task, &engine, &burst.output}, ownerless{task, nullptr, &burst.output};
    EXPECT_EQ(multithreadEngineMulti(&worker, &ownerless), nullptr);
    EXPECT_EQ(multithreadEngineMulti(nullptr, &job), nullptr);
  }
  EXPECT_EQ(multithreadEngineMulti(&worker, nullptr), nullptr);
  EXPECT_TRUE(burst.outputIsUntouched());
}

// The kept count is a public field: one that a host made larger than the burst names no frame.
TEST(Fusion, StepsRefuseAKeptCountBeyondTheBurst) {
  Burst burst(randomBurst(64, 64, 3, 3));
  CMultiFusion engine;
  burst.loadInto(engine, 0);
  ASSERT_EQ(engine.process(&burst.output), 0);
  const Bytes fused = burst.fused.bytes;
  // The burst has three frames, so 4 is the first count beyond it, while 8 is also beyond the
  // longest burst that is served.
  for (const int kept : {4, 8, 100}) {
    SCOPED_TRACE(kept);
    engine.iAlignNum = kept;
    EXPECT_EQ(engine.doGetGhost(), 1);
    EXPECT_EQ(engine.doGetGhostThread(1, 0), 1);
    EXPECT_EQ(engine.doGhostPostprocess(0), 1);
    EXPECT_EQ(engine.doGetGhostWeight(0), 1);
    EXPECT_EQ(engine.fusionByWeightThreadNeon(1, 0, &burst.output, 0), 1);
    EXPECT_EQ(engine.FusionSimple(&burst.output), 1);
    EXPECT_EQ(engine.imageAlignBlock(), 4);
    // A job past the kept list has nothing to do; AddressSanitizer sees it read nothing there.
    engine.getGrayRegionSumThread(0, kept - 1);
    EXPECT_TRUE(sameBytes(burst.fused.bytes, fused));
  }
}

TEST(Fusion, ServesTinyAndFlatFrames) {
  // At a height of 2050, the sampled rows are one more than the grid has.
  for (const auto& [width, height] : {std::pair{8, 2}, {24, 14}, {4000, 20}, {8, 2050}, {96, 42}}) {
    Burst burst({flatFrame(width, height, 100), flatFrame(width, height, 108)});
    EXPECT_EQ(burst.fuse(0), 0);
    // The frames agree everywhere, as 108 - 100 is below 10, so their weights are 129 and 127: 129
    // * 100 + 127 * 108 + 128 = 26744, and 26744 >> 8 = 104.
    EXPECT_TRUE(sameBytes(burst.fused.bytes, flatFrame(width, height, 104).bytes)) << width;
  }
}

// A kept engine's job count is the host's to set; the pool keeps its 8 workers whatever it is.
TEST(Fusion, GivesTheSameInPlaceOnAnyNumberOfJobsAndSideBySide) {
  const std::vector<Frame> shots = burstWithObject(scene::photograph(320, 240), 4);
  Burst expected(shots), inPlace(shots);
  // Two requests run at the same time, so state shared between them could spoil either result.
  // What the other thread fused may be read only after join().
  std::thread other([&] { EXPECT_EQ(expected.fuse(0), 0); });
  // The output is the key frame's own buffer, so the blend overwrites a frame that it also reads.
  // Both requests use key 0 to be comparable.
  inPlace.output = inPlace.inputs[0];
  EXPECT_EQ(inPlace.fuse(0), 0);
  other.join();
  EXPECT_TRUE(sameBytes(inPlace.frames[0].bytes, expected.fused.bytes));
  for (const int jobs : {-1, 0, 1, 2, 3, 7, 8, 12}) {
    SCOPED_TRACE(jobs);
    Burst kept(shots);
    CMultiFusion engine;
    engine.iJobNum = jobs;
    kept.loadInto(engine);
    EXPECT_EQ(engine.process(&kept.output), 0);
    EXPECT_TRUE(sameBytes(kept.fused.bytes, expected.fused.bytes));
  }
}

int threadCount() {
  // Linux lists each thread of the process as a directory there; the default-made iterator is the
  // end of the listing.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator()));
}

// Our calls into OpenCV come from jobs that run side by side already.
TEST(Fusion, StartsNoThreadThatOutlivesTheRequest) {
  if (kSlowBuild) GTEST_SKIP() << "OpenCV's own threads raise false alarms under the sanitizers";
  Burst burst(burstWithObject(scene::photograph(1920, 1080), 5));
  cv::Mat1b luma(1080, 1920, burst.frames[1].luma());
  cv::setNumThreads(-1);  // OpenCV as a host leaves it, not as the tests' main() does.
  // Counted before anything here has made OpenCV start its threads. Had they been running already,
  // the last check could not see the count rise, and the one before it would prove nothing.
  const int threads = threadCount();

  ASSERT_EQ(burst.fuse(), 0);
  {
    CEdgeEnhance edge;
    _tag_utils_IMAGEINFO image = burst.frames[1].describe();
    const SEdgeEnhanceParam both = {1, 10, 35, 60, 45, 5, 80, 55, 30};
    ASSERT_EQ(edge.Init(1920, 1080), 0);
    ASSERT_EQ(edge.process(&image, &both), 0);
  }
  EXPECT_EQ(threadCount(), threads);
  // That OpenCV would have started threads of its own in this process.
  cv::GaussianBlur(luma, luma, {3, 3}, 0);
  EXPECT_GT(threadCount(), threads);
  // The setting holds for the whole process, so threading is switched off again for the tests that
  // follow.
  cv::setNumThreads(0);
}

TEST(Fusion, AFailureGivesAnErrorOrTheRightFrame) {
  const std::vector<Frame> shots = burstWithObject(scene::photograph(320, 240), 3);
  Burst expected(shots);
  ASSERT_EQ(expected.fuse(), 0);
  forEachFault([&](const Fault& fault) {
    Burst burst(shots);
    // A fault may be absorbed, but then the frame has to be exact. Otherwise the one answer
    // allowed is 1 with the output left alone, and the fault must have struck, so an error without
    // a cause fails too.
    if (const int result = burst.fuse(); result == 0) {
      EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.fused.bytes));
    } else {
      EXPECT_TRUE(result == 1 && fault.struck() && burst.outputIsUntouched());
    }
  });

  // With no thread to be had, the work is left to the calling thread, and the request must succeed
  // instead of reporting an error.
  const Fault noThreads(Resource::kThread, 0, Fault::kFromThenOn);
  Burst burst(shots);
  EXPECT_EQ(burst.fuse(), 0);
  EXPECT_TRUE(sameBytes(burst.fused.bytes, expected.fused.bytes));
}

TEST(Fusion, ARequestTouchesNoIntegralImageMaskOrWeightPlane) {
  if (kSlowBuild) GTEST_SKIP() << "sanitizers and emulators touch memory of their own accord";
  const std::vector<Frame> shots = burstWithObject(scene::photograph(2048, 1024), 5);
  Burst burst(shots);
  CMultiFusion engine;
  burst.loadInto(engine);
  ASSERT_EQ(fusion::OnePass::process(engine, &burst.output), 0);
  ASSERT_EQ(engine.iAlignNum, 5);
  const auto isUntouched = [](const void* planes, size_t bytes) {
    // mincore() wants a page-aligned start and writes one byte per page, whose low bit is set when
    // the page is in memory. Five planes of 2048x1024 fill whole pages, so the division drops no
    // remainder.
    Bytes resident(bytes / sysconf(_SC_PAGESIZE));
    EXPECT_EQ(mincore(const_cast<void*>(planes), bytes, resident.data()), 0);
    return sameBytes(resident, Bytes(resident.size()));
  };
  // Each kind of plane is checked as one block from its first plane on. The first factor is the
  // bytes per pixel: 4 for the integral images, 2 for the weights, and 1, left out, for the masks.
  EXPECT_TRUE(isUntouched(engine.pIntegral[0], size_t{4} * 5 * engine.iImgSize));
  EXPECT_TRUE(isUntouched(engine.pGhost[0], size_t{5} * engine.iImgSize));
  EXPECT_TRUE(isUntouched(engine.pWeight[0], size_t{2} * 5 * engine.iImgSize));

  // The request takes that road: its peak stays below what the masks alone would add.
  Burst request(shots);
  if (!resetPeakResident()) GTEST_SKIP() << "no resetting the peak";
  // Read after the second burst was built, so that its frames do not count as added. Five masks at
  // 2048x1024 take 10,485,760 bytes, which is the limit below.
  const double resident = static_cast<double>(residentBytes());
  ASSERT_EQ(request.fuse(), 0);
  const double added = static_cast<double>(peakResidentBytes()) - resident;
  std::printf("a request added %.1f MB at its peak\n", added / (1 << 20));
  EXPECT_LT(added, 5.0 * engine.iImgSize);
}

TEST(Fusion, LeavesASubclassItsOwnMembers) {
  // A host's subclass begins its members right after iSmallH, in what is padding to us.
  struct HostEngine : CMultiFusion {
    uint32_t own = 0xA5C3E1F0;
  };
  HostEngine engine;
  const auto* base = reinterpret_cast<const char*>(static_cast<CMultiFusion*>(&engine));
  // The ABI may place a subclass's first member in the tail padding of its base. The checks below
  // mean something only if that happens here: a step that cleared or assigned sizeof(CMultiFusion)
  // bytes would then overwrite own.
  ASSERT_EQ(reinterpret_cast<const char*>(&engine.own) - base,
            reinterpret_cast<const char*>(&engine.iSmallH + 1) - base);

  Burst burst(burstWithObject(scene::photograph(320, 240), 3));
  burst.loadInto(engine);
  // The steps stand in the order in which they depend on each other. Each has to answer 0, because
  // a step that refused would not have done the writing that is being watched.
  const std::pair<const char*, std::function<int()>> steps[] = {
      {"align", [&] { return engine.imageAlignGlobalAverageLight(); }},
      {"align blocks", [&] { return engine.imageAlignBlock(); }},
      {"find ghosts", [&] { return engine.doGetGhost(); }},
      {"clean ghosts", [&] { return engine.doGhostPostprocess(0); }},
      {"weigh", [&] { return engine.doGetGhostWeight(0); }},
      {"blend", [&] { return engine.fusionByWeight(&burst.output, 0); }},
      {"average", [&] { return engine.FusionSimple(&burst.output); }},
      {"process", [&] { return engine.process(&burst.output); }},
      {"start over", [&] { return engine.Init(320, 240, 3, 0); }}};
  for (const auto& [name, step] : steps) {
    EXPECT_EQ(step(), 0) << name;
    EXPECT_EQ(engine.own, 0xA5C3E1F0) << name;
  }
}

TEST(Fusion, ChoosesTheKeyFrame) {
  const std::pair<int, std::vector<int>> cases[] = {
      {0, {0, 1, 2}}, {2, {2, 0, 1}}, {9, {1, 0, 2}}, {-3, {2, 0, 1, 3, 4}}};
  // A key outside the burst becomes count / 2: 9 of 3 gives 1, and -3 of 5 gives 2. The other
  // frames follow in rising order. The binding is a copy that can be changed, since the call
  // writes the corrected key back.
  for (auto [key, expected] : cases) {
    std::vector<int> order(expected.size());
    setKeyFrameAndFrameIndex(static_cast<int>(order.size()), key, order.data());
    EXPECT_EQ(order, expected);
    EXPECT_EQ(key, expected[0]);
  }
}

TEST(Fusion, CopiesFramesAndDescriptors) {
  Bytes y = randomBytes(8, 1), u{1, 2, 3, 4}, v{5, 6};
  for (const uint32_t format : {IMG_FMT_I420, IMG_FMT_NV12}) {
    // In a 4x2 frame, I420 has two bytes in each of planes 1 and 2, while NV12 has four in plane
    // 1. The target states format 9 and no size, so the amount to copy must come from the source.
    const _tag_utils_IMAGEINFO source{format, 4, 2, {&y[0], &u[0], &v[0]}, {4, 2, 2}, 1, 1, 1, 1};
    Bytes yCopy(8), uCopy(4), vCopy(2);
    _tag_utils_IMAGEINFO target{9, 0, 0, {&yCopy[0], &uCopy[0], &vCopy[0]}, {}, 7, 7, 7, 7};
    imgCopy(nullptr, &target);
    imgCopy(&source, &target);
    EXPECT_EQ(yCopy, y);
    EXPECT_EQ(uCopy, (format == IMG_FMT_I420 ? Bytes{1, 2, 0, 0} : u));
    EXPECT_EQ(vCopy, format == IMG_FMT_I420 ? v : Bytes(2));

    // This copies the description and not the pixels: plane 2 of the target now points into v,
    // while aux0 keeps its 7.
    typeConvertV2(source, target);
    EXPECT_EQ(std::tuple(target.format, target.plane[2], target.pitch[2], target.aux0),
              std::tuple(format, &v[0], 2, 7));
  }
}

}  // namespace
}  // namespace zev::test
