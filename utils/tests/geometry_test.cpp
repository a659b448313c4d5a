/*
 * Pins the exact results of the drawing and measuring helpers. The drawing tests stamp on a 6x5
 * plane and compare it as text; the measuring tests use small figures, flat triangles and extreme
 * coordinates. Several expected values carry the helpers' own rounding, so reordering their
 * arithmetic can break them.
 */
#include "zev/geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace zev::test {
namespace {

/// A plane of 6x5 samples as text, with a blank between its rows.
template <typename Draw>
std::string drawn(const Draw& draw) {
  std::vector<unsigned char> plane(6 * 5, '.');
  draw(plane.data());
  std::string text(plane.begin(), plane.end());
  // Goes from the last row to the first, since an inserted blank shifts everything after it and
  // would spoil the later offsets.
  for (int row = 4; row > 0; --row) text.insert(6 * row, " ");
  return text;
}

TEST(Geometry, StampsAClippedSquare) {
  // A square runs from x - radius up to but not including x + radius, so radius 1 at (2, 2) fills
  // columns and rows 1 and 2. The plane's last column and last row stay blank in all of these
  // pictures, even where the square reaches them.
  const struct {
    int x, y, radius;
    const char* picture;
  } cases[] = {{2, 2, 1, "...... .##... .##... ...... ......"},
               {5, 4, 2, "...... ...... ...##. ...##. ......"},
               {-1, 0, 2, "#..... #..... ...... ...... ......"},
               {2, 2, -1, "...... ...... ...... ...... ......"},
               {2, 2, INT_MAX, "#####. #####. #####. #####. ......"}};
  for (const auto& c : cases) {
    EXPECT_EQ(drawn([&](auto* plane) { AddPoint(plane, 6, 5, c.x, c.y, c.radius, '#'); }),
              c.picture);
  }
}

TEST(Geometry, DrawsALineWithoutItsFarEnd) {
  // The end left out is the one with the larger coordinate along the longer axis, whichever is
  // passed first: from (3, 2) to (0, 2), the points at 0, 1 and 2 are stamped.
  const struct {
    SCoordinate p1, p2;
    const char* picture;
  } cases[] = {{{2, 2}, {2, 2}, "...... ...... ...... ...... ......"},
               {{3, 2}, {0, 2}, "...... ###... ###... ...... ......"},
               {{2, 3}, {2, 1}, ".##... .##... .##... ...... ......"},
               {{1, 1}, {5, 3}, "###... #####. ..###. ...... ......"},
               {{3, 0}, {1, 4}, ".###.. .##... ###... ##.... ......"},
               {{INT_MIN, 1}, {INT_MAX, 1}, "#####. #####. ...... ...... ......"}};
  for (const auto& c : cases) {
    EXPECT_EQ(drawn([&](auto* plane) { drawLine(plane, 6, 5, c.p1, c.p2, '#', 1); }), c.picture);
  }
}

TEST(Geometry, MeasuresWithItsOwnRounding) {
  const SCoordinate square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  EXPECT_EQ(calTriangleArea({0, 0}, {4, 0}, {0, 3}), 6);
  EXPECT_EQ(calPolygonArea(square, 4), 3.9999999999999982);
  EXPECT_EQ(calPolygonArea(square, 2), 0);
  EXPECT_EQ(calTwoPointDistance({0, 0}, {1, 1}), 1.41421354f);
  EXPECT_EQ(calTwoPointDistance({INT_MIN, 0}, {INT_MAX, 0}), 0x1p32);
  EXPECT_NEAR(calTriangleAngle(3, 4, 5), 90.0000015352345, 1e-12);
  EXPECT_EQ(calTriangleAngle(0, 4, 5), 0);
  EXPECT_EQ(calTriangleAngleByVertex({1, 1}, {4, 1}, {1, 5}), calTriangleAngle(3, 4, 5));
  EXPECT_EQ(calTriangleAngleByVertex({1, 1}, {1, 1}, {1, 5}), 0);
}

TEST(Geometry, FlatTrianglesHaveNoAreaAndAFlatAngle) {
  for (int n = 2; n < 200; ++n) {
    const SCoordinate first{0, 0}, middle{1, 3}, last{n, 3 * n};
    EXPECT_EQ(calTriangleArea(first, middle, last), 0);
    EXPECT_EQ(calTriangleAngleByVertex(first, middle, last), 0);
    EXPECT_NEAR(calTriangleAngleByVertex(middle, first, last), 180, 1e-5);

    const SCoordinate far{n << 20, 1}, farther{(n << 21) + 1, 2};
    // EXPECT_GE fails on NaN as well, which is what the square root of a slightly negative
    // rounding error would give.
    EXPECT_GE(calTriangleArea(first, far, farther), 0);
    EXPECT_GE(calTriangleAngleByVertex(far, first, farther), 179);
  }
}

TEST(Geometry, FindsAPointOnALine) {
  // Flag 0 takes value as x and the other flags as y. The missing coordinate is cut towards zero,
  // so x = 3 on the line to (4, 2) gives 1.5 and then 1. A failed call leaves the point at 77, 77.
  const struct {
    SCoordinate p1, p2;
    int flag, value, result;
    std::pair<int, int> point;
  } cases[] = {{{0, 0}, {4, 2}, 0, 3, 0, {3, 1}},
               {{0, 0}, {4, 2}, 0, -3, 0, {-3, -1}},
               {{0, 1}, {4, 3}, 1, 2, 0, {2, 2}},
               {{5, 0}, {5, 9}, 0, 1, -1, {77, 77}},
               {{5, 0}, {5, 0}, 2, 1, 0, {5, 1}},
               {{0, 5}, {9, 5}, 1, 1, -1, {77, 77}},
               {{0, 0}, {1, 9}, 0, INT_MAX, 0, {INT_MAX, INT_MAX}}};
  for (const auto& c : cases) {
    SCoordinate point{77, 77};
    EXPECT_EQ(calPointByTwoPoints(c.p1, c.p2, c.flag, c.value, point), c.result);
    EXPECT_EQ(std::pair(point.x, point.y), c.point);
  }
}

}  // namespace
}  // namespace zev::test
