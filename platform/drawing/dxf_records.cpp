/*
 * Reads typed values from records and builds world-space entities for OCS-based geometry: tilted
 * arcs and circles, lightweight and old-style polylines with bulges and widths, polyface and
 * polygon meshes, and hatch pattern lines. Numbers pass through Sane, so unreadable or
 * out-of-range values take the caller's fallback. Ocs derives an entity's x and y axes from its
 * extrusion normal, and ToWorld projects points onto world x and y, dropping z.
 */
#include "platform/drawing/dxf_records.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing {
namespace {

constexpr double kMaxMagnitude = 1e13;
// Caps each side of a polygon mesh so that m*n stays bounded.
constexpr size_t kMaxMeshSide = 4096;

bool Sane(double v) { return std::isfinite(v) && std::fabs(v) < kMaxMagnitude; }

double Value(const DxfPair& p, double fallback) {
  double d = 0;
  return ParseDxfDouble(p.value, &d) && Sane(d) ? d : fallback;
}

// Bulged paths and widths through the system: a mirrored one turns every arc the other way.
void ToWorld(const Ocs& ocs, Entity* e) {
  for (Point& p : e->points) p = ocs.ToWorld(p);
  if (ocs.Mirrored())
    for (double& b : e->bulges) b = -b;
}

}  // namespace

// The first pair with the code decides the result; if its value is bad, the fallback is returned
// even when a later pair is fine.
double DoubleOf(const Record& r, int code, double fallback) {
  for (const DxfPair& p : r)
    if (p.code == code) return Value(p, fallback);
  return fallback;
}

int IntOf(const Record& r, int code, int fallback) {
  for (const DxfPair& p : r) {
    if (p.code != code) continue;
    int v = 0;
    return ParseDxfInt(p.value, &v) ? v : fallback;
  }
  return fallback;
}

// A missing group 230 defaults z to 1. A zero or non-finite length gives a default-constructed
// Normal.
Normal NormalOf(const Record& r) {
  Normal n{DoubleOf(r, 210, 0), DoubleOf(r, 220, 0), DoubleOf(r, 230, 1)};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 1e-12) || !std::isfinite(length)) return {};
  n = {n.x / length, n.y / length, n.z / length};
  // Near-axis normals snap to exactly (0,0,±1): (1e-15,0,-2) becomes (0,0,-1), so exact
  // comparisons with 0 on x and y hold.
  if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12) n = {0, 0, n.z > 0 ? 1.0 : -1.0};
  return n;
}

// The arbitrary axis algorithm: the system's x axis is the world's y or z axis crossed with
// the normal, whichever is far enough from it.
Ocs::Ocs(const Normal& n) {
  double ax[3];
  if (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64)
    ax[0] = n.z, ax[1] = 0, ax[2] = -n.x;  // world y x normal
  else
    ax[0] = -n.y, ax[1] = n.x, ax[2] = 0;  // world z x normal
  const double length = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
  for (double& v : ax) v /= length;
  // ay is the normal crossed with ax.
  const double ay[3] = {n.y * ax[2] - n.z * ax[1], n.z * ax[0] - n.x * ax[2],
                        n.x * ax[1] - n.y * ax[0]};
  std::copy(ax, ax + 3, ax_);
  std::copy(ay, ay + 3, ay_);
  // Normal (0,0,-1) gives ax=(-1,0,0) and ay=(0,1,0); the determinant is -1, so the system is
  // mirrored.
  mirrored_ = ax_[0] * ay_[1] - ax_[1] * ay_[0] < 0;
}

// Only the world x and y parts of the axes are used, so z and elevation are dropped.
Point Ocs::ToWorld(Point p) const {
  return {p.x * ax_[0] + p.y * ay_[0], p.x * ax_[1] + p.y * ay_[1]};
}

