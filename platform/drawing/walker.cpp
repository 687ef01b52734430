/*
 * Walks a drawing's blocks entity by entity and hands device-space primitives to a PrimitiveSink.
 * Walker keeps a Context for each nesting level: the matrix to the device, plus the layer, colour
 * and linetype an insert passes down to layer-0 and BYBLOCK entities. It recurses through inserts.
 * Every primitive, visit and point is counted against WalkLimits, and drawing stops once any limit
 * is reached. Precise walks, which BlockExtents runs with an ExtentsSink, leave out dashes, rays
 * and hatch patterns, and arcs keep only their ends and extreme points.
 */
#include "platform/drawing/walker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/drawing/aci.h"
#include "platform/drawing/font_map.h"
#include "platform/drawing/strokes.h"
#include "platform/drawing/text_measure.h"

namespace drawing {
namespace {

// The sweep of a whole circle or ellipse, meaning one whose start and end angles are equal.
constexpr double kTwoPi = 2 * std::numbers::pi;
// Dashes per line beyond which it is drawn solid: at that density it looks solid anyway.
constexpr size_t kMaxDashes = 20000;
// Lines of one hatch pattern family across a boundary beyond which the family is left out.
constexpr size_t kMaxHatchLines = 5000;

class Walker {
 public:
  // onStack_ holds one flag per block, all clear at the start.
  Walker(const Drawing& drawing, const ViewOptions& options, bool precise, PrimitiveSink* sink,
         const WalkLimits& limits)
      : drawing_(drawing),
        options_(options),
        precise_(precise),
        sink_(sink),
        limits_(limits),
        onStack_(drawing.blocks.size(), false) {}

  // What an insert hands down to the entities of its block; the top level gets the view matrix and
  // depth 0.
  struct Context {
    Matrix m;
    int depth = 0;
    int layer = 0;               // the insert's layer, for entities on layer "0"
    COLORREF byBlock = 0;        // the insert's colour, for BYBLOCK entities
    int linetype = kContinuous;  // the insert's, for BYBLOCK entities
    bool topLevelIsModel = false;
  };

  WalkCost Cost() const { return {spent_, visits_, points_}; }
  // Rays and construction lines are drawn only once a non-empty box has been given here.
  void SetDeviceBounds(const Extents& bounds) { bounds_ = bounds; }

  // Each entity counts as one visit. Once any limit is reached, the rest of this block and of
  // every block above it is left out.
  void Walk(const Block& block, const Context& cx) {
    for (const Entity& e : block.entities) {
      if (Exhausted()) return;
      ++visits_;
      // Paper-space entities are left out only at the top level of model space, unless the options
      // ask for them.
      if (e.paperSpace && cx.topLevelIsModel && cx.depth == 0 && !options_.paperSpace) continue;
      // Inside a block, an entity on layer 0 takes the insert's layer. A line on 0 in a block
      // inserted on layer 5 is hidden and coloured as if it were on 5.
      const int layer = (e.layer == 0 && cx.depth > 0) ? cx.layer : e.layer;
      if (Hidden(layer, e.kind == EntityKind::kInsert)) continue;
      const COLORREF colour = Resolve(e.colour, layer, cx);
      // Kept for LinetypeOf's BYLAYER lookup, which runs inside the drawing calls below.
      layer_ = layer;
      switch (e.kind) {
        case EntityKind::kPath:
          Path(e, cx, colour);
          break;
        case EntityKind::kArc:
          Arc(e, cx, colour);
          break;
        case EntityKind::kEllipse:
          EllipseArc(e, cx, colour);
          break;
        case EntityKind::kPoint:
          Emit();
          sink_->Dot(cx.m.Apply(e.points[0]), Shown(colour));
          break;
        case EntityKind::kFill:
          Fill(e, cx, colour);
          break;
        case EntityKind::kText:
          Text(e, cx, layer, colour);
          break;
        case EntityKind::kInsert:
          Insert(e, cx, layer, colour);
          break;
      }
    }
  }

