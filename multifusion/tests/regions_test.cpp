/*
 * Checks four functions that group pixels into regions and repaint them by size, with OpenCV's
 * connected components as the reference. A table describes each function by the key that joins
 * pixels and the byte expected for a small or large region, so the same tests serve all four.
 * Random planes run through it both in place and into a second buffer. Refused sizes, injected
 * faults and the bit kernels are covered as well.
 */
#include "zev/regions.h"

#include <gtest/gtest.h>

#include <climits>
#include <opencv2/imgproc.hpp>
#include <set>

#include "multifusion/src/bit_kernels.h"
#include "testing/bytes.h"
#include "testing/faults.h"
#include "testing/simd.h"

namespace zev::test {
namespace {

constexpr uint8_t kUntouched = 77;

/// One of the exported functions, and what it should write for a pixel.
struct Painter {
  const char* name;
  int (*run)(int width, int height, const uint8_t* input, uint8_t* output, int limit, int mode);
  int (*keyOf)(int value);  ///< Pixels of one non-zero key form regions.
  // `small` means a region no larger than the limit, and `before` is the output byte ahead of the
  // call, for pixels that are left alone.
  int (*expected)(int value, bool small, int before);
  Bytes inside, outside;  ///< Values for test planes.
};

// Adding 20 wraps round in a byte, which the values near the top are there to reach: 250 becomes
// 14 and 255 becomes 19. Values of 0 form the regions of the first function, but lie outside them
// in the other three.
const Painter kPainters[] = {
    {"RemoveSmallRegion",
     [](int width, int height, const uint8_t* input, uint8_t* output, int limit, int mode) {
       // This function takes a null output as the request to work in place, so equal pointers are
       // translated here.
       return RemoveSmallRegion(width, height, const_cast<uint8_t*>(input),
                                input == output ? nullptr : output, limit, mode);
     },
     [](int value) { return int{value == 0}; },
     [](int value, bool small, int before) { return value != 0 ? before : (small ? 255 : 0); },
     {0},
     {1, 128, 255}},
    {"GetNoiseByEdge",
     GetNoiseByEdge,
     [](int value) { return int{value > 4}; },
     [](int value, bool small, int) { return small ? value : 0; },
     {5, 128, 255},
     {0, 4}},
    {"ClassifyFrequency",
     ClassifyFrequency,
     [](int value) { return value; },
     [](int value, bool small, int) { return small ? (value + 20) % 256 : value; },
     {1, 250},
     {0}},
    {"GetNoiseByFrequency",
     GetNoiseByFrequency,
     [](int value) { return value; },
     [](int value, bool small, int) { return small ? (value + 20) % 256 : 0; },
     {21, 21, 21, 22, 255},
     {0}},
};

Bytes randomPlane(const Painter& painter, cv::Size size, int percentInside) {
  const Bytes dice = randomBytes(size.area(), percentInside);
  Bytes plane = randomBytes(size.area(), size.width);
  for (size_t i = 0; i < plane.size(); ++i) {
    // The comparison is exact at both ends: at 0 percent no pixel is inside, and at 100 even a
    // roll of 255 is, as 25500 < 25600. A value listed several times is drawn more often, which
    // makes for larger regions.
    const Bytes& values = dice[i] * 100 < percentInside * 256 ? painter.inside : painter.outside;
    plane[i] = values[plane[i] % values.size()];
  }
  return plane;
}

/// The size of each pixel's region according to OpenCV, or 0 outside the regions.
std::vector<int> regionSizes(const Painter& painter, const Bytes& plane, cv::Size size, int mode) {
  Bytes keys;
  for (const uint8_t value : plane) keys.push_back(painter.keyOf(value));
  std::vector<int> sizes(plane.size());
  // OpenCV labels one mask at a time, so each key gets its own; touching pixels of different keys
  // thus stay in separate regions.
  for (const uint8_t key : std::set(keys.begin(), keys.end())) {
    if (key == 0) continue;
    cv::Mat1i labels, stats;
    cv::Mat centres;
    cv::connectedComponentsWithStats(cv::Mat(size, CV_8U, keys.data()) == key, labels, stats,
                                     centres, mode == 0 ? 4 : 8);
    for (int i = 0; i < size.area(); ++i) {
      // A negative mode makes each pixel a region of its own, mode 0 joins the 4 direct neighbours
      // and the others all 8. The flat index into the labels relies on their rows following each
      // other without gaps.
      if (keys[i] == key) sizes[i] = mode < 0 ? 1 : stats(labels[0][i], cv::CC_STAT_AREA);
    }
  }
  return sizes;
}

void expectAgreement(const Painter& painter, const Bytes& plane, cv::Size size, int mode) {
  const std::vector<int> sizes = regionSizes(painter, plane, size, mode);
  const int largest = *std::max_element(sizes.begin(), sizes.end());
  // The two limits around the largest region show that a region of exactly the limit still counts
  // as small. With INT_MIN and 0 none does.
  for (const int limit : {INT_MIN, 0, 1, 3, 25, largest - 1, largest, INT_MAX}) {
    for (const bool inPlace : {false, true}) {
      Bytes output = inPlace ? plane : Bytes(plane.size(), kUntouched), expected = output;
      for (size_t i = 0; i < plane.size(); ++i) {
        // Pixels outside the regions have size 0, which is within many limits, so they are ruled
        // out first. `plane` keeps the input for this, since an in-place run overwrites its own.
        expected[i] = painter.expected(plane[i], sizes[i] > 0 && sizes[i] <= limit, output[i]);
      }
      const uint8_t* input = inPlace ? output.data() : plane.data();
      ASSERT_EQ(painter.run(size.width, size.height, input, output.data(), limit, mode), 0);
      ASSERT_TRUE(sameBytes(output, expected)) << "limit " << limit << ", in place " << inPlace;
    }
  }
}

TEST(Regions, AgreeWithOpenCvOnRandomPlanes) {
  // Widths of 64, 65 and 191 end on, just past and just short of a whole 64-bit word, the type in
  // which the bit kernels return their results.
  const cv::Size sizes[] = {{1, 1}, {1, 70}, {200, 1}, {7, 9}, {64, 12}, {65, 30}, {191, 40}};
  for (const Painter& painter : kPainters) {
    for (const cv::Size size : sizes) {
      for (const int percentInside : {0, 15, 42, 60, 95, 100}) {
        for (const int mode : {-1, 0, 1, 2}) {
          SCOPED_TRACE(testing::Message() << painter.name << ' ' << size << ", " << percentInside
                                          << "%, mode " << mode);
          ASSERT_NO_FATAL_FAILURE(
              expectAgreement(painter, randomPlane(painter, size, percentInside), size, mode));
        }
      }
    }
  }
}

TEST(Regions, WriteNothingWithoutPixelsOrMemory) {
  for (const Painter& painter : kPainters) {
    SCOPED_TRACE(painter.name);
    const Bytes plane = randomPlane(painter, {9, 9}, 50), untouched(plane.size(), kUntouched);
    Bytes output = untouched;
    EXPECT_EQ(painter.run(0, 9, plane.data(), output.data(), 5, 1), 0);
    // The product of two negative sides is a plausible 81, so the sides have to be checked one by
    // one. In the next call 65536 * 32768 is 2^31, one more than an int holds, and is refused.
    EXPECT_EQ(painter.run(-9, -9, plane.data(), output.data(), 5, 1), 0);
    EXPECT_EQ(painter.run(65536, 32768, plane.data(), output.data(), 5, 1), 1);
    EXPECT_EQ(painter.run(9, 9, nullptr, nullptr, 5, 1), 1);
    EXPECT_EQ(painter.run(9, 9, nullptr, output.data(), 5, 1), 1);
    // An empty size succeeds with good pointers, but a null input is refused even then.
    EXPECT_EQ(painter.run(0, 0, nullptr, output.data(), 5, 1), 1);
    EXPECT_EQ(output, untouched);

    forEachFault([&](const Fault& fault) {
      output = untouched;
      const int result = painter.run(9, 9, plane.data(), output.data(), 5, 1);
      EXPECT_EQ(result, fault.struck() ? 1 : 0);
      EXPECT_EQ(output == untouched, fault.struck());
    });
  }
}

TEST(Regions, GetAllTheirMemoryBeforeTheyWrite) {
  // Several strips to a row, and regions that the painters change, so that a late allocation
  // would leave its mark.
  const cv::Size size{150, 23};
  for (const Painter& painter : kPainters) {
    for (const bool inPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << painter.name << ", in place " << inPlace);
      const Bytes plane = randomPlane(painter, size, 42);
      const Bytes untouched = inPlace ? plane : Bytes(plane.size(), kUntouched);
      forEachFault([&](const Fault& fault) {
        // An in-place run consumes its input, so both are set up afresh for each fault.
        Bytes output = untouched;
        const uint8_t* input = inPlace ? output.data() : plane.data();
        const int result = painter.run(size.width, size.height, input, output.data(), 3, 1);
        EXPECT_EQ(result, fault.struck() ? 1 : 0);
        EXPECT_EQ(output == untouched, fault.struck());
      });
    }
  }
}

TEST(BitKernels, MatchTheirPlainTwins) {
  forEachSimdTarget([] {
    for (int count = 0; count <= kWordBits; ++count) {
      const Bytes first = randomBytes(count, count);
      Bytes second = first;
      // Setting the lowest bit changes the even bytes and keeps the odd ones, so the equality mask
      // gets a mix of ones and zeros.
      for (uint8_t& value : second) value |= 1;
      const uint64_t bits = plain::bitsInRange(first.data(), count, 60, 190);
      EXPECT_EQ(bitsInRange(first.data(), count, 60, 190), bits);
      EXPECT_EQ(bitsOfEqual(first.data(), second.data(), count),
                plain::bitsOfEqual(first.data(), second.data(), count));

      Bytes spread(kWordBits), expected(kWordBits);
      // Both versions spread the same `bits`, so a fault in bitsInRange() cannot hide or cause a
      // difference here.
      spreadBits(bits, spread.data());
      plain::spreadBits(bits, expected.data());
      EXPECT_TRUE(sameBytes(spread, expected));
    }
  });
}

}  // namespace
}  // namespace zev::test
