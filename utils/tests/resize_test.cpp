/*
 * Compares each resize path with a slow per-pixel model that reads the resizer's own map. The map
 * tests therefore come first and pin known records, since the model would follow a wrong map as
 * readily as the kernels do. Output planes start out filled with a marker byte, so that pixels
 * which must stay untouched are checked along with the written ones. The remaining tests cover
 * windows, division among workers, injected faults and letterboxing, where scale 0 stands for
 * failure.
 */
#include "zev/resize.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <thread>

#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/log_capture.h"
#include "testing/simd.h"
#include "zev/image.h"

namespace zev::test {
namespace {

constexpr uint8_t kUnwritten = 0xA5;

struct Sizes {
  int srcWidth, srcHeight, dstWidth, dstHeight;
};

/// Up and down, tiny, odd, flat, and wider than one strip of columns.
constexpr Sizes kSizes[] = {{2, 2, 1, 1},        {2, 2, 40, 6},     {64, 48, 64, 48},
                            {100, 70, 38, 26},   {7, 5, 33, 9},     {33, 9, 7, 5},
                            {3, 3, 8, 8},        {50, 20, 642, 30}, {900, 2, 4300, 4},
                            {32769, 4, 1300, 2}, {4, 900, 2, 700}};

// The two weights of a direction add up to 256, so blending both ways scales by 65536 and the
// shift takes that off, rounding down. Bytes 10 and 20 weighted 128 each, with row weights 256 and
// 0, give 983040 >> 16 = 15. All four neighbours are read, even at weight 0, so a record must
// point at least one short of the last column and row.
int blend(const Bytes& plane, int at, int right, int below, const Points& column,
          const Points& row) {
  const auto across = [&](int i) {
    return plane.at(i) * column.weightX + plane.at(i + right) * column.weightNextX;
  };
  return (across(at) * row.weightY + across(at + below) * row.weightNextY) >> 16;
}

// Neighbours lie 3 bytes to the right and one row of 3 * width bytes below. When reversed, channel
// c is read from 2 - c, which swaps the outer two and keeps the middle one.
Bytes expectedRgb(const ZEVResize& r, const Bytes& source, bool reversed) {
  Bytes target;
  for (int i = 0; i < r.m_iDstWidth * r.m_iDstHeight; ++i) {
    const Points &column = r.m_pColMap[i % r.m_iDstWidth], &row = r.m_pRowMap[i / r.m_iDstWidth];
    for (int c = 0; c < 3; ++c) {
      const int at = 3 * (row.y * r.m_iSrcWidth + column.x) + (reversed ? 2 - c : c);
      target.push_back(blend(source, at, 3, 3 * r.m_iSrcWidth, column, row));
    }
  }
  return target;
}

struct Nv21 {
  Bytes y, uv;