 private:
  // A frozen layer hides everything on it, inserts included; with honourLayers off, nothing is
  // hidden.
  bool Hidden(int layer, bool isInsert) const {
    if (!options_.honourLayers) return false;
    const Layer& l = drawing_.layers[static_cast<size_t>(layer)];
    // An insert on an off layer still shows what its block puts on other layers.
    return l.frozen || (l.off && !isInsert);
  }

  COLORREF Resolve(const Colour& c, int layer, const Context& cx) const {
    if (c.isTrueColour) return c.rgb;
    // Index 0 takes the insert's colour inside a block and index 7's colour at the top level;
    // index 256 takes the layer's colour.
    if (c.aci == 0) return cx.depth > 0 ? cx.byBlock : AciToRgb(7);
    if (c.aci == 256) {
      const Layer& l = drawing_.layers[static_cast<size_t>(layer)];
      return l.colour.isTrueColour ? l.colour.rgb : AciToRgb(l.colour.aci);
    }
    return AciToRgb(c.aci);
  }

  // In monochrome, and for any colour equal to the background, black or white is used, whichever
  // stands out from the background.
  COLORREF Shown(COLORREF colour) const {
    if (options_.monochrome || colour == options_.background)
      return ContrastingColour(options_.background);
    return colour;
  }

  // Example: weight 50, with UnitToMillimetres giving 1 and a matrix scaling by 4, gives 0.5 × 4 =
  // 2 device units.
  double Width(const Entity& e, const Context& cx) const {
    if (!options_.lineWeights || e.lineWeight <= 0) return 0;
    // Weights are hundredths of a millimetre; the drawing unit's size comes from $INSUNITS.
    return e.lineWeight / 100.0 / UnitToMillimetres(drawing_.insUnits) * cx.m.MaxScale();
  }

  // Counts one primitive and its points toward the limits.
  void Emit(size_t points = 1) {
    ++spent_;
    points_ += static_cast<long long>(points);
  }
  bool Exhausted() const {
    return spent_ >= limits_.maxPrimitives || visits_ >= limits_.maxVisits ||
           points_ >= limits_.maxPoints;
  }
  // Never negative: once the points are spent, this is 0.
  size_t PointsLeft() const {
    return static_cast<size_t>(std::max(0LL, limits_.maxPoints - points_));
  }

  // BYBLOCK takes the insert's linetype, or continuous at the top level. BYLAYER reads the layer
  // that Walk set for this entity.
  int LinetypeOf(const Entity& e, const Context& cx) const {
    if (e.linetype == kByBlock) return cx.depth > 0 ? cx.linetype : kContinuous;
    if (e.linetype == kByLayer) return drawing_.layers[static_cast<size_t>(layer_)].linetype;
    return e.linetype;
  }

  // The entity's dash pattern in device units; empty for a solid line (and for extents, which
  // dashes don't change).
  std::vector<double> Pattern(const Entity& e, const Context& cx) const {
    // Linetypes out of range draw solid. Lengths are scaled by the drawing's and the entity's
    // linetype scales and the matrix's largest scale: 0.5 and −0.25, with scales 2 and 1 and a
    // matrix scale of 10, become 10 and −5.
    const int linetype = LinetypeOf(e, cx);
    if (precise_ || linetype < 0 || static_cast<size_t>(linetype) >= drawing_.linetypes.size())
      return {};
    std::vector<double> pattern = drawing_.linetypes[static_cast<size_t>(linetype)].pattern;
    const double scale = drawing_.linetypeScale * e.linetypeScale * cx.m.MaxScale();
    for (double& v : pattern) v *= scale;
    return pattern;
  }

