/*
 * Measures lengths, areas and angles between integer points, and draws thick lines into a byte
 * plane. Coordinate differences are held in 64 bits, and the test for points in line is exact, so
 * degenerate triangles are settled before any rounding. A line is drawn by stepping along its
 * longer axis and stamping a clipped square at each step.
 */
#include "zev/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "utils/src/numeric.h"

namespace {

constexpr int kNoPoint = -1;
constexpr double kPi = 3.1415926;  // Hosts' results carry its error, so it stays this short.

/// The way from one point to another, which need not fit an int.
struct Offset {
  Offset(SCoordinate from, SCoordinate to)
      : dx(int64_t{to.x} - from.x), dy(int64_t{to.y} - from.y) {}

  template <typename Real>
  Real length() const {
    const auto x = static_cast<Real>(dx), y = static_cast<Real>(dy);
    return std::sqrt(std::fma(x, x, y * y));
  }

  int64_t dx;
  int64_t dy;
};

bool collinear(SCoordinate p1, SCoordinate p2, SCoordinate p3) {
  const Offset a(p1, p2), b(p1, p3);
  // A product of two such differences can exceed 64 bits, so the cross products are compared in
  // 128. Points that coincide count as collinear.
  return __int128_t{a.dx} * b.dy == __int128_t{a.dy} * b.dx;
}

/// y = slope * x + intercept, through two points that differ in x.
struct Line {
  Line(SCoordinate p1, SCoordinate p2) {
    const Offset way(p1, p2);
    slope = static_cast<float>(static_cast<double>(way.dy) / way.dx);
    intercept = static_cast<float>(static_cast<double>(p2.y) - p2.x * slope);
  }

  int yAt(int x) const {
    return zev::truncateToInt(std::fma(slope, static_cast<float>(x), intercept));
  }

  template <typename Real>
  int xAt(int y) const {
    // The slope must not be zero. drawLine() comes here only with lines at least as high as they
    // are wide, and calPointByTwoPoints() turns horizontal ones away first.
    return zev::truncateToInt((static_cast<Real>(y) - intercept) / slope);
  }

  float slope;
  float intercept;
};

/// Steps from the smaller of `a` and `b` up to the larger, which is left out. So are the steps
/// whose stamps cannot reach a plane of this `size`.
template <typename Visit>
void forEachStep(int a, int b, int size, int radius, const Visit& visit) {
  // The sum is made in 64 bits, where a large radius cannot overflow it. With size 100 and radius
  // 3, a line from -50 to 500 visits only -3 to 102.
  const int64_t end = std::min<int64_t>(std::max(a, b), int64_t{size} + radius);
  for (int i = std::max(std::min(a, b), -radius); i < end; ++i) visit(i);
}

double degreesOfCosine(double cosine) {
  // Rounding can push a cosine slightly past 1, for which acos() would return NaN.
  return std::acos(std::clamp(cosine, -1.0, 1.0)) / kPi * 180;
}

}  // namespace

void AddPoint(unsigned char* plane, int width, int height, int x, int y, int radius, int value) {
  const int64_t reach = radius;
  const int64_t left = std::max<int64_t>(x - reach, 0), top = std::max<int64_t>(y - reach, 0);
  // The ends are exclusive: radius 2 at x = 5 fills columns 3 to 6. They are capped at width - 1
  // and height - 1, so the last column and row are left unpainted.
  const int64_t right = std::min(x + reach, int64_t{width} - 1);
  const int64_t bottom = std::min(y + reach, int64_t{height} - 1);
  // Besides skipping empty stamps, this keeps a negative length from reaching memset(), which
  // would take it as a huge one.
  if (left >= right) return;
  for (int64_t row = top; row < bottom; ++row) {
    std::memset(plane + row * width + left, value, right - left);
  }
}

void drawLine(unsigned char* plane, int width, int height, SCoordinate p1, SCoordinate p2,
              int value, int radius) {
  if (radius < 1) return;
  const auto stamp = [&](int x, int y) { AddPoint(plane, width, height, x, y, radius, value); };
  if (p1.x == p2.x) {
    forEachStep(p1.y, p2.y, height, radius, [&](int y) { stamp(p1.x, y); });
    return;
  }
  const Line line(p1, p2);
  // Along the longer axis the other coordinate changes by at most about one per step, which keeps
  // the stamps connected.
  if (const Offset way(p1, p2); std::abs(way.dx) > std::abs(way.dy)) {
    forEachStep(p1.x, p2.x, width, radius, [&](int x) { stamp(x, line.yAt(x)); });
  } else {
    forEachStep(p1.y, p2.y, height, radius, [&](int y) { stamp(line.xAt<float>(y), y); });
  }
}

double calTriangleArea(const SCoordinate& p1, const SCoordinate& p2, const SCoordinate& p3) {
  if (collinear(p1, p2, p3)) return 0;
  const auto a = Offset(p1, p2).length<double>();
  const auto b = Offset(p2, p3).length<double>();
  const auto c = Offset(p1, p3).length<double>();
  // Half the perimeter, for Heron's formula. Sides 3, 4 and 5 give s = 6 and the root of 1 * (2 *
  // (6 * 3)) = 36, which is 6.
  const double s = (c + (a + b)) * 0.5;
  // Rounding can take a sliver's product below zero.
  return std::sqrt(std::max(0.0, (s - c) * ((s - b) * (s * (s - a)))));
}

double calPolygonArea(const SCoordinate* points, int count) {
  double area = 0;
  // A fan of triangles around the first point. Each area counts as positive, so the sum fits
  // convex polygons; fewer than three points give 0.
  for (int i = 2; i < count; ++i) area += calTriangleArea(points[0], points[i - 1], points[i]);
  return area;
}

// With flag 0, `value` is an x and the matching y is sought; with any other flag it is the
// reverse. `point` is left alone when there is no single answer.
int calPointByTwoPoints(SCoordinate p1, SCoordinate p2, int flag, int value, SCoordinate& point) {
  const bool vertical = p1.x == p2.x;
  if (flag == 0) {
    if (vertical) return kNoPoint;
    point = {value, Line(p1, p2).yAt(value)};
  } else {
    if (!vertical && p1.y == p2.y) return kNoPoint;
    point = {vertical ? p1.x : Line(p1, p2).xAt<double>(value), value};
  }
  return 0;
}

double calTwoPointDistance(SCoordinate p1, SCoordinate p2) {
  return Offset(p2, p1).length<float>();
}

double calTriangleAngle(double a, double b, double c) {
  if (a == 0 || b == 0) return 0;
  // The law of cosines, for the angle between a and b, opposite c. Sides 3, 4 and 5 give (9 + 16 -
  // 25) / 24 = 0, which is about 90 degrees.
  return degreesOfCosine(std::fma(-c, c, std::fma(a, a, b * b)) / ((a + a) * b));
}

double calTriangleAngleByVertex(SCoordinate p1, SCoordinate p2, SCoordinate p3) {
  if (collinear(p1, p2, p3)) {
    const Offset a(p1, p2), b(p1, p3);
    // The sign of the dot product tells whether p2 and p3 lie on opposite sides of p1, for about
    // 180 degrees, or not, for 0. A point that coincides with p1 gives 0.
    const bool opposite = __int128_t{a.dx} * b.dx + __int128_t{a.dy} * b.dy < 0;
    return degreesOfCosine(opposite ? -1 : 1);
  }
  return calTriangleAngle(calTwoPointDistance(p1, p2), calTwoPointDistance(p1, p3),
                          calTwoPointDistance(p2, p3));
}