Entity TiltedArc(const Record& r) {
  constexpr int kSegments = 128;  // per turn
  Entity e;
  e.kind = EntityKind::kPath;
  const Ocs ocs(NormalOf(r));
  const Point centre{DoubleOf(r, 10, 0), DoubleOf(r, 20, 0)};
  const double radius = std::fabs(DoubleOf(r, 40, 0));
  const bool whole = r[0].value == "CIRCLE";
  const double start = whole ? 0 : DoubleOf(r, 50, 0) * std::numbers::pi / 180;
  double end = whole ? 2 * std::numbers::pi : DoubleOf(r, 51, 360) * std::numbers::pi / 180;
  while (end <= start) end += 2 * std::numbers::pi;
  // 128 pieces per full turn with at least 2, so 20° gives int(128*20/360) = 7 pieces and 8
  // points.
  const int pieces =
      std::max(2, static_cast<int>(kSegments * (end - start) / (2 * std::numbers::pi)));
  for (int i = 0; i <= pieces; ++i) {
    const double t = start + (end - start) * i / pieces;
    e.points.push_back(
        ocs.ToWorld({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)}));
  }
  return e;
}

// Pattern data starts at group 78; each 53 opens a line with its angle in degrees. Groups 43/44
// set the base, 45/46 the offset and 49 the dashes, and pairs before the first 53 are ignored.
std::vector<HatchLine> HatchPattern(const Record& r) {
  constexpr size_t kMaxLines = 64, kMaxDashes = 32;
  std::vector<HatchLine> lines;
  bool inPattern = false;
  for (const DxfPair& p : r) {
    if (p.code == 78) inPattern = true;
    if (!inPattern) continue;
    if (p.code == 53) {
      // Past 64 lines the rest of the record is dropped.
      if (lines.size() >= kMaxLines) break;
      lines.push_back({Value(p, 0) * std::numbers::pi / 180, {}, {}, {}});
      continue;
    }
    if (lines.empty()) continue;
    HatchLine& line = lines.back();
    switch (p.code) {
      case 43:
        line.base.x = Value(p, 0);
        break;
      case 44:
        line.base.y = Value(p, 0);
        break;
      case 45:
        line.offset.x = Value(p, 0);
        break;
      case 46:
        line.offset.y = Value(p, 0);
        break;
      case 49:
        if (line.dashes.size() < kMaxDashes) line.dashes.push_back(Value(p, 0));
        break;
      default:
        break;
    }
  }
  return lines;
}

bool NeedsOwnReading(const Record& lwpolyline) {
  if (!NormalOf(lwpolyline).IsDefault()) return true;
  for (const DxfPair& p : lwpolyline)
    if ((p.code == 40 || p.code == 41 || p.code == 43) && Value(p, 0) != 0) return true;
  return false;
}

// Each vertex (group 10) gets one bulge and a start and end width preset to the constant width 43;
// a later 40 or 41 overwrites that vertex's start or end.
Entity LightPolyline(const Record& r) {
  Entity e;
  e.kind = EntityKind::kPath;
  e.closed = (IntOf(r, 70, 0) & 1) != 0;
  const double constant = std::fabs(DoubleOf(r, 43, 0));
  std::vector<double> bulges, widths;
  bool anyBulge = false, anyWidth = constant != 0;
  for (const DxfPair& p : r) {
    switch (p.code) {
      case 10:
        e.points.push_back({Value(p, 0), 0});
        bulges.push_back(0);
        widths.push_back(constant);
        widths.push_back(constant);
        break;
      case 20:
        if (!e.points.empty()) e.points.back().y = Value(p, 0);
        break;
      case 40:
      case 41:
        if (!e.points.empty()) {
          const double w = std::fabs(Value(p, 0));
          widths[widths.size() - (p.code == 40 ? 2 : 1)] = w;
          anyWidth = anyWidth || w != 0;
        }
        break;
      case 42:
        if (!e.points.empty()) {
          bulges.back() = Value(p, 0);
          anyBulge = anyBulge || bulges.back() != 0;
        }
        break;
      default:
        break;
    }
  }
  // Bulges and widths are kept only if one is nonzero.
  if (anyBulge) e.bulges = std::move(bulges);
  if (anyWidth) e.widths = std::move(widths);
  ToWorld(Ocs(NormalOf(r)), &e);
  return e;
}

