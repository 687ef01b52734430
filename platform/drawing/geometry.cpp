/*
 * Affine transforms and the sampling that turns arcs, ellipses, bulged polyline segments and
 * B-splines into runs of points. ArcSegments picks a piece count from a sweep and a device-unit
 * radius. BulgedPath uses that count for each arc, capped by an even share of the point budget.
 * SplinePoints evaluates the curve with de Boor's algorithm after repairing knots it can't use.
 * The functions share no state: each only reads its arguments and builds or appends to its output.
 */
#include "platform/drawing/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kMaxArcSegments = 256;
constexpr int kSplineSegmentsPerSpan = 32;
constexpr int kMaxSplineDegree = 10;
constexpr size_t kMaxSplinePoints = 1 << 16;

}  // namespace

// The result maps p to this->Apply(inner.Apply(p)): each column of inner's linear part is mapped
// by this one, and inner's offset (e, f) goes through this whole transform.
Matrix Matrix::Then(const Matrix& m) const {
  return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

Matrix Matrix::Rotate(double radians) {
  const double cs = std::cos(radians), sn = std::sin(radians);
  return {cs, sn, -sn, cs, 0, 0};
}

// The lengths of the images of the unit x and unit y vectors, whichever is longer.
double Matrix::MaxScale() const { return std::max(std::hypot(a, b), std::hypot(c, d)); }

// The two columns must match in length within a relative 1e-9 and be perpendicular; the 1e-300
// floor keeps the dot-product tolerance above zero when a column has no length.
bool Matrix::IsSimilarity() const {
  const double sx = std::hypot(a, b), sy = std::hypot(c, d);
  const double dot = a * c + b * d;
  return std::fabs(sx - sy) <= 1e-9 * std::max(sx, sy) &&
         std::fabs(dot) <= 1e-9 * std::max(sx * sy, 1e-300);
}

// fmod keeps the sign of end - start, so a negative or zero remainder gains a turn; for example
// start 6.109 and end 0.1745 give -5.934, then a sweep of 0.349 and an end of 6.458.
double ArcEnd(double start, double end) {
  double sweep = std::fmod(end - start, kTwoPi);
  if (sweep <= 0) sweep += kTwoPi;
  return start + sweep;
}

// About 4 sqrt(radius) pieces per full turn, kept within 8 to 128: radius 100 gives 40 per turn,
// so a half turn takes 20; the total stays within 1 to 256.
int ArcSegments(double sweep, double radius) {
  const double turns = std::fabs(sweep) / kTwoPi;
  const double perTurn = std::clamp(std::sqrt(std::max(radius, 0.0)) * 4, 8.0, 128.0);
  return std::clamp(static_cast<int>(std::ceil(turns * perTurn)), 1, kMaxArcSegments);
}

void AppendEllipseArc(Point centre, Point major, Point minor, double start, double end,
                      int segments, std::vector<Point>* out) {
  // Gives segments + 1 points, both ends included; segments must be positive, as each step divides
  // by it.
  for (int i = 0; i <= segments; ++i) {
    const double t = start + (end - start) * i / segments;
    const double cs = std::cos(t), sn = std::sin(t);
    out->push_back(
        {centre.x + cs * major.x + sn * minor.x, centre.y + cs * major.y + sn * minor.y});
  }
}

std::vector<Point> BulgedPath(const std::vector<Point>& points, const std::vector<double>& bulges,
                              bool closed, double radiusScale, size_t arcPoints) {
  std::vector<Point> out;
  const size_t n = points.size();
  if (n == 0) return out;
  out.push_back(points[0]);
  // An open single point has no segments and yields only itself; a closed one has one segment back
  // to itself, which the zero chord turns into a repeated point.
  const size_t segments = closed ? n : n - 1;
  // Example: a budget of 100 points over 10 segments lets each arc use at most 10 points; a share
  // is never below 1.
  const size_t perArc = std::max<size_t>(1, arcPoints / std::max<size_t>(segments, 1));
  for (size_t i = 0; i < segments; ++i) {
    const Point p = points[i], q = points[(i + 1) % n];
    const double bulge = i < bulges.size() ? bulges[i] : 0;
    const double chord = std::hypot(q.x - p.x, q.y - p.y);
    // A bulge past 1e6 is an angle so close to a full turn that sin(angle / 2) is nearly zero and
    // the radius would blow up, so it is drawn as its chord.
    if (bulge == 0 || chord == 0 || std::fabs(bulge) > 1e6) {
      out.push_back(q);
      continue;
    }
    // Included angle 4 atan(bulge); the centre lies off the chord's midpoint.
    const double angle = 4 * std::atan(bulge);
    // From chord = 2 r sin(|angle| / 2); with bulge 1 the angle is pi, the radius half the chord,
    // and toCentre 0, so the centre is the chord's midpoint.
    const double radius = chord / (2 * std::sin(std::fabs(angle) / 2));
    const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
    const double toCentre = radius * std::cos(std::fabs(angle) / 2);
    const double side = bulge > 0 ? 1 : -1;
    // The unit normal to p->q, to its left for a positive bulge and to its right for a negative
    // one.
    const double nx = -(q.y - p.y) / chord * side, ny = (q.x - p.x) / chord * side;
    const Point centre{mx + nx * toCentre, my + ny * toCentre};  // beyond a half turn: right
    const double start = std::atan2(p.y - centre.y, p.x - centre.x);
    // With a share of 1 the arc falls back to its chord.
    const int count = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(ArcSegments(angle, radius * radiusScale)), perArc));
    for (int k = 1; k <= count; ++k) {
      const double t = start + angle * k / count;
      out.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
    // Replaces the last computed point with q itself, so rounding leaves no gap before the next
    // segment.
    out.back() = q;
  }
  return out;
}

