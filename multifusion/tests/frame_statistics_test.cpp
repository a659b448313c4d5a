/*
 * Checks averages, histograms, black level, vector extremes and raw file writing against values
 * worked out by hand. Small planes with padding show that samples beyond the width are left out,
 * and a stride of 0 lets one row act as a huge frame. Empty sizes must give 0, and failed writes
 * must be reported.
 */
#include "zev/frame_statistics.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "multifusion/tests/toolbox_fixtures.h"
#include "testing/temp_dir.h"

namespace zev::test {
namespace {

/// A row with so many samples of each value.
Bytes rowOf(const std::vector<std::pair<int, uint8_t>>& runs) {
  Bytes row;
  for (const auto& [count, value] : runs) row.insert(row.end(), count, value);
  return row;
}

TEST(FrameStatistics, ReadOnlyTheirOwnSamples) {
  const Shape shape{17, 9, 20};
  const Bytes plane =
      painted(Bytes(shape.size(), 200), shape, [](int x, int y) { return x * x / 2 + 10 * y; });
  // A row of x * x / 2 sums to 744, and columns 0, 8 and 16 hold 0, 32 and 128.
  EXPECT_EQ(ImageAverage(plane.data(), 17, 20, 9), 744 / 17 + 40);
  EXPECT_EQ(GetImageAverage(plane.data(), 17, 9, 20), 160 / 3 + 40);
  // Leaves out the three samples 0, 0 and 2 at the start of the top row. The next one, 4, counts.
  EXPECT_EQ(GetImageAverageX(plane.data(), 17, 9, 20), (744 * 9 + 360 * 17 - 2) / (17 * 9 - 3));
  const int32_t face[] = {4, 2, 3, 2};
  // Columns 4 to 6 hold 8, 12 and 18, and rows 2 and 3 add 20 and 30, which is 25 on average.
  EXPECT_EQ(GetFaceAverage(plane.data(), 0, 0, 20, face), (8 + 12 + 18) / 3 + 25);

  // Starts at 99 in every bin, so the function has to clear the histogram before it counts.
  std::vector<int> histogram(256, 99), expected(256);
  for (size_t i = 0; i < plane.size(); ++i) expected[plane[i]] += i % 20 < 17;
  ImageHistogram(plane.data(), 17, 20, 9, histogram.data());
  EXPECT_EQ(histogram, expected);
}

TEST(FrameStatistics, GiveZeroForNothing) {
  // The last pair has a positive product, 4, although both sides are negative.
  for (const auto& [width, height] : {std::pair{0, 4}, {4, 0}, {-2, -2}}) {
    const int32_t face[] = {1, 1, width, height};
    const uint8_t plane[16] = {1};
    float share = -1;
    int dark = -1;
    EXPECT_EQ(ImageAverage(plane, width, 4, height), 0);
    EXPECT_EQ(GetImageAverage(plane, width, height, 4), 0);
    EXPECT_EQ(GetImageAverageB(plane, width, height, 4), 0);
    EXPECT_EQ(GetFaceAverage(plane, 4, 4, 4, face), 0);
    EXPECT_EQ(GetImageMinValue(plane, width, 4, height, &share, &dark), 0);
    EXPECT_EQ(share, 0);
  }
}

TEST(FrameStatistics, AreRightWhenTheSumExceeds32Bits) {
  // With a stride of 0, one row stands for a frame of 20 million pixels.
  const Bytes row(5000, 251);
  const int32_t face[] = {0, 0, 5000, 4000};
  float share = 0;
  int dark = -1;
  // The sum is 5000 * 4000 * 251 = 5.02 billion, more than even an unsigned 32-bit number holds.
  EXPECT_EQ(ImageAverage(row.data(), 5000, 0, 4000), 251);
  EXPECT_EQ(GetFaceAverage(row.data(), 0, 0, 0, face), 251);
  EXPECT_EQ(GetImageMinValue(row.data(), 5000, 0, 4000, &share, &dark), 251);
  EXPECT_EQ(dark, 0);
}

TEST(GetImageAverageB, LeavesOutClippedSamplesUnlessThereAreNoOthers) {
  // Here 4 and 244 still count: 248 / 2 = 124. In the second row all are clipped, so all are
  // averaged: 503 / 3 = 167.
  EXPECT_EQ(GetImageAverageB(Bytes{3, 3, 4, 244, 245}.data(), 5, 1, 5), 124);
  EXPECT_EQ(GetImageAverageB(Bytes{3, 245, 255}.data(), 3, 1, 3), 167);
}

TEST(GetImageMinValue, SumsUpBothEndsOfTheHistogram) {
  const struct {
    const char* name;
    Bytes row;
    int black, dark;
    float brightShare;
  } cases[] = {
      {"0.3% are outliers", rowOf({{30, 5}, {9970, 200}}), 200, 0, 0},
      {"more are the black level", rowOf({{30, 5}, {1, 6}, {9969, 200}}), 6, 0, 0},
      {"40% in the shadows", rowOf({{4000, 40}, {1000, 41}, {5000, 249}}), 40, 0, 0},
      {"more in the shadows", rowOf({{4001, 40}, {3499, 249}, {2500, 250}}), 40, 1, 0.25f},
      {"a mean of 90", rowOf({{10000, 90}}), 90, 0, 0},
      {"a mean just below", rowOf({{1, 89}, {9999, 90}}), 90, 1, 0},
      {"white", rowOf({{10000, 255}}), 255, 0, 1},
  };
  // Each row has 10000 samples. The black level is the first value at which the running count
  // passes 30. A frame is dark when more than 4000 samples are at most 40 or the mean is below 90,
  // even by 0.0001. The bright share counts from 250 up, so 2500 samples give 0.25.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    float share = -1;
    int dark = -1;
    EXPECT_EQ(GetImageMinValue(test.row.data(), 50, 50, 200, &share, &dark), test.black);
    EXPECT_EQ(dark, test.dark);
    EXPECT_EQ(share, test.brightShare);
  }
}

TEST(VectorExtremes, LookAtCountValues) {
  // The first three are negative, so a search that starts from 0 would fail. The last two are the
  // extremes of int and lie beyond the count.
  const int32_t values[] = {-5, -9, -2, INT_MIN, INT_MAX};
  EXPECT_EQ(MaxVector(values, 3), -2);
  EXPECT_EQ(MinVector(values, 3), -9);
  EXPECT_EQ(MaxVector(nullptr, 0), 0);
  EXPECT_EQ(MinVector(nullptr, -1), 0);
}

TEST(SaveRawFile, ReplacesTheFileOrReportsFailure) {
  const TempDir dir;
  const std::string path = dir.write("frame.raw", "an older and longer file");
  EXPECT_EQ(SaveRawFile(path.c_str(), "pixels", 5), 0);
  // A negative size must leave the file as it was, so the five bytes of the call before are still
  // there.
  EXPECT_EQ(SaveRawFile(path.c_str(), "pixels", -1), -1);
  EXPECT_EQ(dir.readText("frame.raw"), "pixel");

  const Bytes frame(1 << 16);
  EXPECT_EQ(SaveRawFile(dir.path("missing/frame.raw").c_str(), frame.data(), 5), -1);
  // Writing to /dev/full fails for lack of space. Five bytes may wait in a stream's buffer until
  // it is closed, while 65536 can fail during the write itself, so both moments are covered.
  EXPECT_EQ(SaveRawFile("/dev/full", frame.data(), 5), -1);
  EXPECT_EQ(SaveRawFile("/dev/full", frame.data(), 1 << 16), -1);
}

}  // namespace
}  // namespace zev::test