namespace {

Point VertexPoint(const Record& v) { return {DoubleOf(v, 10, 0), DoubleOf(v, 20, 0)}; }

// Faces of a polyface mesh: each face record names up to four vertices (1-based, negative
// where the edge is invisible); its visible edges become paths.
void PolyfaceMesh(const std::vector<Record>& vertices, std::vector<Entity>* out) {
  std::vector<Point> points;
  for (const Record& v : vertices)
    if ((IntOf(v, 70, 0) & 128) && (IntOf(v, 70, 0) & 64)) points.push_back(VertexPoint(v));
  for (const Record& v : vertices) {
    if ((IntOf(v, 70, 0) & 192) != 128) continue;  // a face record
    int corners[4];
    int n = 0;
    for (int code : {71, 72, 73, 74}) {
      const int index = IntOf(v, code, 0);
      if (index != 0) corners[n++] = index;
    }
    for (int i = 0; i < n; ++i) {
      const int a = corners[i], b = corners[(i + 1) % n];
      // Corners {1,-2,3} draw the edges 1→2 and 3→1 and skip -2→3. Indices are 1-based, and an
      // edge outside the point list is skipped.
      if (a < 0) continue;  // the edge from an invisible corner isn't drawn
      const size_t ia = static_cast<size_t>(std::abs(a)) - 1,
                   ib = static_cast<size_t>(std::abs(b)) - 1;
      if (ia >= points.size() || ib >= points.size()) continue;
      Entity edge;
      edge.kind = EntityKind::kPath;
      edge.points = {points[ia], points[ib]};
      out->push_back(std::move(edge));
    }
  }
}

// An M x N polygon mesh: its rows and columns as paths, closed where the mesh is.
void PolygonMesh(const Record& head, const std::vector<Record>& vertices,
                 std::vector<Entity>* out) {
  const int flags = IntOf(head, 70, 0);
  const size_t m = static_cast<size_t>(std::clamp(IntOf(head, 71, 0), 0, 1 << 20));
  const size_t n = static_cast<size_t>(std::clamp(IntOf(head, 72, 0), 0, 1 << 20));
  // At least m*n vertex records are required; extra records are ignored.
  if (m < 1 || n < 1 || m > kMaxMeshSide || n > kMaxMeshSide || m * n > vertices.size()) return;
  // Rows run along n (closed by flag 32), columns along m (closed by flag 1).
  for (const bool rows : {true, false}) {
    const size_t lines = rows ? m : n, length = rows ? n : m;
    for (size_t i = 0; i < lines; ++i) {
      Entity line;
      line.kind = EntityKind::kPath;
      line.closed = (flags & (rows ? 32 : 1)) != 0;
      for (size_t j = 0; j < length; ++j)
        line.points.push_back(VertexPoint(vertices[rows ? i * n + j : j * n + i]));
      out->push_back(std::move(line));
    }
  }
}

}  // namespace

// Returns false when dxflib can read the sequence as is, that is a 3D polyline or a flat one in
// the default system, in either case without width. Mesh flags always return true, even with no
// output.
bool PolylineSequence(const Record& head, const std::vector<Record>& vertices,
                      std::vector<Entity>* out) {
  const int flags = IntOf(head, 70, 0);
  if (flags & 64) {
    PolyfaceMesh(vertices, out);
    return true;
  }
  if (flags & 16) {
    PolygonMesh(head, vertices, out);
    return true;
  }
  const Normal normal = NormalOf(head);
  const bool is3d = (flags & 8) != 0;
  const double start = std::fabs(DoubleOf(head, 40, 0)), end = std::fabs(DoubleOf(head, 41, 0));
  // Widths count only for 2D polylines; the head's 40/41 are the default for each vertex.
  bool wide = !is3d && (start != 0 || end != 0);
  for (const Record& v : vertices)
    wide = wide || (!is3d && (DoubleOf(v, 40, 0) != 0 || DoubleOf(v, 41, 0) != 0));
  if (!wide && (is3d || normal.IsDefault())) return false;
  Entity e;
  e.kind = EntityKind::kPath;
  e.closed = (flags & 1) != 0;
  bool anyBulge = false;
  for (const Record& v : vertices) {
    // Vertices flagged 16 are skipped.
    if (IntOf(v, 70, 0) & 16) continue;  // a spline's frame point
    e.points.push_back(VertexPoint(v));
    e.bulges.push_back(DoubleOf(v, 42, 0));
    anyBulge = anyBulge || e.bulges.back() != 0;
    e.widths.push_back(std::fabs(DoubleOf(v, 40, start)));
    e.widths.push_back(std::fabs(DoubleOf(v, 41, end)));
  }
  if (!anyBulge) e.bulges.clear();
  if (!wide) e.widths.clear();
  // 3D vertices are already in world coordinates; 2D ones go through the system.
  if (!is3d) ToWorld(Ocs(normal), &e);
  out->push_back(std::move(e));
  return true;
}

}  // namespace drawing