  static Nv21 noise(int width, int height) {
    // Chroma has half as many rows, rounded down, each as long as a luma row: 7 by 5 gives 2 rows
    // of 7 bytes.
    return {randomBytes(width * height, 1), randomBytes(height / 2 * width, 2)};
  }
  static Nv21 blank(int width, int height) {
    return {Bytes(width * height, kUnwritten), Bytes(height / 2 * width, kUnwritten)};
  }
  void expect(const Nv21& expected) const {
    EXPECT_TRUE(sameBytes(y, expected.y));
    EXPECT_TRUE(sameBytes(uv, expected.uv));
  }
};

/// A window, with an even corner, of the resized frame.
Nv21 expectedWindow(const ZEVResize& r, const Nv21& source, SUtilsRect window) {
  Nv21 target = Nv21::blank(window.width, window.height);
  const int pitch = r.m_iSrcWidth;
  for (int i = 0; i < window.width * window.height; ++i) {
    const int x = i % window.width, y = i / window.width;
    // Corners near INT_MAX would overflow int once x is added, so the sum is made in 64 bits.
    const int64_t mapX = int64_t{window.x} + x, mapY = int64_t{window.y} + y;
    // Pixels outside the resized frame keep the marker, which is how the model states that the
    // resizer must not write them.
    if (mapX < 0 || mapX >= r.m_iDstWidth || mapY < 0 || mapY >= r.m_iDstHeight) continue;
    // Both bytes of a chroma pair take the record of the even column, or the two would be sampled
    // at different places.
    const Points &column = r.m_pColMap[mapX], &pair = r.m_pColMap[mapX & ~1];
    const Points& row = r.m_pRowMap[mapY];
    target.y[i] = blend(source.y, row.y * pitch + column.x, 1, pitch, column, row);

    // One chroma row serves two luma rows, so only even rows write it. The last row of an odd
    // height has no partner and no chroma row in the target.
    if (y % 2 || y + 1 == window.height) continue;
    // Halving and doubling pair.x finds the start of its pair, and x % 2 picks the byte within it:
    // pair.x = 5 leads to byte 4 or 5. Row 6 of the luma leads to chroma row 3.
    const int at = row.y / 2 * pitch + pair.x / 2 * 2 + x % 2;
    // The last chroma row and the last pair have no neighbour to blend with, so they are copied.
    // With 8 source rows, row.y = 6 means chroma row 3 of 0 to 3 and is copied, while row.y = 5
    // means row 2 and is blended.
    const bool copied = row.y + 2 >= r.m_iSrcHeight / 2 * 2 || pair.x + 2 >= pitch / 2 * 2;
    target.uv[y / 2 * window.width + x] =
        copied ? source.uv.at(at) : blend(source.uv, at, 2, pitch, pair, row);
  }
  return target;
}

Nv21 expectedFrame(const ZEVResize& r, const Nv21& source) {
  // An odd last luma row is expected to stay unwritten: for height 9 the model covers rows 0 to 7,
  // and the marker fills row 8.
  Nv21 target = expectedWindow(r, source, {0, 0, r.m_iDstWidth, r.m_iDstHeight & ~1});
  target.y.resize(r.m_iDstWidth * r.m_iDstHeight, kUnwritten);
  return target;
}

int resize(ZEVResize& resizer, Nv21& from, Nv21& to) {
  return resizer.YUVResizeNV21(from.y.data(), from.uv.data(), to.y.data(), to.uv.data());
}

TEST(ResizeMap, HoldsTheKnownRecords) {
  // A position is before + index * (source - before - after) / target, its fraction scaled to 256.
  // For the last case that is 10 + 3 * 70 / 8 = 36.25, hence {36, 192, 64}. From source - 2 on,
  // the record stays there with full weight: index 1919 would fall at 639.67 but gives {638, 256,
  // 0}.
  const struct {
    int source, target, before, after, index;
    std::array<int, 3> record;
  } cases[] = {{4, 8, 0, 0, 1, {0, 128, 128}},         {4, 8, 0, 0, 2, {1, 256, 0}},
               {4, 8, 0, 0, 5, {2, 256, 0}},           {640, 1920, 0, 0, 1, {0, 171, 85}},
               {640, 1920, 0, 0, 2, {0, 86, 170}},     {640, 1920, 0, 0, 3, {1, 256, 0}},
               {640, 1920, 0, 0, 1914, {638, 256, 0}}, {640, 1920, 0, 0, 1919, {638, 256, 0}},
               {100, 1, 7, 3, 0, {7, 256, 0}},         {100, 8, 10, 20, 3, {36, 192, 64}}};
  for (const auto& c : cases) {
    ZEVResize across, down;
    across.initMappingWithPadding(c.source, 2, c.target, 1, c.before, c.after, 0, 0);
    down.initMappingWithPadding(2, c.source, 1, c.target, 0, 0, c.before, c.after);
    // Column records come first in the map and the rows follow, so with a target width of 1 the
    // rows start at record 1.
    const Points &column = across.m_pMapping[c.index], &row = down.m_pMapping[1 + c.index];
    EXPECT_EQ((std::array<int, 3>{column.x, column.weightX, column.weightNextX}), c.record);
    EXPECT_EQ((std::array<int, 3>{row.y, row.weightY, row.weightNextY}), c.record);
  }
}

TEST(ResizeMap, LeavesALoneArrayAlone) {
  Points record{9, 9, 9, 9, 9, 9};
  EXPECT_EQ(getMapping(4, 4, 1, 1, &record, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(getMapping(4, 4, 1, 1, nullptr, &record, 0, 0, 0, 0), 0);
  EXPECT_EQ(record.x + record.y, 18);
}

TEST(ResizeMap, IsMissingWhenItWouldLeadOutsideTheSource) {
  const struct {
    // A side of 1 has no neighbour to blend with, and 32770 is one more than the widest source
    // resized elsewhere in these tests. Padding may not be negative or use up the side. Two
    // paddings of INT_MAX would add up to -2 in wrapping int arithmetic and pass for a small
    // value.
    int side, before, after;
  } cases[] = {{1, 0, 0},  {32770, 0, 0}, {INT_MIN, 0, 0},      {8, -1, 0},
               {8, 0, -1}, {8, 0, 30},    {8, INT_MAX, INT_MAX}};
  for (const auto& c : cases) {
    // The resizer starts with a usable map, so a null pointer afterwards shows that a refused
    // request also drops the earlier one.
    ZEVResize resizer(8, 8, 4, 4);
    resizer.initMappingWithPadding(c.side, 8, 4, 4, c.before, c.after, 0, 0);
    EXPECT_EQ(resizer.m_pMapping, nullptr);
    resizer.initMappingWithPadding(8, c.side, 4, 4, 0, 0, c.before, c.after);
    EXPECT_EQ(resizer.m_pMapping, nullptr);

    // Called directly, it leaves both directions alone when either has no map.
    const Points unwritten{9, 9, 9, 9, 9, 9};
    std::array<Points, 4> rows, columns;
    rows.fill(unwritten);
    columns.fill(unwritten);
    EXPECT_EQ(getMapping(c.side, 8, 4, 4, rows.data(), columns.data(), c.before, c.after, 0, 0),
              -1);
    EXPECT_EQ(getMapping(8, c.side, 4, 4, rows.data(), columns.data(), 0, 0, c.before, c.after),
              -1);
    for (const Points& record : rows) EXPECT_EQ(record.y + record.weightY, 18);
    for (const Points& record : columns) EXPECT_EQ(record.x + record.weightX, 18);
  }
}

TEST(ResizeMap, IsKeptForTheSameValuesAndRetriedAfterAFailure) {
  ZEVResize resizer;
  // The failed build leaves no map but keeps the sizes it was given, until init() clears them.
  const Fault fault(Resource::kMemory);
  resizer.initMapping(8, 6, 4, 2);
  EXPECT_EQ(resizer.m_pMapping, nullptr);
  EXPECT_EQ(resizer.m_iDstWidth, 4);
  resizer.init();
  EXPECT_EQ(resizer.m_iDstWidth, 0);

  const LogCapture log;
  for (int i = 0; i < 2; ++i) resizer.initMappingWithPadding(9, 8, 7, 6, 1, 2, 3, 4);
  resizer.setMappingBuff(9, 8, 7, 6, 1, 2, 3, 4);
  // One request is the failed build and the other the first of the three calls after it; the two
  // repeats reuse the map. Both logged calls still write their line.
  EXPECT_EQ(fault.requests(), 2);
  EXPECT_EQ(log.lines(), Lines(2,
                               "6 initMappingWithPadding 168 iSrcWidth=9, iSrcHeight=8, "
                               "iDstWdith=7, iDstHeight=6, iPaddingLeft=1,iPaddingRight=2,"
                               "iPaddingTop=3, iPaddingBottom=4"));
}

TEST(ResizeMap, IsNotUsedWhenBuiltForOtherSizes) {
  Bytes source(3 * 8 * 8), target(3 * 4 * 4);
  // Each case differs from 8, 8, 4, 4 in a single number, so each of the four sizes has to be
  // compared by itself. Using a map built for a larger source would read past these buffers.
  for (const Sizes& s : {Sizes{80, 8, 4, 4}, {8, 80, 4, 4}, {8, 8, 2, 4}, {8, 8, 4, 2}}) {
    ZEVResize resizer(8, 8, 4, 4);
    resizer.setMappingBuff(s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight, 0, 0, 0, 0);
    EXPECT_EQ(resizer.RGBToRGBResize(source.data(), target.data()), -1);
    resizer.initMapping(8, 8, 4, 4);
    EXPECT_EQ(resizer.RGBToRGBResize(source.data(), target.data()), 0);
  }
}

TEST(Resize, FollowsTheMapAtEverySize) {
  forEachSimdTarget([] {
    for (const Sizes& s : kSizes) {
      SCOPED_TRACE(testing::Message() << "from " << s.srcWidth << " to " << s.dstWidth);
      ZEVResize resizer(s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight);
      Bytes source = randomBytes(3 * s.srcWidth * s.srcHeight, 3);
      Bytes target(3 * s.dstWidth * s.dstHeight);
      ASSERT_EQ(resizer.RGBToRGBResize(source.data(), target.data()), 0);
      EXPECT_TRUE(sameBytes(target, expectedRgb(resizer, source, false)));
      EXPECT_EQ(resizer.BGRToRGBResize(source.data(), target.data()), 0);
      EXPECT_TRUE(sameBytes(target, expectedRgb(resizer, source, true)));

      Nv21 from = Nv21::noise(s.srcWidth, s.srcHeight), to = Nv21::blank(s.dstWidth, s.dstHeight);
      EXPECT_EQ(resize(resizer, from, to), 0);
      to.expect(expectedFrame(resizer, from));
    }
  });
}

TEST(Resize, RepeatsTheLumaEdgeAndCopiesTheChromaAtTheSameSize) {
  Nv21 from = Nv21::noise(4, 4), to = Nv21::blank(4, 4);
  // In a map from 4 to 4 the last index yields {2, 256, 0}, so column 3 repeats column 2 and row 3
  // repeats row 2: 1, 2, 3, 0 becomes 1, 2, 3, 3. The zeros in the source must not show up in the
  // result.
  from.y = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 255, 0, 0, 0, 0, 0};
  ZEVResize resizer(4, 4, 4, 4);
  // Without source chroma the luma is still resized and the target chroma is left alone.
  EXPECT_EQ(resizer.YUVResizeNV21(from.y.data(), nullptr, to.y.data(), to.uv.data()), 0);
  to.expect({{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 255, 255, 7, 8, 255, 255}, Bytes(8, kUnwritten)});
  resize(resizer, from, to);
  EXPECT_EQ(to.uv, from.uv);
}

TEST(Resize, CutsAWindowAndClipsItToTheMap) {
  // Odd corners move to the even number nearer zero, 101 to 100 and -7 to -6, to keep chroma pairs
  // whole. The window at 600, 30 reaches past the 640 by 40 frame, so only its first 40 columns
  // and 10 rows are written.
  const struct {
    SUtilsRect asked;
    int x, y;
  } cases[] = {{{101, 11, 64, 22}, 100, 10},         {{600, 30, 80, 24}, 600, 30},
               {{-7, -3, 40, 20}, -6, -2},           {{2, 2, 5, 7}, 2, 2},
               {{INT_MAX, 0, 4, 4}, INT_MAX - 1, 0}, {{0, INT_MIN, 4, 4}, 0, INT_MIN}};
  Nv21 from = Nv21::noise(300, 30);
  ZEVResize resizer(300, 30, 640, 40);
  for (const auto& c : cases) {
    const auto [x, y, width, height] = c.asked;
    Nv21 to = Nv21::blank(width, height);
    EXPECT_EQ(resizer.YUVResizeNV21AndCut(from.y.data(), from.uv.data(), to.y.data(), to.uv.data(),
                                          x, y, width, height),
              0);
    to.expect(expectedWindow(resizer, from, {c.x, c.y, width, height}));
  }
}

TEST(Resize, SplitsLargeFramesAmongFourWorkers) {
  Nv21 from = Nv21::noise(8, 8), to = Nv21::blank(640, 100);
  uint8_t *srcY = from.y.data(), *srcUV = from.uv.data();
  // Each worker logs one line, so the lines count the workers: one at width 639, four at 640. The
  // window is only 2 by 2, which shows that the choice follows the frame and not the window.
  for (const int width : {639, 640}) {
    ZEVResize resizer(8, 8, width, 100);
    const LogCapture log;
    resize(resizer, from, to);
    resizer.YUVResizeNV21AndCut(srcY, srcUV, to.y.data(), to.uv.data(), 0, 0, 2, 2);
    const size_t workers = width == 640 ? 4 : 1;
    Lines expected(workers, "4 YUVResizeNV21Thread 395 start for");
    expected.resize(2 * workers, "4 YUVResizeNV21AndCutThread 532 start for");
    EXPECT_EQ(log.lines(), expected);
  }

  from.y.assign(64, 1);
  // A quarter of 92 rows is 23. The whole-frame path cuts that to 22, so worker 1 fills rows 22 to
  // 43; the window path cuts it to 20 and fills rows 20 to 39.
  ZEVResize resizer(8, 8, 2, 92);
  Bytes whole(2 * 92), cut(2 * 92), wholeRows = whole, cutRows = cut;
  resizer.YUVResizeNV21Thread(4, 1, srcY, srcUV, whole.data(), to.uv.data());
  resizer.YUVResizeNV21AndCutThread(4, 1, srcY, srcUV, cut.data(), to.uv.data(), 0, 0, 2, 92);
  std::fill(&wholeRows[2 * 22], &wholeRows[2 * 44], 1);
  std::fill(&cutRows[2 * 20], &cutRows[2 * 40], 1);
  EXPECT_EQ(whole, wholeRows);
  EXPECT_EQ(cut, cutRows);
}

TEST(Resize, WorksWithoutWorkers) {
  Nv21 from = Nv21::noise(20, 20);
  // The map is built before any fault is armed, so the faults can only strike the resize calls,
  // which must still deliver the full frame.
  ZEVResize resizer(20, 20, 640, 18);
  forEachFault([&](const Fault&) {
    Nv21 to = Nv21::blank(640, 18);
    EXPECT_EQ(resize(resizer, from, to), 0);
    to.expect(expectedFrame(resizer, from));
  });
}

TEST(Resize, ReportsWhatIsMissing) {
  uint8_t plane[48] = {};
  // One resizer has no map at all, the other a negative target width. The latter has nothing to
  // write, so its frame calls succeed even with a null target.
  ZEVResize empty, flat(4, 4, -4, 4);
  EXPECT_EQ(flat.YUVResizeNV21(plane, plane, plane, plane), 0);
  EXPECT_EQ(flat.RGBToRGBResize(plane, nullptr), 0);

  const LogCapture log;
  EXPECT_EQ(empty.BGRToRGBResize(plane, plane), -1);
  EXPECT_EQ(empty.YUVResizeNV21AndCut(plane, plane, plane, plane, 0, 0, 2, 2), -1);
  EXPECT_EQ(flat.YUVResizeNV21AndCutThread(1, 0, plane, nullptr, plane, plane, 0, 0, 2, 2), -1);
  EXPECT_EQ(empty.YUVResizeNV21Thread(1, 0, plane, plane, plane, plane), -1);
  EXPECT_EQ(flat.YUVResize(nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(flat.YUVResize(nullptr, nullptr, nullptr, nullptr, 0), -1);
  CZEVParallelParam worker{0, 1};
  for (const int32_t type : {SResizeParam::kWholeFrame, SResizeParam::kCut}) {
    // A parameter block without a resizer must make the worker function return quietly, as the
    // expected log holds no line for it.
    SResizeParam orphan{nullptr, plane, plane, plane, plane, type, 0, 0, 2, 2};
    EXPECT_EQ(multithreadEngine(&worker, &orphan), nullptr);
  }
  EXPECT_EQ(log.lines(), (Lines{"6 YUVResizeNV21Thread 375 m_pMapping == NULL",
                                "6 YUVResize 501 iType= 1", "6 YUVResize 501 iType= 0",
                                "6 YUVResizeNV21 476 srcY UV (nil) (nil) Out Y UV (nil) (nil) "}));
}

/// A letterbox resize, and what it must give when the picture lands on `fitted`.
struct Letterbox {
  Letterbox(Sizes s, SUtilsRect fitted)
      : resizer(s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight),
        source(randomBytes(3 * s.srcWidth * s.srcHeight, 4)),
        expected(3 * s.dstWidth * s.dstHeight, 114) {
    // The picture comes from a separate resizer built for the fitted size, then is laid over a
    // target filled with 114.
    const Bytes picture =
        expectedRgb(ZEVResize(s.srcWidth, s.srcHeight, fitted.width, fitted.height), source, true);
    for (int y = 0; y < fitted.height; ++y) {
      std::copy_n(&picture[3 * y * fitted.width], 3 * fitted.width,
                  &expected[3 * ((fitted.y + y) * s.dstWidth + fitted.x)]);
    }
  }

  float check() {
    const Bytes untouched(expected.size(), kUnwritten);
    Bytes target = untouched;
    // Only the low byte of the fill value may count: 256 + 114 has to paint 114.
    const float scale = resizer.BGRToRGBResizeWithPadding(source.data(), target.data(), 256 + 114);
    EXPECT_TRUE(sameBytes(target, scale == 0 ? untouched : expected));
    return scale;
  }

  ZEVResize resizer;
  Bytes source, expected;
};

TEST(ResizeLetterbox, CentresThePictureAndRebuildsOnlyForNewSizes) {
  // The smaller ratio wins and the picture is centred: 192 by 108 into 64 by 64 scales by 1/3 to
  // 64 by 36, 14 rows down. The spare 13 columns of the tall case halve to 6. The sliver's height
  // of 2 * 0.25 rounds down to 0, so only the fill remains.
  Letterbox wide({192, 108, 64, 64}, {0, 14, 64, 36}), tall({10, 20, 33, 40}, {6, 0, 20, 40});
  Letterbox sliver({400, 2, 100, 4}, {0, 2, 100, 0});
  const LogCapture log;
  EXPECT_EQ(wide.check(), 0.33333334f);
  EXPECT_EQ(wide.check(), 0.33333334f);
  EXPECT_EQ(tall.check(), 2);
  EXPECT_EQ(sliver.check(), 0.25f);
  // Four checks log three builds, as the repeated size reuses its map. The models were built
  // before the capture began.
  EXPECT_EQ(log.lines().size(), 3);
}

TEST(ResizeLetterbox, WritesNothingWhenItFails) {
  EXPECT_EQ(ZEVResize().BGRToRGBResizeWithPadding(nullptr, nullptr, 0), 0);
  Letterbox box({12, 6, 24, 24}, {0, 6, 24, 12});
  // One box lives through all faults, so a failed build must not spoil a later attempt.
  forEachFault([&](const Fault& fault) {
    const float scale = box.check();
    EXPECT_EQ(scale, fault.struck() ? 0 : 2);
  });
}

TEST(ResizeLetterbox, ServesDifferentSizesAtOnce) {
  std::vector<std::jthread> callers;
  // Two callers share a width while the others differ, each with its own resizer. State shared
  // between resizers would show up as a wrong scale or picture. The jthreads join when the vector
  // is destroyed.
  for (const int width : {16, 32, 32, 64}) {
    callers.emplace_back([width] {
      Letterbox box({width, 16, width / 2, 12}, {0, 2, width / 2, 8});
      for (int i = 0; i < 300; ++i) EXPECT_EQ(box.check(), 0.5f);
    });
  }
}

}  // namespace
}  // namespace zev::test
