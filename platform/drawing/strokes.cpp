/*
 * Turns paths into what the walker draws. WideBands splits a wide polyline into one filled ring
 * per segment in device coordinates and gathers zero-width segments into thin runs. CutIntoDashes
 * walks a device polyline with a repeating dash pattern. HatchPieces crosses evenly spaced
 * parallel lines with even-odd rings and yields dashed pieces in the entity's own coordinates.
 * Each hands its results to callbacks or an output vector, with caps on dashes, lines, pieces and
 * work.
 */
#include "platform/drawing/strokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing {
namespace {

// Precise bands cut a bulge into this many pieces per full turn, at least 2: a semicircle (sweep
// π) gives 128.
constexpr int kPreciseSegments = 256;  // per turn

Point Along(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

void WideBands(const Entity& path, const Matrix& toDevice, bool precise,
               const std::function<void(const std::vector<Point>&)>& ring,
               const std::function<void(const std::vector<Point>&)>& line) {
  const std::vector<Point>& p = path.points;
  const size_t n = p.size();
  // An open path of n points has n − 1 segments and a closed one n, the last wrapping from the
  // final point back to the first; no points gives none.
  const size_t segments = path.closed ? n : (n == 0 ? 0 : n - 1);
  std::vector<Point> thin;
  auto endThin = [&] {
    if (thin.size() > 1) line(thin);
    thin.clear();
  };
  for (size_t i = 0; i < segments; ++i) {
    const Point a = p[i], b = p[(i + 1) % n];
    // Widths come in pairs per segment, start then end. A missing pair or bulge counts as 0, so a
    // short width list leaves the later segments thin.
    const double w0 = i * 2 < path.widths.size() ? path.widths[i * 2] : 0;
    const double w1 = i * 2 + 1 < path.widths.size() ? path.widths[i * 2 + 1] : 0;
    const double bulge = i < path.bulges.size() ? path.bulges[i] : 0;
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    // A zero-length or non-finite chord has no direction; the segment is skipped without ending
    // the thin run.
    if (!(chord > 0)) continue;
    // The segment's points from a to b and the unit normals at them (to the left).
    std::vector<Point> at, normal;
    if (bulge == 0 || !std::isfinite(bulge)) {
      const Point n0{-(b.y - a.y) / chord, (b.x - a.x) / chord};
      at = {a, b};
      normal = {n0, n0};
    } else {
      // The bulge is the tangent of a quarter of the sweep, and d is the signed distance from the
      // chord's midpoint to the centre along the left normal. Bulge 1 gives a sweep of π and d =
      // 0, a semicircle centred on the chord; a negative bulge sweeps clockwise.
      const double sweep = 4 * std::atan(bulge);
      const double d = chord / 2 * (1 - bulge * bulge) / (2 * bulge);
      const Point mid = Along(a, b, 0.5);
      const Point centre{mid.x - (b.y - a.y) / chord * d, mid.y + (b.x - a.x) / chord * d};
      const double radius = std::hypot(a.x - centre.x, a.y - centre.y);
      const double start = std::atan2(a.y - centre.y, a.x - centre.x);
      const int pieces = precise
                             ? std::max(2, static_cast<int>(kPreciseSegments * std::fabs(sweep) /
                                                            (2 * std::numbers::pi)))
                             : ArcSegments(sweep, radius * toDevice.MaxScale());
      for (int k = 0; k <= pieces; ++k) {
        const double t = start + sweep * k / pieces;
        const Point u{std::cos(t), std::sin(t)};
        at.push_back({centre.x + radius * u.x, centre.y + radius * u.y});
        // Outward for a clockwise arc, inward for a counter-clockwise one: either way the band
        // is symmetric about the arc.
        normal.push_back(u);
      }
    }
    // A segment without width adds its device points to the current thin run. Its first point goes
    // in only when the run is empty, since otherwise it is already there as the previous segment's
    // end.
    if (w0 == 0 && w1 == 0) {
      if (thin.empty()) thin.push_back(toDevice.Apply(at.front()));
      for (size_t k = 1; k < at.size(); ++k) thin.push_back(toDevice.Apply(at[k]));
      continue;
    }
    // A wide segment breaks the thin run, so thin runs never join across a band.
    endThin();
    std::vector<Point> band;
    const size_t m = at.size();
    for (size_t k = 0; k < m; ++k) {
      // The half-width runs linearly over the point index from w0/2 to w1/2; arc points are even
      // in angle, so this is also linear along the arc. With w0 = 2, w1 = 4 and two points it
      // gives 1, then 2.
      const double w = (w0 + (w1 - w0) * static_cast<double>(k) / static_cast<double>(m - 1)) / 2;
      band.push_back(toDevice.Apply({at[k].x + normal[k].x * w, at[k].y + normal[k].y * w}));
    }
    // The other side runs back from b to a, so the ring's outline is one loop; the first point is
    // not repeated to close it.
    for (size_t k = m; k-- > 0;) {
      const double w = (w0 + (w1 - w0) * static_cast<double>(k) / static_cast<double>(m - 1)) / 2;
      band.push_back(toDevice.Apply({at[k].x - normal[k].x * w, at[k].y - normal[k].y * w}));
    }
    ring(band);
  }
  // Flushes a thin run left at the end of the path; a run of a single point is dropped.
  endThin();
}

bool CutIntoDashes(const std::vector<Point>& line, const std::vector<double>& pattern,
                   size_t maxDashes, std::vector<std::vector<Point>>* dashes) {
  dashes->clear();
  double period = 0;
  for (double v : pattern) period += std::fabs(v);
  // The walk below needs a positive period to get through a segment, and a line needs two points.
  if (!(period > 0) || line.size() < 2) return false;
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i)
    total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  if (!std::isfinite(total) ||
      total / period * static_cast<double>(pattern.size()) > static_cast<double>(maxDashes))
    return false;
  size_t element = 0;
  double left = std::fabs(pattern[0]);  // of the current element
  // A zero-length element draws: it becomes a run holding only the point where it falls.
  bool drawing = pattern[0] >= 0;
  std::vector<Point> current;
  // Closes the current element, keeping its points only when it drew, and moves to the next one,
  // wrapping back to the first.
  auto next = [&] {
    if (drawing && !current.empty()) dashes->push_back(current);
    current.clear();
    element = (element + 1) % pattern.size();
    left = std::fabs(pattern[element]);
    drawing = pattern[element] >= 0;
  };
  for (size_t i = 1; i < line.size(); ++i) {
    Point a = line[i - 1];
    const Point b = line[i];
    double length = std::hypot(b.x - a.x, b.y - a.y);
    while (true) {
      if (drawing && current.empty()) current.push_back(a);
      // The element outlasts the rest of the segment: it takes all of it and carries what remains
      // into the next segment.
      if (left > length) {
        left -= length;
        if (drawing && length > 0) current.push_back(b);
        break;
      }
      // Otherwise the element ends `left` from a, inside the segment. With a segment from 0 to 10
      // and a dash of 3, the dash ends at 3 and the remaining 7 go to the next element. A dot
      // (left 0) ends at a and adds no second point.
      const Point end = length > 0 ? Along(a, b, left / length) : a;
      if (drawing && left > 0) current.push_back(end);
      length -= left;
      a = end;
      next();
    }
  }
  // A dash still open at the end of the line is kept only if it has two points or more.
  if (drawing && current.size() > 1) dashes->push_back(current);
  return true;
}

namespace {

double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
Point Minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// Where the line through `origin` along `d` (normal `n`) crosses the rings, along `d`.
void Crossings(const std::vector<Point>& points, const std::vector<std::uint32_t>& ringSizes,
               Point origin, Point d, Point n, std::vector<double>* ts) {
  ts->clear();
  size_t at = 0;
  for (std::uint32_t size : ringSizes) {
    // A ring that runs past the end of the points stops the crossings there, and the rings after
    // it are left out.
    if (at + size > points.size()) break;
    for (size_t i = 0; i < size; ++i) {
      const Point p = Minus(points[at + i], origin), q = Minus(points[at + (i + 1) % size], origin);
      const double sp = Dot(p, n), sq = Dot(q, n);
      // An edge crosses only when its ends lie on opposite sides, and a point on the line counts
      // with the negative side. So a vertex on the line gives one crossing where the boundary
      // passes through it, two equal ones when it touches from the positive side, and none from
      // the other side.
      if ((sp > 0) == (sq > 0)) continue;
      const double tp = Dot(p, d), tq = Dot(q, d);
      // The crossing's position along d, interpolated between the two ends' projections at the
      // point where the signed distance is 0.
      ts->push_back(tp + (tq - tp) * sp / (sp - sq));
    }
    at += size;
  }
  // Once sorted, consecutive pairs of crossings bound the inside spans under the even-odd rule.
  std::sort(ts->begin(), ts->end());
}

}  // namespace

// Each family's numbered lines that can meet the boundary are crossed with the rings, and the
// inside spans are cut by the family's dashes.
void HatchPieces(const std::vector<Point>& points, const std::vector<std::uint32_t>& ringSizes,
                 const std::vector<HatchLine>& lines, size_t maxLines, size_t maxPieces,
                 const std::function<void(Point, Point)>& piece) {
  if (points.empty()) return;
  // Boundary edges looked at, all lines together: a boundary of many points crossed by many
  // lines must not take minutes.
  constexpr double kMaxWork = 5e7;
  double work = 0;
  size_t pieces = 0;
  std::vector<double> ts;
  for (const HatchLine& line : lines) {
    const Point d{std::cos(line.angle), std::sin(line.angle)}, n{-d.y, d.x};
    Point offset = line.offset;
    double spacing = Dot(offset, n);
    // Spacing is the part of the offset across the lines. When it is negative, the offset is
    // flipped with it, so the same lines result.
    if (spacing < 0) spacing = -spacing, offset = {-offset.x, -offset.y};
    if (!(spacing > 1e-12) || !std::isfinite(spacing)) continue;
    double lo = INFINITY, hi = -INFINITY;
    for (const Point& p : points) {
      lo = std::min(lo, Dot(p, n));
      hi = std::max(hi, Dot(p, n));
    }
    // Lines are numbered k from the base, and only those between the boundary's lowest and highest
    // projections can cross it. With the base at 0, spacing 2 and a boundary from 3 to 9 across, k
    // runs from 2 to 4: three lines.
    const double first = std::ceil((lo - Dot(line.base, n)) / spacing);
    const double last = std::floor((hi - Dot(line.base, n)) / spacing);
    // This also skips a family whose count is not a number.
    if (!(last - first < static_cast<double>(maxLines))) continue;
    double period = 0;
    for (double v : line.dashes) period += std::fabs(v);
    for (double k = first; k <= last; ++k) {
      // Each line costs one pass over all boundary points. Past kMaxWork the whole hatch stops,
      // later families included.
      work += static_cast<double>(points.size());
      if (work > kMaxWork) return;
      // The offset can also move each line along d, which shifts where its dashes start.
      const Point origin{line.base.x + k * offset.x, line.base.y + k * offset.y};
      Crossings(points, ringSizes, origin, d, n, &ts);
      auto emit = [&](double t0, double t1) {
        // Once maxPieces pieces are out, this returns false and every loop returns.
        if (pieces++ >= maxPieces) return false;
        piece({origin.x + d.x * t0, origin.y + d.y * t0},
              {origin.x + d.x * t1, origin.y + d.y * t1});
        return true;
      };
      for (size_t i = 0; i + 1 < ts.size(); i += 2) {
        const double t0 = ts[i], t1 = ts[i + 1];
        if (!(period > 0)) {
          if (!emit(t0, t1)) return;
          continue;
        }
        // The dashes run from the line's origin, whole periods before the piece starts.
        double at = std::floor(t0 / period) * period;
        // Elements run on from the start of a period and are clipped to the span. Negative
        // elements are gaps and only move `at`; a dot inside the span gives a piece with equal
        // ends.
        for (size_t e = 0; at < t1; e = (e + 1) % line.dashes.size()) {
          const double length = std::fabs(line.dashes[e]);
          if (line.dashes[e] >= 0) {
            const double a = std::max(at, t0), b = std::min(at + length, t1);
            if (a <= b && !emit(a, b)) return;
          }
          at += length;
        }
      }
    }
  }
}

}  // namespace drawing