  void Stroke(const std::vector<Point>& points, const Entity& e, const Context& cx,
              COLORREF colour) {
    const std::vector<double> pattern = Pattern(e, cx);
    // CutIntoDashes refuses patterns without length or with too many dashes; those lines are drawn
    // solid.
    if (!pattern.empty() && CutIntoDashes(points, pattern, kMaxDashes, &dashes_)) {
      // Each dash counts as a shape of its own: many dashed copies must not run away.
      size_t kept = 0;
      // Dashes are kept while the limits allow; the rest are dropped before the single Polylines
      // call.
      for (; kept < dashes_.size() && !Exhausted(); ++kept) Emit(dashes_[kept].size());
      dashes_.resize(kept);
      sink_->Polylines(dashes_, colour, Width(e, cx));
      return;
    }
    sink_->Polyline(points, colour, Width(e, cx));
  }

  void WidePath(const Entity& e, const Context& cx, COLORREF colour) {
    // The colour is settled here once. Bands come filled when fills are on, otherwise as closed
    // outlines of width 0; thin runs still get the linetype through Stroke.
    const COLORREF shown = Shown(colour);
    WideBands(
        e, cx.m, precise_,
        [&](const std::vector<Point>& ring) {
          Emit(ring.size());
          if (options_.fills) {
            sink_->Polygons(ring, {static_cast<std::uint32_t>(ring.size())}, shown);
          } else {
            std::vector<Point> outline = ring;
            outline.push_back(ring.front());
            sink_->Polyline(outline, shown, 0);
          }
        },
        [&](const std::vector<Point>& line) {
          Emit(line.size());
          Stroke(line, e, cx, shown);
        });
  }

  // The part of a ray or construction line inside the device bounds (Liang-Barsky).
  void Infinite(const Entity& e, const Context& cx, COLORREF colour) {
    // Precise walks and walks without a device box leave rays out, so rays add nothing to the
    // extents.
    if (precise_ || bounds_.empty || e.points.size() < 2) return;
    const Point a = cx.m.Apply(e.points[0]), b = cx.m.Apply(e.points[1]);
    const Point d{b.x - a.x, b.y - a.y};
    // A ray (infinite 1) starts at its first point, so t ≥ 0; other infinite lines run both ways.
    double t0 = e.infinite == 1 ? 0 : -INFINITY, t1 = INFINITY;
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - bounds_.minX, bounds_.maxX - a.x, a.y - bounds_.minY,
                         bounds_.maxY - a.y};
    // Each side of the box narrows the range of t: entering sides raise t0 and leaving sides lower
    // t1. From (5,5) along (1,0) in a box from 0 to 10, this gives t0 = −5 and t1 = 5, the line
    // from (0,5) to (10,5).
    for (int i = 0; i < 4; ++i) {
      // A line parallel to a side lies wholly outside that side or runs on inside it.
      if (p[i] == 0) {
        if (q[i] < 0) return;
        continue;
      }
      const double t = q[i] / p[i];
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
    // A line that misses the box ends with t0 above t1, and a zero direction leaves the ends
    // infinite; either way nothing is drawn.
    if (!(t0 <= t1) || !std::isfinite(t0) || !std::isfinite(t1)) return;
    Emit(2);
    Stroke({{a.x + d.x * t0, a.y + d.y * t0}, {a.x + d.x * t1, a.y + d.y * t1}}, e, cx,
           Shown(colour));
  }

  void Path(const Entity& e, const Context& cx, COLORREF colour) {
    if (e.points.empty()) return;
    // Infinite lines are handled first, then wide paths, then the rest, so a path with widths
    // never reaches the code below.
    if (e.infinite != 0) return Infinite(e, cx, colour);
    if (!e.widths.empty()) return WidePath(e, cx, colour);
    // One buffer for every path of the walk: arrays repeat small paths hundreds of thousands
    // of times.
    std::vector<Point>& points = path_;
    if (e.bulges.empty())
      points.assign(e.points.begin(), e.points.end());
    else
      points =
          BulgedPath(e.points, e.bulges, e.closed, precise_ ? 1e6 : cx.m.MaxScale(), PointsLeft());
    // A closed path without bulges repeats its first point to close the shape; BulgedPath gets the
    // closed flag instead. A closed path of two points stays one segment.
    if (e.closed && e.bulges.empty() && points.size() > 2) points.push_back(points.front());
    for (Point& p : points) p = cx.m.Apply(p);
    Emit(points.size());
    Stroke(points, e, cx, Shown(colour));
  }