std::vector<Point> SplinePoints(int degree, std::vector<double> knots,
                                const std::vector<Point>& controls,
                                const std::vector<double>& weights, bool closed) {
  std::vector<Point> out;
  const int n = static_cast<int>(std::min(controls.size(), kMaxSplinePoints));
  if (n == 0) return out;
  // The degree is kept within 1 to min(10, n - 1), so the next test holds only for a single
  // control point.
  degree = std::clamp(degree, 1, std::min(kMaxSplineDegree, n - 1 > 0 ? n - 1 : 1));
  if (n <= degree) return controls;  // too few points for the degree: the control polygon
  bool knotsOk = knots.size() == static_cast<size_t>(n + degree + 1);
  for (size_t i = 1; knotsOk && i < knots.size(); ++i) knotsOk = knots[i] >= knots[i - 1];
  // The knots must number n + degree + 1, never decrease, and leave a non-empty domain from
  // knots[degree] to knots[n].
  if (knotsOk) knotsOk = knots[n] > knots[degree];
  if (!knotsOk) {
    knots.assign(n + degree + 1, 0);
    // Clamped uniform knots: for n = 4 and degree 2 this gives 0, 0, 0, 1, 2, 2, 2.
    for (int i = 0; i < n + degree + 1; ++i) knots[i] = std::clamp(i - degree, 0, n - degree);
  }
  // Weights count only when there is one per control point; a weight that isn't positive is taken
  // as 1.
  const bool rational = weights.size() == static_cast<size_t>(n);
  const double t0 = knots[degree], t1 = knots[n];
  // 32 samples per span, at most 4096: 4 controls of degree 2 have 2 spans, so 64 samples and 65
  // points.
  const int samples = std::min<int>((n - degree) * kSplineSegmentsPerSpan, 4096);
  std::vector<double> bx(degree + 1), by(degree + 1), bw(degree + 1);
  // Rising t only moves the span forward, and it stops at n - 1, so t = t1 is evaluated in the
  // last span.
  int span = degree;
  for (int s = 0; s <= samples; ++s) {
    const double t = t0 + (t1 - t0) * s / samples;
    while (span < n - 1 && t >= knots[span + 1]) ++span;
    // de Boor on the degree + 1 points that shape this span, in homogeneous form.
    for (int j = 0; j <= degree; ++j) {
      const int i = span - degree + j;
      const double w = rational && weights[i] > 0 ? weights[i] : 1;
      bx[j] = controls[i].x * w, by[j] = controls[i].y * w, bw[j] = w;
    }
    // After `degree` rounds of blending, the last slot holds the curve point; coinciding knots
    // give alpha 0 rather than a division by zero.
    for (int r = 1; r <= degree; ++r) {
      for (int j = degree; j >= r; --j) {
        const int i = span - degree + j;
        const double denom = knots[i + degree - r + 1] - knots[i];
        const double alpha = denom > 0 ? (t - knots[i]) / denom : 0;
        bx[j] = (1 - alpha) * bx[j - 1] + alpha * bx[j];
        by[j] = (1 - alpha) * by[j - 1] + alpha * by[j];
        bw[j] = (1 - alpha) * bw[j - 1] + alpha * bw[j];
      }
    }
    if (bw[degree] != 0) out.push_back({bx[degree] / bw[degree], by[degree] / bw[degree]});
  }
  // Closing repeats the first sampled point, joining the ends with a straight piece.
  if (closed && !out.empty()) out.push_back(out.front());
  return out;
}

}  // namespace drawing
