// Plane geometry for drawing: affine transforms and curves as point runs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/drawing_model.h"

namespace drawing {

// x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  // Applies this after `inner`.
  Matrix Then(const Matrix& inner) const;
  static Matrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix Scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
  static Matrix Rotate(double radians);
  // Largest stretch of a length (for choosing how finely to cut curves).
  double MaxScale() const;
  // True when circles stay circles: a rotation with one scale, mirrored or not.
  bool IsSimilarity() const;
};

// Points on an arc of the ellipse centre + cos(t) * major + sin(t) * minor for t from start
// to end (end > start, at most one turn beyond), `segments` pieces.
void AppendEllipseArc(Point centre, Point major, Point minor, double start, double end,
                      int segments, std::vector<Point>* out);

// Segments for an arc of `sweep` radians and `radius` device units: fine enough to look round,
// never more than a few hundred.
int ArcSegments(double sweep, double radius);

// The points of a path whose segment i runs from points[i] with bulges[i] (tan of a quarter
// of the included angle, positive counter-clockwise). `radiusScale` turns radii into device
// units for choosing segments. Arcs add at most about `arcPoints` points between the vertices
// all together: a path of very many arcs gets coarser ones, down to their chords.
std::vector<Point> BulgedPath(const std::vector<Point>& points, const std::vector<double>& bulges,
                              bool closed, double radiusScale, size_t arcPoints = SIZE_MAX);

// A B-spline (rational when weights are given) as points. Knots that don't fit the degree and
// control points are replaced with a clamped uniform vector.
std::vector<Point> SplinePoints(int degree, std::vector<double> knots,
                                const std::vector<Point>& controls,
                                const std::vector<double>& weights, bool closed);

// Normalises an arc's end so that start < end <= start + 2 pi (equal ends: a whole turn).
double ArcEnd(double start, double end);

}  // namespace drawing