  void Arc(const Entity& e, const Context& cx, COLORREF colour) {
    // Equal start and end mean a whole circle. It is drawn as a device circle only when the matrix
    // keeps circles round and the line is solid; any other arc is sampled.
    const bool whole = e.start == e.end;
    if (whole && cx.m.IsSimilarity() && Pattern(e, cx).empty()) {
      Emit();
      sink_->Circle(cx.m.Apply(e.points[0]), e.radius * cx.m.MaxScale(), Shown(colour),
                    Width(e, cx));
      return;
    }
    const double start = whole ? 0 : e.start, end = whole ? kTwoPi : e.end;
    Curve(e, cx, colour, {e.radius, 0}, {0, e.radius}, start, end);
  }

  void EllipseArc(const Entity& e, const Context& cx, COLORREF colour) {
    const Point major = e.majorAxis;
    // The minor axis is the major axis turned a quarter turn counter-clockwise and scaled by the
    // ratio: major (2,0) with ratio 0.5 gives (0,1).
    const Point minor{-major.y * e.ratio, major.x * e.ratio};
    const bool whole = e.start == e.end;
    Curve(e, cx, colour, major, minor, whole ? 0 : e.start, whole ? kTwoPi : e.end);
  }

  void Curve(const Entity& e, const Context& cx, COLORREF colour, Point major, Point minor,
             double start, double end) {
    const Point centre = cx.m.Apply(e.points[0]);
    const Point dMajor = Linear(cx.m, major), dMinor = Linear(cx.m, minor);
    // Segment counts follow the longer device axis.
    const double radius = std::max(std::hypot(dMajor.x, dMajor.y), std::hypot(dMinor.x, dMinor.y));
    // Extents need the curve's ends and its leftmost, rightmost, lowest and highest points
    // alone: every other point lies between them.
    const int segments = precise_ ? 1 : ArcSegments(end - start, radius);
    std::vector<double> ts;
    for (int i = 0; i <= segments; ++i) ts.push_back(start + (end - start) * i / segments);
    if (precise_) {
      // Each family of extreme points repeats every half turn from its base; the angles may lie
      // any number of turns away from it, and the sweep is at most a turn.
      for (double base : {std::atan2(dMinor.x, dMajor.x), std::atan2(dMinor.y, dMajor.y)}) {
        // first is the smallest half-turn count that reaches start. Four steps from there cover a
        // sweep of up to a full turn. Only angles strictly between the ends are added, since the
        // ends are already in.
        const double first = std::ceil((start - base) / std::numbers::pi);
        for (int k = 0; k < 4; ++k) {
          const double t = base + (first + k) * std::numbers::pi;
          if (t > start && t < end) ts.push_back(t);
        }
      }
      // Sorted so the points run along the curve in order.
      std::sort(ts.begin(), ts.end());
    }
    std::vector<Point> points;
    points.reserve(ts.size());
    for (double t : ts) {
      const double cs = std::cos(t), sn = std::sin(t);
      points.push_back(
          {centre.x + cs * dMajor.x + sn * dMinor.x, centre.y + cs * dMajor.y + sn * dMinor.y});
    }
    Emit(points.size());
    Stroke(points, e, cx, Shown(colour));
  }

  // A pattern hatch shows its pattern lines alone, as CAD programs do; its boundary counts only
  // for the extents.
  void HatchPattern(const Entity& e, const Context& cx, COLORREF colour) {
    // dashes_ collects the pieces as two-point runs and sends them in one Polylines call. Pieces
    // are capped at the primitives still allowed, clamped at 0.
    dashes_.clear();
    HatchPieces(e.points, e.ringSizes, e.hatchLines, kMaxHatchLines,
                static_cast<size_t>(std::max(0LL, limits_.maxPrimitives - spent_)),
                [&](Point a, Point b) {
                  Emit(2);
                  dashes_.push_back({cx.m.Apply(a), cx.m.Apply(b)});
                });
    sink_->Polylines(dashes_, Shown(colour), Width(e, cx));
  }

