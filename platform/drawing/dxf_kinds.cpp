/*
 * Turns four kinds of DXF record into drawing entities, each by one pass over the record's pairs
 * that collects values by group code, followed by building paths, fills or texts from them. The
 * builders are independent and share only the lenient number readers, where an unreadable or
 * oversized value becomes 0, and a cap on items per entity. ImageFrame maps a pixel-space boundary
 * through the image's u and v vectors, MultiLine shifts vertices along their miters, MeshFaces
 * resolves face index lists against the vertex list, and MultiLeader tracks nested brace sections
 * to tell leader lines, landings and context data apart.
 */
#include "platform/drawing/dxf_kinds.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/drawing/text_codes.h"

namespace drawing {
namespace {

// 65536 items at most per list, so a record with huge repeated groups cannot grow a vector without
// bound.
constexpr size_t kMaxItems = 1 << 16;  // vertices, elements, faces of one entity
constexpr size_t kMaxTextLines = 256;

// A bad value yields 0 rather than an error, so the point lands on the origin instead of the
// entity being dropped; "1e14" gives 0.
double Number(const DxfPair& p) {
  double d = 0;
  return ParseDxfDouble(p.value, &d) && std::isfinite(d) && std::fabs(d) < 1e13 ? d : 0;
}

int Integer(const DxfPair& p) {
  int v = 0;
  return ParseDxfInt(p.value, &v) ? v : 0;
}

Entity PathOf(std::vector<Point> points, bool closed) {
  Entity e;
  e.kind = EntityKind::kPath;
  e.points = std::move(points);
  e.closed = closed;
  return e;
}

}  // namespace

// Groups 10/20 hold the insertion point, 11/21 and 12/22 the u and v vectors, 23 the height in
// pixels, and 14/24 the clip boundary vertices.
std::vector<Entity> ImageFrame(const Record& r, bool wipeout) {
  Point insert{}, u{}, v{};
  double height = 0;
  std::vector<Point> boundary;
  for (const DxfPair& p : r) {
    switch (p.code) {
      case 10:
        insert.x = Number(p);
        break;
      case 20:
        insert.y = Number(p);
        break;
      case 11:
        u.x = Number(p);
        break;
      case 21:
        u.y = Number(p);
        break;
      case 12:
        v.x = Number(p);
        break;
      case 22:
        v.y = Number(p);
        break;
      case 23:
        height = Number(p);
        break;
      case 13:
        boundary.reserve(0);
        break;
      case 14:
        // Group 14 starts a boundary vertex and a following 24 sets its y; a 24 that comes before
        // any 14 is ignored.
        if (boundary.size() < kMaxItems) boundary.push_back({Number(p), 0});
        break;
      case 24:
        if (!boundary.empty()) boundary.back().y = Number(p);
        break;
      default:
        break;
    }
  }
  double width = DoubleOf(r, 13, 0);
  // Without a clip boundary the whole frame is used, from pixel edge to pixel edge: width 100 and
  // height 50 give corners (-0.5,-0.5) and (99.5,49.5).
  if (boundary.size() < 2) {
    boundary = {{-0.5, -0.5}, {width - 0.5, height - 0.5}};
  }
  if (boundary.size() == 2)  // a rectangle by two corners
    boundary = {
        boundary[0], {boundary[1].x, boundary[0].y}, boundary[1], {boundary[0].x, boundary[1].y}};
  // The boundary's origin is the top left pixel's centre, y down.
  const Point origin{insert.x + u.x * 0.5 - v.x * 0.5, insert.y + u.y * 0.5 - v.y * 0.5};
  Entity e;
  // Each boundary point b maps to origin + u*b.x + v*(height - b.y), which flips y. With insert
  // (0,0), u=(1,0), v=(0,1) and height 50, the origin is (0.5,-0.5), so (-0.5,-0.5) maps to (0,50)
  // and (99.5,49.5) maps to (100,0).
  for (const Point& b : boundary)
    e.points.push_back(
        {origin.x + u.x * b.x + v.x * (height - b.y), origin.y + u.y * b.x + v.y * (height - b.y)});
  // A boundary that repeats its first point at the end loses the copy, since the result is closed
  // anyway.
  if (e.points.size() > 1 && e.points.front().x == e.points.back().x &&
      e.points.front().y == e.points.back().y)
    e.points.pop_back();
  if (wipeout) {
    e.kind = EntityKind::kFill;
    e.ringSizes = {static_cast<std::uint32_t>(e.points.size())};
    e.background = true;
    return {std::move(e)};
  }
  return {PathOf(std::move(e.points), true)};
}

std::vector<Entity> MultiLine(const Record& r) {
  // Clamped to 0..1024 so a negative or huge group 73 cannot size the vector; -3 gives no lines.
  const size_t elements = static_cast<size_t>(std::clamp(IntOf(r, 73, 0), 0, 1024));
  const bool closed = (IntOf(r, 71, 0) & 2) != 0;
  std::vector<std::vector<Point>> lines(elements);
  Point vertex{}, miter{};
  size_t element = 0;
  // Only the first 41 after each 74 is the offset along the miter; later 41s in the same list are
  // skipped.
  bool firstParameter = false;
  for (const DxfPair& p : r) {
    switch (p.code) {
      case 11:
        vertex.x = Number(p);
        element = 0;
        break;
      case 21:
        vertex.y = Number(p);
        break;
      case 13:
        miter.x = Number(p);
        break;
      case 23:
        miter.y = Number(p);
        break;
      case 74:
        firstParameter = true;
        break;
      case 41:
        // Vertex (10,0), miter (0,1) and parameter 0.5 give the point (10,0.5).
        if (firstParameter && element < elements && lines[element].size() < kMaxItems) {
          const double along = Number(p);
          lines[element].push_back({vertex.x + miter.x * along, vertex.y + miter.y * along});
        }
        firstParameter = false;
        break;
      case 75:
        ++element;
        break;  // each element ends with its area fill parameters
      default:
        break;
    }
  }
  std::vector<Entity> out;
  for (std::vector<Point>& line : lines)
    if (line.size() > 1) out.push_back(PathOf(std::move(line), closed));
  return out;
}

// Group 92 opens the vertex list and 93 the face list, while 94 and 95 open sections whose pairs
// are ignored.
std::vector<Entity> MeshFaces(const Record& r) {
  std::vector<Point> vertices;
  std::vector<int> faceList;
  int section = 0;  // 92 vertices, 93 faces, beyond: edges and creases
  for (const DxfPair& p : r) {
    if (p.code == 92 || p.code == 93 || p.code == 94 || p.code == 95) section = p.code;
    if (section == 92 && p.code == 10 && vertices.size() < kMaxItems)
      vertices.push_back({Number(p), 0});
    if (section == 92 && p.code == 20 && !vertices.empty()) vertices.back().y = Number(p);
    if (section == 93 && p.code == 90 && faceList.size() < kMaxItems * 4)
      faceList.push_back(Integer(p));
  }
  std::vector<Entity> out;
  // The face list is a count followed by that many vertex indices: {3,0,1,2} is one triangle. A
  // negative count counts as 0, so i still advances by one, and out-of-range indices are skipped.
  for (size_t i = 0; i < faceList.size();) {
    const size_t n = static_cast<size_t>(std::max(faceList[i], 0));
    std::vector<Point> face;
    for (size_t k = 1; k <= n && i + k < faceList.size(); ++k) {
      const int index = faceList[i + k];
      if (index >= 0 && static_cast<size_t>(index) < vertices.size())
        face.push_back(vertices[static_cast<size_t>(index)]);
    }
    i += n + 1;
    if (face.size() > 1) out.push_back(PathOf(std::move(face), true));
  }
  return out;
}

// Section openers are values ending in "{" under 300/302/304/305, and "}" under 301/303/305 closes
// one; depth counts the open sections.
std::vector<Entity> MultiLeader(const Record& r) {
  std::vector<Entity> out;
  double arrow = 0, textHeight = 0;
  Point textAt{};
  std::string text;
  bool hasText = false;
  int depth = 0;              // of the { } sections
  int leaderDepth = -1;       // of the LEADER section we are in
  Point landing{}, dogleg{};  // of that leader
  double doglegLength = 0;
  std::vector<Point> line;
  bool inLine = false;
  auto endLine = [&] {
    if (line.empty()) return;
    line.push_back(landing);
    // The arrowhead: a filled triangle at the first point, pointing away from the second.
    const Point tip = line[0], next = line[1];
    // A zero-length first segment gets no arrowhead, which avoids dividing by zero. Tip (0,0),
    // next (10,0) and arrow 3 give the triangle (0,0),(3,0.5),(3,-0.5). line[1] exists because the
    // landing was appended to a non-empty line.
    const double length = std::hypot(next.x - tip.x, next.y - tip.y);
    if (arrow > 0 && length > 0) {
      const Point d{(next.x - tip.x) / length, (next.y - tip.y) / length};
      const Point base{tip.x + d.x * arrow, tip.y + d.y * arrow};
      const double half = arrow / 6;
      Entity head;
      head.kind = EntityKind::kFill;
      head.points = {tip,
                     {base.x - d.y * half, base.y + d.x * half},
                     {base.x + d.y * half, base.y - d.x * half}};
      head.ringSizes = {3};
      out.push_back(std::move(head));
    }
    out.push_back(PathOf(std::move(line), false));
    line.clear();
  };
  for (const DxfPair& p : r) {
    if (p.value == "}" && (p.code == 301 || p.code == 303 || p.code == 305)) {
      if (inLine) {
        inLine = false;
        endLine();
      } else if (depth == leaderDepth) {
        leaderDepth = -1;
        // The dogleg runs from the landing along its direction: landing (5,5), direction (1,0) and
        // length 2 give (5,5)-(7,5).
        if (doglegLength > 0)
          out.push_back(PathOf(
              {landing, {landing.x + dogleg.x * doglegLength, landing.y + dogleg.y * doglegLength}},
              false));
      }
      --depth;
      continue;
    }
    if (p.code == 300 || p.code == 302 || p.code == 304 || p.code == 305) {
      if (p.value.ends_with("{")) {
        ++depth;
        // The dogleg length is reset so that one leader's dogleg does not carry over to the next.
        if (p.value == "LEADER{") leaderDepth = depth, doglegLength = 0;
        if (p.value == "LEADER_LINE{") inLine = true;
      } else if (p.code == 304 && p.value != "}") {
        text = std::string(p.value);
      }
      continue;
    }
    if (inLine) {
      if (p.code == 10 && line.size() < kMaxItems) line.push_back({Number(p), 0});
      if (p.code == 20 && !line.empty()) line.back().y = Number(p);
      continue;
    }
    if (leaderDepth >= 0 && depth == leaderDepth) {
      if (p.code == 10) landing.x = Number(p);
      if (p.code == 20) landing.y = Number(p);
      if (p.code == 11) dogleg.x = Number(p);
      if (p.code == 21) dogleg.y = Number(p);
      if (p.code == 40) doglegLength = Number(p);
      continue;
    }
    if (depth == 1) {  // the context data
      if (p.code == 140) arrow = Number(p);
      if (p.code == 41) textHeight = Number(p);
      if (p.code == 290) hasText = hasText || Integer(p) != 0;
      if (p.code == 12) textAt.x = Number(p);
      if (p.code == 22) textAt.y = Number(p);
    }
  }
  if (hasText && !text.empty() && textHeight > 0) {
    // Its lines as single-line texts hanging from the location, the top left corner.
    constexpr double kPitch = 5.0 / 3.0;  // line pitch in text heights
    double y = textAt.y;
    // Each line goes down by 5/3 of the height; at height 3 that is 5 units.
    for (std::string& line : PlainMText(text, kMaxTextLines)) {
      Entity e;
      e.kind = EntityKind::kText;
      e.points = {{textAt.x, y}};
      e.text.lines = {std::move(line)};
      e.text.height = textHeight;
      e.text.vertical = 3;
      out.push_back(std::move(e));
      y -= textHeight * kPitch;
    }
  }
  return out;
}

}  // namespace drawing
