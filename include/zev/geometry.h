/// @file
/// Drawing into packed 8-bit planes, and plane geometry on integer points.
#pragma once

#include "zev/export.h"
#include "zev/image.h"

/// Stamps the square of columns [x - radius, x + radius) and rows [y - radius, y + radius). It is
/// clipped to the plane, and never paints the plane's last row or column.
ZEV_API void AddPoint(unsigned char* plane, int width, int height, int x, int y, int radius,
                      int value);

/// Stamps as AddPoint() at every step along the line's longer axis, except at the end point that
/// has the larger coordinate on that axis.
ZEV_API void drawLine(unsigned char* plane, int width, int height, SCoordinate p1, SCoordinate p2,
                      int value, int radius);

/// The area by Heron's formula, rounding included. Collinear points give 0.
ZEV_API double calTriangleArea(const SCoordinate& p1, const SCoordinate& p2, const SCoordinate& p3);

/// The summed areas of the triangles that fan out from the first point, which is the area of a
/// convex polygon. Fewer than 3 points give 0.
ZEV_API double calPolygonArea(const SCoordinate* points, int count);

/// Finds the point of the line through p1 and p2 whose x (flag 0) or y (any other flag) is `value`.
/// Its other coordinate is truncated toward zero.
/// @return 0; or -1, with `point` untouched, when the line is vertical (flag 0) or horizontal.
ZEV_API int calPointByTwoPoints(SCoordinate p1, SCoordinate p2, int flag, int value,
                                SCoordinate& point);

/// The distance, in single precision.
ZEV_API double calTwoPointDistance(SCoordinate p1, SCoordinate p2);

/// The angle opposite side c, in degrees with pi taken as 3.1415926; 0 when a or b is 0. Sides that
/// cannot close give the flat angle that comes nearest.
ZEV_API double calTriangleAngle(double a, double b, double c);

/// The angle at p1, as calTriangleAngle(). Collinear points give 0 or 180 degrees.
ZEV_API double calTriangleAngleByVertex(SCoordinate p1, SCoordinate p2, SCoordinate p3);