  void Fill(const Entity& e, const Context& cx, COLORREF colour) {
    if (e.points.empty()) return;
    // Non-solid hatches with pattern lines show those lines. Precise walks fall through to the
    // boundary instead, so the extents cover it.
    if (!e.filled && !e.hatchLines.empty() && !precise_) return HatchPattern(e, cx, colour);
    // A background fill is painted in the view's background colour, without passing through Shown.
    if (e.background) {
      std::vector<Point> points = e.points;
      for (Point& p : points) p = cx.m.Apply(p);
      Emit(points.size());
      sink_->Polygons(points, e.ringSizes, options_.background);
      return;
    }
    std::vector<Point> points = e.points;
    for (Point& p : points) p = cx.m.Apply(p);
    Emit(points.size());
    // Solid fills become polygons when fills are on; otherwise each ring is outlined.
    if (e.filled && options_.fills) {
      sink_->Polygons(points, e.ringSizes, Shown(colour));
      return;
    }
    size_t at = 0;
    for (std::uint32_t size : e.ringSizes) {
      // A ring size that runs past the points stops the outlines there.
      if (at + size > points.size()) break;
      std::vector<Point> ring(points.begin() + at, points.begin() + at + size);
      at += size;
      // Each ring is closed by repeating its first point; a ring of one point stays a single
      // point.
      if (ring.size() > 1) ring.push_back(ring.front());
      sink_->Polyline(ring, Shown(colour), Width(e, cx));
    }
  }

  // The text's frame: device vectors along its baseline and up its letters, per drawing unit.
  struct TextFrame {
    Point along, up;
  };

  void Text(const Entity& e, const Context& cx, int layer, COLORREF colour) {
    const drawing::Text& t = e.text;
    // Text option 0 hides all texts.
    if (options_.text == 0) return;
    // Attribute definitions show only at the top level, not inside inserted blocks.
    if (t.isDefinition && cx.depth > 0) return;
    if (t.isAttribute && !options_.attributes) return;
    const FontChoice& font = FontOf(t.font);
    double rotation = t.rotation, height = t.height, widthFactor = t.widthFactor;
    // The advance of a single-line text's one line at capital height 1; multiline texts come with
    // their pieces already laid out.
    double advance = t.multiline || t.lines.empty() ? 0 : TextAdvance(font, t.lines[0]);
    if (t.spread != 0 && e.points.size() > 1 && advance > 0) {
      // Aligned text is as high as it must be to span its points, fit text as wide.
      const double dx = e.points[1].x - e.points[0].x, dy = e.points[1].y - e.points[0].y;
      const double span = std::hypot(dx, dy);
      if (span > 0) {
        rotation = std::atan2(dy, dx);
        // Spread 3 scales the height so the text spans its points; any other spread scales the
        // width factor. With span 10 and advance 5, that gives height 10 / (5 × 1) = 2 at width
        // factor 1, or width factor 10 / (5 × 1) = 2 at height 1.
        if (t.spread == 3)
          height = span / (advance * widthFactor);
        else
          widthFactor = span / (advance * height);
      }
    }
    // A mirrored text runs backwards or hangs upside down from its position.
    const double along = t.backwards ? -1 : 1, upward = t.upsideDown ? -1 : 1;
    const Point dir{along * std::cos(rotation), along * std::sin(rotation)};
    // up is dir turned a quarter turn counter-clockwise, and each is flipped on its own for
    // backwards or upside-down text.
    const Point up{-upward * std::sin(rotation), upward * std::cos(rotation)};
    // Only the matrix's linear part is used, since the frame holds directions, not positions.
    const TextFrame frame{Linear(cx.m, dir), Linear(cx.m, up)};
    const Point at = e.points[0];
    if (t.multiline) {
      for (const TextPiece& p : t.pieces) {
        // Each piece's offset is measured along the text and up from the insertion point, in
        // drawing units.
        const Point start{at.x + dir.x * p.at.x + up.x * p.at.y,
                          at.y + dir.y * p.at.x + up.y * p.at.y};
        // A piece with its own colour resolves it like an entity's colour, through the text's
        // layer and the insert around it.
        const COLORREF shown = p.ownColour ? Shown(Resolve(p.colour, layer, cx)) : Shown(colour);
        Piece(cx, frame, start, dir, up, p, shown);
      }
      return;
    }
    if (t.lines.empty() || t.lines[0].empty()) return;
    const FaceMetrics metrics = MetricsOf(font);
    // Bottom, middle and top alignments become the baseline they put the letters on.
    double lift = 0;
    // Example: height 2, descender 0.25 and capital 1 put the baseline 0.5 above the point. Middle
    // and top alignments move it down by half the height and by the whole height.
    if (t.vertical == 1) lift = height * metrics.descender / metrics.capital;
    if (t.vertical == 2) lift = -height / 2;
    if (t.vertical == 3) lift = -height;
    TextPiece line;
    line.text = t.lines[0];
    line.height = height;
    line.widthFactor = widthFactor;
    line.oblique = t.oblique;
    line.font = t.font;
    // The line's width in drawing units, which horizontal alignment and the text box rely on.
    line.width = advance * height * widthFactor;
    Run(cx, frame, {at.x + up.x * lift, at.y + up.y * lift}, line, t.horizontal, Shown(colour));
  }

  const FontChoice& FontOf(int index) const {
    // Out-of-range indices get a default font. It is static, so it outlives the walk and the
    // pointer kept in a TextRun stays valid.
    static const FontChoice fallback;
    return index >= 0 && static_cast<size_t>(index) < drawing_.fonts.size()
               ? drawing_.fonts[static_cast<size_t>(index)]
               : fallback;
  }

  void Run(const Context& cx, const TextFrame& frame, Point start, const TextPiece& p,
           int horizontal, COLORREF colour) {
    const double scaleUp = std::hypot(frame.up.x, frame.up.y);
    const double scaleAlong = std::hypot(frame.along.x, frame.along.y);
    TextRun run;
    run.anchor = cx.m.Apply(start);
    run.text = p.text;
    run.height = p.height * scaleUp;
    // The device height follows the up vector, and the width factor takes the ratio of the along
    // and up scales. A matrix scaling x by 2 and y by 1 doubles a level text's width factor; the
    // floor keeps the result finite when up vanishes.
    run.widthFactor = p.widthFactor * scaleAlong / std::max(scaleUp, 1e-300);
    run.oblique = p.oblique;
    run.angle = std::atan2(-frame.along.y, frame.along.x);  // device y points down
    run.dir = Unit(frame.along);
    run.up = Unit(frame.up);
    run.horizontal = horizontal;
    run.font = &FontOf(p.font);
    run.width = p.width * scaleAlong;
    Emit();
    sink_->Text(run, colour);
  }

  // A piece of a multiline text: its letters, the lines drawn with them, or a fraction's bar.
  void Piece(const Context& cx, const TextFrame& frame, Point start, Point dir, Point up,
             const TextPiece& p, COLORREF colour) {
    // Pieces without letters draw only their lines.
    if (!p.text.empty()) Run(cx, frame, start, p, 0, colour);
    // Each line starts `height` up from the piece's start and ends `length` along and `rise`
    // higher, in drawing units, before mapping to the device.
    auto line = [&](double height, double length, double rise = 0) {
      const Point a{start.x + up.x * height, start.y + up.y * height};
      const Point b{a.x + dir.x * length + up.x * rise, a.y + dir.y * length + up.y * rise};
      Emit(2);
      sink_->Polyline({cx.m.Apply(a), cx.m.Apply(b)}, colour, 0);
    };
    // A fraction bar runs from the piece's start and rises by barRise; decorations span the
    // piece's width at fixed fractions of its height.
    if (p.bar > 0) line(0, p.bar, p.barRise);
    if (p.decorations & kUnderline) line(-0.2 * p.height, p.width);
    if (p.decorations & kOverline) line(1.2 * p.height, p.width);
    if (p.decorations & kStrikeThrough) line(0.5 * p.height, p.width);
  }

  void Insert(const Entity& e, const Context& cx, int layer, COLORREF colour) {
    const drawing::Insert& in = e.insert;
    // Inserts naming no valid block are skipped.
    if (in.block < 0 || static_cast<size_t>(in.block) >= drawing_.blocks.size()) return;
    // The depth limit and the per-block flag stop recursion: a block met again inside itself is
    // skipped. The flag is cleared on return, so sibling inserts may use the block again.
    if (cx.depth >= limits_.maxDepth || onStack_[static_cast<size_t>(in.block)]) return;
    const Block& block = drawing_.blocks[static_cast<size_t>(in.block)];
    onStack_[static_cast<size_t>(in.block)] = true;
    // The insert's layer, colour and linetype become what its block's layer-0 and BYBLOCK entities
    // take.
    Context inner;
    inner.depth = cx.depth + 1;
    inner.layer = layer;
    inner.byBlock = colour;
    inner.linetype = LinetypeOf(e, cx);
    // place and shape are built once, and each copy in an array only adds its cell's offset
    // between them.
    const Matrix place = cx.m.Then(Matrix::Translate(e.points[0].x, e.points[0].y))
                             .Then(Matrix::Rotate(in.rotation));
    const Matrix shape =
        Matrix::Scale(in.scaleX, in.scaleY).Then(Matrix::Translate(-block.base.x, -block.base.y));
    // rows × columns copies, so 3 × 4 gives 12 walks, each counted as a visit; the loops stop as
    // soon as a limit is reached.
    for (int r = 0; r < in.rows && !Exhausted(); ++r) {
      for (int c = 0; c < in.columns && !Exhausted(); ++c) {
        ++visits_;
        inner.m =
            place.Then(Matrix::Translate(c * in.columnSpacing, r * in.rowSpacing)).Then(shape);
        Walk(block, inner);
      }
    }
    onStack_[static_cast<size_t>(in.block)] = false;
  }

  static Point Unit(Point v) {
    const double length = std::hypot(v.x, v.y);
    // A zero vector gives (1,0), so a run always has a direction.
    return length > 0 ? Point{v.x / length, v.y / length} : Point{1, 0};
  }

  static Point Linear(const Matrix& m, Point v) {
    // Uses the matrix's linear part alone, for directions and axes.
    return {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y};
  }

  const Drawing& drawing_;
  const ViewOptions& options_;
  bool precise_;
  PrimitiveSink* sink_;
  WalkLimits limits_;
  // One flag per block, set while that block is being walked.
  std::vector<bool> onStack_;
  int layer_ = 0;   // of the entity being walked
  Extents bounds_;  // device box rays and construction lines are drawn across
  // Shared by Stroke and HatchPattern and reused across calls.
  std::vector<std::vector<Point>> dashes_;
  std::vector<Point> path_;
  // Primitives, visits and points so far, compared with limits_.
  long long spent_ = 0;
  long long visits_ = 0;
  long long points_ = 0;
};

// Grows one box around every point a walk produces: circles add their bounding square and texts
// the four corners from TextBox. Colours and widths are ignored.
class ExtentsSink final : public PrimitiveSink {
 public:
  Extents result;

  void Polyline(const std::vector<Point>& points, COLORREF, double) override {
    for (const Point& p : points) Add(p);
  }
  void Polygons(const std::vector<Point>& points, const std::vector<std::uint32_t>&,
                COLORREF) override {
    for (const Point& p : points) Add(p);
  }
  void Circle(Point centre, double radius, COLORREF, double) override {
    Add({centre.x - radius, centre.y - radius});
    Add({centre.x + radius, centre.y + radius});
  }
  void Dot(Point at, COLORREF) override { Add(at); }
  void Text(const TextRun& run, COLORREF) override {
    Point corners[4];
    TextBox(run, corners);
    for (const Point& p : corners) Add(p);
  }

 private:
  void Add(Point p) { result.Include(p); }
};

}  // namespace

// Weighs the background's channels into a luminance: 128 or more gives black, anything less white.
// A white background gives 255, so black.
COLORREF ContrastingColour(COLORREF background) {
  const double luminance =
      0.299 * GetRValue(background) + 0.587 * GetGValue(background) + 0.114 * GetBValue(background);
  return luminance >= 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// Horizontal 1 centres the box on the anchor and 2 ends it there, so width 10 centred spans −5 to
// 5 along the text. The box reaches the descender below the baseline and the ascender above it,
// both scaled from capital height, and leans by the tangent of the oblique angle.
void TextBox(const TextRun& run, Point corners[4]) {
  const FaceMetrics metrics = MetricsOf(run.font ? *run.font : FontChoice());
  const double width = run.width;
  double left = 0;
  if (run.horizontal == 1) left = -width / 2;
  if (run.horizontal == 2) left = -width;
  const double bottom = -run.height * metrics.descender / metrics.capital;
  const double top = run.height * metrics.ascender / metrics.capital;
  const double slant = std::tan(run.oblique);
  const Point box[4] = {{left, bottom}, {left + width, bottom}, {left + width, top}, {left, top}};
  for (int i = 0; i < 4; ++i) {
    const double along = box[i].x + slant * box[i].y;
    corners[i] = {run.anchor.x + along * run.dir.x + box[i].y * run.up.x,
                  run.anchor.y + along * run.dir.y + box[i].y * run.up.y};
  }
}

WalkCost WalkBlock(const Drawing& drawing, const Block& block, const Matrix& toDevice,
                   const ViewOptions& options, bool precise, PrimitiveSink* sink,
                   const WalkLimits& limits, const Extents* bounds) {
  Walker walker(drawing, options, precise, sink, limits);
  // Bounds, given in drawing coordinates, are needed only for rays, which precise walks leave out.
  if (bounds != nullptr && !bounds->empty && !precise) {
    // The bounds as the device sees them: the box around their four corners.
    Extents device;
    for (const Point& corner :
         {Point{bounds->minX, bounds->minY}, Point{bounds->maxX, bounds->minY},
          Point{bounds->maxX, bounds->maxY}, Point{bounds->minX, bounds->maxY}}) {
      device.Include(toDevice.Apply(corner));
    }
    walker.SetDeviceBounds(device);
  }
  Walker::Context cx;
  cx.m = toDevice;
  // Compared by address: only the drawing's own model space counts.
  cx.topLevelIsModel = &block == &drawing.modelSpace;
  walker.Walk(block, cx);
  return walker.Cost();
}

Extents BlockExtents(const Drawing& drawing, const Block& block, const WalkLimits& limits,
                     WalkCost* cost) {
  ExtentsSink sink;
  // An identity matrix, default options and a precise walk give extents in drawing coordinates,
  // with dashes, rays and hatch patterns left out.
  const WalkCost spent = WalkBlock(drawing, block, Matrix(), ViewOptions(), true, &sink, limits);
  if (cost != nullptr) *cost = spent;
  return sink.result;
}

}  // namespace drawing

namespace drawing {

// The negative y scale flips device y. The extents' centre, moved by the pan, is the point placed
// in the middle of the viewport box.
Matrix ViewMatrix(const Extents& extents, double degrees, double x, double y, double width,
                  double height, double panX, double panY, double scaleX, double scaleY) {
  const double cx = (extents.minX + extents.maxX) / 2 + panX;
  const double cy = (extents.minY + extents.maxY) / 2 + panY;
  return Matrix::Translate(x + width / 2, y + height / 2)
      .Then(Matrix::Scale(scaleX, -scaleY))
      .Then(Matrix::Rotate(degrees * std::numbers::pi / 180))
      .Then(Matrix::Translate(-cx, -cy));
}

}  // namespace drawing
