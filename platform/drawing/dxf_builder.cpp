/*
 * Turns DXF group code and value pairs into a Drawing by collecting them as text and having dxflib
 * parse that text, with the nested Adapter receiving dxflib's callbacks. Feed appends each pair.
 * FeedEntity and FeedHatchPattern set aside data dxflib does not read and feed a POINT whose first
 * coordinate is 1e300 or 2e300 and whose second is an index; addPoint later swaps that point for
 * the data set aside. Finish runs the parse, closes the last multi-part entity, turns insert block
 * names into block indices and lists the blocks to report. The callbacks share a current
 * container, a current entity and a state that says which multi-part entity takes the parts that
 * follow, while budgets from ReadLimits cap entities, sampled points and text lines.
 */
#include "platform/drawing/dxf_builder.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <sstream>

#include "platform/drawing/font_map.h"
#include "platform/drawing/geometry.h"
#include "platform/drawing/mtext_layout.h"
#include "platform/drawing/text_codes.h"
#include "platform/drawing/text_measure.h"
#include "platform/win/codepage.h"

namespace drawing {
namespace {

// Multiplies degrees into radians; DXF angles for arcs, inserts and text styles arrive in degrees.
constexpr double kDegrees = std::numbers::pi / 180;
constexpr int kHatchArcSegments = 64;  // per whole turn
// Upper bound for both the column and the row count of an insert array, so one insert can repeat
// its block at most 1000 by 1000 times.
constexpr int kMaxArrayCount = 1000;
constexpr size_t kMaxValueBytes = 1000;
constexpr size_t kMaxFonts = 256;  // fonts named by a drawing; texts in others take the first
constexpr double kMaxOblique = 85 * kDegrees;
constexpr size_t kMaxDashes = 64;
// The text fed as group 10 must parse back to exactly kStandIn, since addPoint compares with ==;
// "1e300" does, and so does "2e300" for the pattern pair.
constexpr char kStandInX[] = "1e300";
constexpr double kStandIn = 1e300;
constexpr char kPatternStandInX[] = "2e300";
constexpr double kPatternStandIn = 2e300;

// Block flags that keep a block off the list: anonymous, external reference, overlay,
// dependent on an external reference.
constexpr int kUnlistedBlockFlags = 1 | 4 | 8 | 16;

// Upper-cases ASCII letters only and leaves every other byte as it is, so "Layer1" and "LAYER1"
// give the same key. Every name map in the adapter is keyed this way.
std::string Key(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// A block is listed only if its name is non-empty, does not begin with '*', has no '|' and has
// none of the kUnlistedBlockFlags bits set.
bool Listed(const Block& block) {
  return !block.name.empty() && block.name[0] != '*' && block.name.find('|') == std::string::npos &&
         (block.flags & kUnlistedBlockFlags) == 0;
}

// Rejects NaN, infinities and any magnitude of 1e13 or more; for example, 1e13 itself fails.
bool Sane(double v) { return std::isfinite(v) && std::fabs(v) < 1e13; }

// dxflib leaves the fields of an edge that lacks their groups unset; its direction flag is read
// as a byte so that such a value is not taken for a bool.
bool CounterClockwise(const DL_HatchEdgeData& edge) {
  unsigned char raw = 0;
  std::memcpy(&raw, &edge.ccw, 1);
  return raw != 0;
}

// Type 2 edges are circular arcs and need a positive radius. Any other type that reaches this
// check is taken as elliptic and needs a non-zero major axis and a positive ratio.
bool ArcEdgeSane(const DL_HatchEdgeData& edge) {
  if (!Sane(edge.cx) || !Sane(edge.cy) || !Sane(edge.angle1) || !Sane(edge.angle2)) return false;
  if (edge.type == 2) return Sane(edge.radius) && edge.radius > 0;
  return Sane(edge.mx) && Sane(edge.my) && (edge.mx != 0 || edge.my != 0) && Sane(edge.ratio) &&
         edge.ratio > 0;
}

// The arc or elliptic arc of a hatch edge, appended to a ring; `fine` false: just its ends
// and middle.
void AppendEdgeArc(const DL_HatchEdgeData& edge, bool fine, std::vector<Point>* ring) {
  if (!ArcEdgeSane(edge)) return;
  const bool ccw = CounterClockwise(edge);
  // A circle is handled as an ellipse whose axes have equal length. An elliptic edge gets its
  // minor axis by turning the major axis a quarter turn counter-clockwise and scaling it by the
  // ratio.
  Point major{edge.radius, 0}, minor{0, edge.radius};
  if (edge.type == 3) {
    major = {edge.mx, edge.my};
    minor = {-edge.my * edge.ratio, edge.mx * edge.ratio};
  }
  double start = edge.angle1, end = edge.angle2;
  // Clockwise arcs are sampled as the mirrored counter-clockwise span; for example, 0 to 90
  // becomes -90 to 0. The points are reversed afterwards so the ring still runs in the file's
  // direction.
  if (!ccw) start = -start, end = -end, std::swap(start, end);
  end = ArcEnd(start, end);
  std::vector<Point> points;
  // Segment count is proportional to the swept angle: a quarter turn gives 64 * 0.25 = 16
  // segments, and nothing gives fewer than 2. Once the sampling budget is used up, the arc is
  // reduced to 2 segments.
  const int segments = fine ? std::max(2, static_cast<int>(kHatchArcSegments * (end - start) /
                                                           (2 * std::numbers::pi)))
                            : 2;
  AppendEllipseArc({edge.cx, edge.cy}, major, minor, start, end, segments, &points);
  if (!ccw) std::reverse(points.begin(), points.end());
  ring->insert(ring->end(), points.begin(), points.end());
}

}  // namespace

// Receives dxflib's callbacks and writes layers, linetypes, styles, blocks and entities straight
// into the Drawing it was given.
class DxfBuilder::Adapter final : public DL_CreationAdapter {
 public:
  Adapter(Drawing* drawing, const ReadLimits& limits)
      : drawing_(drawing),
        sampledLeft_(limits.maxSampledPoints),
        entitiesLeft_(limits.maxEntities),
        standInsLeft_(limits.maxEntities),
        textLinesLeft_(limits.maxTextLines) {
    // Layer "0" exists from the start at index 0, so entities on it resolve even without a layer
    // table. A file's own "0" layer replaces this entry in addLayer.
    drawing_->layers.push_back({"0", Colour{7}, false, false});
    layerIndex_["0"] = 0;
    // dxflib reads an MTEXT's rotation (group 50) as radians for files an old dxflib wrote and
    // as degrees for the rest, going by a version it sets only from a "dxflib" comment and
    // else leaves unset: the same file turned its texts differently from one opening to the
    // next. Degrees, as CAD programs write it, unless the file's own comment says otherwise.
    Feed(999, "dxflib 3.26.4.0");
  }

  // Pairs go out in dxflib's two-line form, code line then value line, and are only parsed when
  // Finish runs.
  void Feed(int code, std::string_view value) {
    text_ += std::to_string(code);
    text_ += '\n';
    text_ += value.substr(0, kMaxValueBytes);  // dxflib stops at a longer line
    text_ += '\n';
  }

  // dxflib sees a point no real one can be (the reader drops coordinates that large) and hands
  // it back in its place; its second coordinate says which entity it stands for.
  bool FeedEntity(Entity entity) {
    // standInsLeft_ equals the entity budget, so once that many entities are set aside, later ones
    // are refused and the caller feeds none of their groups.
    if (standIns_.size() >= standInsLeft_) return false;  // none of them would be kept
    Feed(0, "POINT");
    Feed(10, kStandInX);
    // The index goes out as group 20, so addPoint reads it back as the y coordinate.
    Feed(20, std::to_string(standIns_.size()));
    standIns_.push_back(std::move(entity));
    return true;
  }

  void FeedHatchPattern(std::vector<HatchLine> lines, const Normal& normal) {
    // A hatch with no pattern lines and the default normal needs nothing set aside, and no POINT
    // is fed for it.
    if ((lines.empty() && normal.IsDefault()) || patterns_.size() >= standInsLeft_) return;
    Feed(0, "POINT");
    Feed(10, kPatternStandInX);
    Feed(20, std::to_string(patterns_.size()));
    patterns_.push_back({std::move(lines), normal});
  }

  // The parse can only run once, since text_ is moved into the stream and emptied.
  void Finish() {
    std::istringstream stream(std::move(text_));
    text_.clear();
    dxf_.in(stream, this);
    // The last multi-part entity has no following entity or block end to close it, so it is closed
    // here.
    EndComplexEntity();
    ResolveInserts(&drawing_->modelSpace);
    for (Block& block : drawing_->blocks) ResolveInserts(&block);
    // Only the first block of each upper-cased name is reported, so a later duplicate of that name
    // is skipped.
    for (size_t i = 0; i < drawing_->blocks.size(); ++i)
      if (Listed(drawing_->blocks[i]) && firstOfName_[Key(drawing_->blocks[i].name)] == i)
        drawing_->reported.push_back(static_cast<int>(i));
  }

  // ---- Header and tables ----

  void setVariableInt(const std::string& key, int value, int) override {
    if (key == "$INSUNITS") drawing_->insUnits = value;
  }
  void setVariableString(const std::string& key, const std::string& value, int) override {
    // Plain string comparison on the version code: "AC1024" counts as UTF-8 and "AC1018" does not.
    if (key == "$ACADVER") drawing_->utf8 = value >= "AC1021";
  }
  void setVariableDouble(const std::string& key, double value, int) override {
    // $CELTSCALE is left alone: it is the scale new entities get, and they carry it.
    if (key == "$LTSCALE" && value > 0 && Sane(value)) drawing_->linetypeScale = value;
  }

  // dxflib hands over a linetype's dashes as it reads them, and the linetype itself after.
  void addLinetypeDash(double length) override {
    if (Sane(length) && dashes_.size() < kMaxDashes) dashes_.push_back(length);
  }
  // Dashes arrive before their linetype, so they are taken from dashes_ here and the buffer is
  // emptied for the next linetype. A repeated name, or one LinetypeOf already reserved, keeps its
  // index and gets the new dashes.
  void addLinetype(const DL_LinetypeData& data) override {
    Linetype linetype{data.name, std::move(dashes_)};
    dashes_.clear();
    const auto [it, added] = linetypeIndex_.emplace(Key(data.name), drawing_->linetypes.size());
    if (added)
      drawing_->linetypes.push_back(std::move(linetype));
    else
      drawing_->linetypes[it->second] = std::move(linetype);
  }

  void addLayer(const DL_LayerData& data) override {
    Layer layer;
    layer.name = data.name;
    // A negative colour number marks the layer as off; its absolute value is clamped to 1..255.
    // For example, -3 gives colour 3 with the layer off, and 0 gives 1.
    const int aci = attributes.getColor();
    layer.colour.aci = std::clamp(std::abs(aci), 1, 255);
    if (attributes.getColor24() >= 0) {
      layer.colour.isTrueColour = true;
      layer.colour.rgb = TrueColour(attributes.getColor24());
    }
    layer.frozen = (data.flags & 1) != 0;
    layer.off = data.off || aci < 0;
    // Any negative index (by layer or by block) is replaced by continuous.
    layer.linetype = LinetypeOf(attributes.getLinetype());
    if (layer.linetype < 0) layer.linetype = kContinuous;  // a layer's can't be by layer
    // A layer read again, or first created by LayerOf for an entity, keeps its index and takes the
    // new definition.
    auto [it, added] = layerIndex_.emplace(Key(data.name), drawing_->layers.size());
    if (added)
      drawing_->layers.push_back(layer);
    else
      drawing_->layers[it->second] = layer;
  }

  void addTextStyle(const DL_StyleData& data) override {
    TextStyle style;
    style.name = data.name;
    style.font = FontIndex(FontForFile(data.primaryFontFile));
    // Width factors outside (0, 100) and oblique angles of 85 degrees or more keep the TextStyle
    // defaults.
    if (data.widthFactor > 0 && data.widthFactor < 100) style.widthFactor = data.widthFactor;
    const double oblique = data.obliqueAngle * kDegrees;
    if (std::fabs(oblique) < kMaxOblique) style.oblique = oblique;
    styles_[Key(data.name)] = style;
  }

  // ---- Blocks ----

  void addBlock(const DL_BlockData& data) override {
    EndComplexEntity();
    std::string key = Key(data.name);
    // R12 writers name the spaces with a '$'.
    if (key == "*MODEL_SPACE" || key == "$MODEL_SPACE") {
      container_ = &drawing_->modelSpace;
      return;
    }
    Block block;
    block.name = data.name;
    // Renaming the '$' form to '*' keeps these blocks off the reported list and gives them the
    // same key as "*PAPER_SPACE" names.
    if (key.starts_with("$PAPER_SPACE")) {
      block.name[0] = '*';
      key[0] = '*';
    }
    block.flags = data.flags;
    block.base = {data.bpx, data.bpy};
    // emplace keeps the index of the first block of a name; inserts resolve to that one in
    // ResolveInserts.
    firstOfName_.emplace(key, drawing_->blocks.size());
    drawing_->blocks.push_back(std::move(block));
    container_ = &drawing_->blocks.back();
  }
  void endBlock() override {
    EndComplexEntity();
    // Entities after a block end, even those outside any block section, go to model space.
    container_ = &drawing_->modelSpace;
  }

  // ---- Simple entities ----

  void addPoint(const DL_PointData& d) override {
    // A first coordinate equal to kStandIn or kPatternStandIn means the point was fed by
    // FeedEntity or FeedHatchPattern, and its y is the index of what was set aside. An index out
    // of range is dropped.
    if (d.x == kStandIn) return AddStandIn(d.y);
    if (d.x == kPatternStandIn) {
      if (d.y >= 0 && d.y < static_cast<double>(patterns_.size()))
        nextPattern_ = std::move(patterns_[static_cast<size_t>(d.y)]);
      return;
    }
    Add(EntityKind::kPoint).points = {{d.x, d.y}};
  }
  void addLine(const DL_LineData& d) override {
    Add(EntityKind::kPath).points = {{d.x1, d.y1}, {d.x2, d.y2}};
  }
  void addXLine(const DL_XLineData& d) override { AddInfinite(d.bx, d.by, d.dx, d.dy, 2); }
  void addRay(const DL_RayData& d) override { AddInfinite(d.bx, d.by, d.dx, d.dy, 1); }
  void addArc(const DL_ArcData& d) override {
    // Written as !(r > 0) so a NaN radius is rejected along with zero and negative ones.
    if (!(d.radius > 0)) return;
    Entity& e = Add(EntityKind::kArc);
    e.points = {{d.cx, d.cy}};
    e.radius = d.radius;
    e.start = d.angle1 * kDegrees;
    // Angles are converted to radians first, then ArcEnd sets the end relative to the start.
    e.end = ArcEnd(e.start, d.angle2 * kDegrees);
  }
  void addCircle(const DL_CircleData& d) override {
    if (!(d.radius > 0)) return;
    Entity& e = Add(EntityKind::kArc);
    e.points = {{d.cx, d.cy}};
    e.radius = d.radius;
  }
  void addEllipse(const DL_EllipseData& d) override {
    // The ratio must lie in (0, 1] and the major axis must be non-zero. The angles are used as
    // given, without a degree conversion.
    if (!(d.ratio > 0 && d.ratio <= 1) || (d.mx == 0 && d.my == 0)) return;
    Entity& e = Add(EntityKind::kEllipse);
    e.points = {{d.cx, d.cy}};
    e.majorAxis = {d.mx, d.my};
    e.ratio = d.ratio;
    // A span within 1e-9 of a full turn is stored as start 0 and end 0.
    const bool whole = std::fabs(d.angle2 - d.angle1) >= 2 * std::numbers::pi - 1e-9;
    e.start = whole ? 0 : d.angle1;
    e.end = whole ? 0 : ArcEnd(d.angle1, d.angle2);
  }
  void addSolid(const DL_SolidData& d) override { AddQuad(d, true); }
  void addTrace(const DL_TraceData& d) override { AddQuad(d, true); }
  void add3dFace(const DL_3dFaceData& d) override { AddQuad(d, false); }

  // ---- Polylines, splines, leaders, hatches: a head, then their parts ----

  void addPolyline(const DL_PolylineData& d) override {
    // Mesh polylines (flags 16 or 64) still get an entity so that Add closes what came before.
    // EndComplexEntity then removes the entity and returns its slot to the budget.
    const bool mesh = (d.flags & (16 | 64)) != 0;
    Entity& e = Add(EntityKind::kPath);
    e.closed = (d.flags & 1) != 0;
    complex_ = mesh ? Complex::kIgnored : Complex::kPolyline;
  }
  void addVertex(const DL_VertexData& d) override {
    if (complex_ != Complex::kPolyline) return;
    Entity& e = Current();
    e.points.push_back({d.x, d.y});
    // Bulges stay empty until the first non-zero one, then are padded with zeros to match the
    // points. For example, bulges 0, 0, 0.5 give {0, 0, 0.5} at the third vertex.
    if (d.bulge != 0 || !e.bulges.empty()) {  // bulges are kept only once one is not 0
      e.bulges.resize(e.points.size() - 1, 0);
      e.bulges.push_back(d.bulge);
    }
  }

  void addSpline(const DL_SplineData& d) override {
    Add(EntityKind::kPath);
    complex_ = Complex::kSpline;
    spline_ = {};
    // Degree is capped at 10. The spline's points are only computed in EndComplexEntity, once
    // every control point, fit point and knot has arrived.
    spline_.degree = static_cast<int>(std::min(d.degree, 10u));
    spline_.closed = (d.flags & 1) != 0;
  }
  void addControlPoint(const DL_ControlPointData& d) override {
    if (complex_ != Complex::kSpline) return;
    spline_.controls.push_back({d.x, d.y});
    spline_.weights.push_back(d.w);
  }
  void addFitPoint(const DL_FitPointData& d) override {
    if (complex_ == Complex::kSpline) spline_.fits.push_back({d.x, d.y});
  }
  void addKnot(const DL_KnotData& d) override {
    if (complex_ == Complex::kSpline) spline_.knots.push_back(d.k);
  }

  void addLeader(const DL_LeaderData&) override {
    Add(EntityKind::kPath);
    complex_ = Complex::kLeader;
  }
  void addLeaderVertex(const DL_LeaderVertexData& d) override {
    if (complex_ == Complex::kLeader) Current().points.push_back({d.x, d.y});
  }

  void addHatch(const DL_HatchData& d) override {
    Entity& e = Add(EntityKind::kFill);
    e.filled = d.solid;
    // A pattern is kept only for non-solid hatches. The normal is always taken, and nextPattern_
    // is reset so each pattern serves a single HATCH.
    if (!d.solid) e.hatchLines = std::move(nextPattern_.lines);
    hatchNormal_ = nextPattern_.normal;
    nextPattern_ = {};
    complex_ = Complex::kHatch;
  }
  void addHatchLoop(const DL_HatchLoopData&) override {
    // Each loop starts a new ring of size 0, and following edges add to it. Rings left empty are
    // erased when the hatch ends.
    if (complex_ == Complex::kHatch) Current().ringSizes.push_back(0);
  }
  void addHatchEdge(const DL_HatchEdgeData& edge) override {
    if (complex_ != Complex::kHatch) return;
    Entity& e = Current();
    // An edge that arrives before any loop still gets a ring to count into.
    if (e.ringSizes.empty()) e.ringSizes.push_back(0);
    const size_t before = e.points.size();
    switch (edge.type) {
      case 0:
        AppendPolylineEdge(edge, &e.points);
        break;
      case 1:
        if (Sane(edge.x1) && Sane(edge.y1) && Sane(edge.x2) && Sane(edge.y2)) {
          e.points.push_back({edge.x1, edge.y1});
          e.points.push_back({edge.x2, edge.y2});
        }
        break;
      case 2:
      case 3:
        AppendEdgeArc(edge, sampledLeft_ > 0, &e.points);
        break;
      case 4:
        AppendSplineEdge(edge, &e.points);
        break;
      default:
        break;
    }
    // Only computed points draw on the sampling budget; line edges add just the two points they
    // hold.
    if (edge.type != 1) Spend(e.points.size() - before);  // lines are what the file holds
    e.ringSizes.back() += static_cast<std::uint32_t>(e.points.size() - before);
  }

  void endEntity() override { EndComplexEntity(); }
  void endSequence() override {
    EndComplexEntity();
    // After the sequence end, attributes no longer belong to an insert, so any that follow are
    // read as definitions.
    attributeOwner_ = false;
  }

  // ---- Texts and inserts ----

  void addText(const DL_TextData& d) override { AddText(d, false, false); }
  void addAttribute(const DL_AttributeData& d) override {
    // Attributes right after an insert are its values; any other is a block's definition
    // (the reader hands definitions over in this form, after a sequence end).
    const bool definition = !attributeOwner_;
    // AddText calls Add, which clears attributeOwner_, so the flag is set again below for the
    // attributes that follow.
    AddText(d, definition, !definition);
    // A block's own picture shows a definition by its tag, as CAD programs do: the default
    // value is what inserts start from, and it is often empty.
    if (definition) Current().text.lines = {ToAnsi(PlainText(d.tag))};
    attributeOwner_ = !definition;
  }
  void addMTextChunk(const std::string& text) override { mtextChunks_ += text; }
  void addMText(const DL_MTextData& d) override {
    Entity& e = Add(EntityKind::kText);
    e.points = {{d.ipx, d.ipy}};
    Text& t = e.text;
    // Chunks of long MTEXT arrive before the entity itself and are joined in the order read.
    const std::string raw = mtextChunks_ + d.text;
    // At least one line is always allowed, even with the line budget at zero. The lines taken are
    // then subtracted, stopping at zero.
    for (std::string& line : PlainMText(raw, std::max<size_t>(textLinesLeft_, 1)))
      t.lines.push_back(ToAnsi(line));
    textLinesLeft_ -= std::min(t.lines.size(), textLinesLeft_);
    mtextChunks_.clear();
    t.height = d.height > 0 ? d.height : 1;
    const TextStyle style = StyleOf(d.style);
    t.font = style.font;
    t.oblique = style.oblique;
    MTextFormat format;
    format.height = t.height;
    format.width = std::isfinite(d.width) ? d.width : 0;
    format.attachment = d.attachmentPoint;
    format.lineSpacing =
        d.lineSpacingFactor > 0 && d.lineSpacingFactor < 10 ? d.lineSpacingFactor : 1;
    format.font = style.font;
    format.widthFactor = style.widthFactor;
    format.oblique = style.oblique;
    // The laid-out pieces draw on the same line budget as the plain lines above.
    t.pieces = LayOutMText(raw, format, TextContext(), std::max<size_t>(textLinesLeft_, 1));
    textLinesLeft_ -= std::min(t.pieces.size(), textLinesLeft_);
    t.rotation = std::isfinite(d.angle) ? d.angle : 0;
    // Attachment 1..9 runs row by row from the top left. For example, 5 gives index 4, which is
    // horizontal 1 and vertical 2; 1 gives 0 and 3; 9 gives 2 and 1. Values outside 1..9 are
    // clamped first.
    const int attach = std::clamp(d.attachmentPoint, 1, 9) - 1;
    t.horizontal = attach % 3;
    t.vertical = 3 - attach / 3;  // top, middle, bottom rows
    t.lineSpacing = d.lineSpacingFactor > 0 && d.lineSpacingFactor < 10 ? d.lineSpacingFactor : 1;
    t.multiline = true;
  }

  void addInsert(const DL_InsertData& d) override {
    Entity& e = Add(EntityKind::kInsert);
    e.points = {{d.ipx, d.ipy}};
    Insert& in = e.insert;
    in.blockName = d.name;
    // A zero scale factor becomes 1; negative factors, which mirror the block, are kept.
    in.scaleX = d.sx != 0 ? d.sx : 1;
    in.scaleY = d.sy != 0 ? d.sy : 1;
    in.rotation = d.angle * kDegrees;
    in.columns = std::clamp(d.cols, 1, kMaxArrayCount);
    in.rows = std::clamp(d.rows, 1, kMaxArrayCount);
    in.columnSpacing = d.colSp;
    in.rowSpacing = d.rowSp;
    // Set after Add, since Add clears it, so the attributes that follow attach to this insert.
    attributeOwner_ = true;
  }

 private:
  // Which multi-part entity receives the part callbacks that follow. kIgnored keeps parts from
  // landing on an entity that will be removed.
  enum class Complex { kNone, kPolyline, kSpline, kLeader, kHatch, kIgnored };

  struct SplineParts {
    int degree = 3;
    bool closed = false;
    std::vector<Point> controls, fits;
    std::vector<double> weights, knots;
  };

  // Splits a packed 0xRRGGBB value into its bytes; for example, 0xFF8000 gives red 255, green 128
  // and blue 0.
  static COLORREF TrueColour(int value) {
    return RGB(static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 8),
               static_cast<BYTE>(value));
  }

  // Linetypes are looked up when used, so a table read after the entities (or none) still
  // leaves every name resolved: those not (yet) defined are continuous.
  int LinetypeOf(const std::string& name) {
    const std::string key = Key(name);
    if (key.empty() || key == "BYLAYER") return kByLayer;
    if (key == "BYBLOCK") return kByBlock;
    if (key == "CONTINUOUS") return kContinuous;
    // An unknown name reserves an index with an empty dash list; addLinetype fills it in if the
    // table defines the name later.
    const auto [it, added] = linetypeIndex_.emplace(key, drawing_->linetypes.size());
    if (added) drawing_->linetypes.push_back({name, {}});
    return static_cast<int>(it->second);
  }

  int LayerOf(const std::string& name) {
    auto [it, added] = layerIndex_.emplace(Key(name), drawing_->layers.size());
    // An undefined layer is created on first use with colour 7, neither frozen nor off.
    if (added) drawing_->layers.push_back({name, Colour{7}, false, false});
    return static_cast<int>(it->second);
  }

  // Closes any open multi-part entity first, then builds the entity from the common attributes
  // dxflib holds for the groups just read. Colours outside 0..256 become 256. Once the entity
  // budget is used up, the entity is built in overflow_, which is overwritten by each later one.
  Entity& Add(EntityKind kind) {
    EndComplexEntity();
    attributeOwner_ = false;
    Entity e;
    e.kind = kind;
    e.layer = LayerOf(attributes.getLayer());
    const int aci = attributes.getColor();
    e.colour.aci = aci >= 0 && aci <= 256 ? aci : 256;
    if (attributes.getColor24() >= 0) {
      e.colour.isTrueColour = true;
      e.colour.rgb = TrueColour(attributes.getColor24());
    }
    e.lineWeight = attributes.getWidth();
    e.paperSpace = attributes.isInPaperSpace();
    e.linetype = LinetypeOf(attributes.getLinetype());
    const double scale = attributes.getLinetypeScale();
    e.linetypeScale = scale > 0 && Sane(scale) ? scale : 1;
    if (entitiesLeft_ == 0) {  // read as usual, but kept nowhere
      overflow_ = std::move(e);
      current_ = &overflow_;
    } else {
      --entitiesLeft_;
      container_->entities.push_back(std::move(e));
      // current_ points into the container's vector and refers to the entity only until the next
      // Add.
      current_ = &container_->entities.back();
    }
    return *current_;
  }

  // A hatch read in its own system, turned into the world's.
  static void SeenFromAbove(const Ocs& ocs, Entity* e) {
    for (Point& p : e->points) p = ocs.ToWorld(p);
    for (HatchLine& line : e->hatchLines) {
      line.base = ocs.ToWorld(line.base);
      line.offset = ocs.ToWorld(line.offset);
      // The angle is carried through the transform as a unit direction, and atan2 of the mapped
      // vector gives the new angle.
      const Point d = ocs.ToWorld({std::cos(line.angle), std::sin(line.angle)});
      line.angle = std::atan2(d.y, d.x);
    }
  }

  void AddInfinite(double x, double y, double dx, double dy, std::uint8_t kind) {
    // The direction is normalised, so for dx 3 and dy 4 the length is 5 and the second point is (x
    // + 0.6, y + 0.8). A zero, NaN or huge length drops the entity.
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || !Sane(length)) return;
    Entity& e = Add(EntityKind::kPath);
    e.points = {{x, y}, {x + dx / length, y + dy / length}};
    e.infinite = kind;
  }

  // Add is called for the budget check and to pick up the layer, colour, linetype and scale fed
  // after the marker point. The entity set aside then replaces the new one while those attributes
  // are kept.
  void AddStandIn(double index) {
    if (!(index >= 0 && index < static_cast<double>(standIns_.size()))) return;
    Entity& built = standIns_[static_cast<size_t>(index)];
    Entity& e = Add(built.kind);
    Entity common = std::move(e);
    e = std::move(built);
    e.layer = common.layer;
    e.colour = common.colour;
    e.lineWeight = common.lineWeight;
    e.paperSpace = common.paperSpace;
    e.linetype = common.linetype;
    e.linetypeScale = common.linetypeScale;
    // Lines of an entity set aside are converted here, since the file's encoding is only known
    // once the header has been read.
    for (std::string& line : e.text.lines) line = ToAnsi(line);
  }

  // The entity Add made last.
  Entity& Current() { return *current_; }

  // Subtracts but stops at zero: with 10 left, spending 15 leaves 0.
  void Spend(size_t points) { sampledLeft_ -= std::min(points, sampledLeft_); }

  void EndComplexEntity() {
    if (complex_ == Complex::kSpline) {
      Entity& e = Current();
      if (spline_.controls.empty()) {
        e.points = spline_.fits;
      } else if (sampledLeft_ == 0) {
        e.points = spline_.controls;
      } else {
        e.points = SplinePoints(spline_.degree, spline_.knots, spline_.controls, spline_.weights,
                                spline_.closed);
        Spend(e.points.size());
      }
      spline_ = {};
    }
    if (complex_ == Complex::kHatch) {
      Entity& e = Current();
      // Only hatches with a non-default normal are mapped to world coordinates.
      if (!hatchNormal_.IsDefault()) SeenFromAbove(Ocs(hatchNormal_), &e);
      hatchNormal_ = {};
      std::erase(e.ringSizes, 0u);
    }
    // A removed mesh built in overflow_ was never counted, so only one taken from the container is
    // popped and refunded.
    if (complex_ == Complex::kIgnored && current_ != &overflow_) {
      container_->entities.pop_back();
      ++entitiesLeft_;
    }
    complex_ = Complex::kNone;
  }

  void AddQuad(const DL_TraceData& d, bool filled) {
    Entity& e = Add(EntityKind::kFill);
    e.filled = filled;
    // SOLID and TRACE give their corners in the order 1, 2, 4, 3 around.
    if (filled)
      e.points = {{d.x[0], d.y[0]}, {d.x[1], d.y[1]}, {d.x[3], d.y[3]}, {d.x[2], d.y[2]}};
    else
      e.points = {{d.x[0], d.y[0]}, {d.x[1], d.y[1]}, {d.x[2], d.y[2]}, {d.x[3], d.y[3]}};
    // A quad is a single ring of four points.
    e.ringSizes = {4};
  }

  void AddText(const DL_TextData& d, bool definition, bool attribute) {
    Entity& e = Add(EntityKind::kText);
    Text& t = e.text;
    t.lines = {ToAnsi(PlainText(d.text))};
    t.height = d.height > 0 ? d.height : 1;
    t.rotation = std::isfinite(d.angle) ? d.angle : 0;
    t.widthFactor = d.xScaleFactor > 0 && d.xScaleFactor < 100 ? d.xScaleFactor : 1;
    const TextStyle style = StyleOf(d.style);
    t.font = style.font;
    t.oblique = style.oblique;
    t.backwards = (d.textGenerationFlags & 2) != 0;
    t.upsideDown = (d.textGenerationFlags & 4) != 0;
    t.isDefinition = definition;
    t.isAttribute = attribute;
    int h = d.hJustification, v = d.vJustification;
    // Aligned and fit text returns before the justification below, keeping both points and the
    // default alignment.
    if (h == 3 || h == 5) {  // aligned and fit: on the baseline from the first point to the second
      t.spread = h;
      e.points = {{d.ipx, d.ipy}, {d.apx, d.apy}};
      return;
    }
    if (h == 4) h = 1, v = 2;  // middle
    t.horizontal = std::clamp(h, 0, 2);
    t.vertical = std::clamp(v, 0, 3);
    // Left-baseline text (0, 0) is placed at the first point; every other alignment uses the
    // second point.
    const bool aligned = t.horizontal != 0 || t.vertical != 0;
    e.points = {aligned ? Point{d.apx, d.apy} : Point{d.ipx, d.ipy}};
  }

  void AppendPolylineEdge(const DL_HatchEdgeData& edge, std::vector<Point>* ring) const {
    std::vector<Point> points;
    std::vector<double> bulges;
    for (const std::vector<double>& v : edge.vertices) {
      // Vertices with fewer than two values are skipped. A third value is the bulge, and a missing
      // one counts as 0.
      if (v.size() < 2) continue;
      points.push_back({v[0], v[1]});
      bulges.push_back(v.size() > 2 ? v[2] : 0);
    }
    const std::vector<Point> path = BulgedPath(points, bulges, true, 1, sampledLeft_);
    ring->insert(ring->end(), path.begin(), path.end());
  }

  void AppendSplineEdge(const DL_HatchEdgeData& edge, std::vector<Point>* ring) const {
    std::vector<Point> controls;
    for (const std::vector<double>& c : edge.controlPoints)
      if (c.size() >= 2) controls.push_back({c[0], c[1]});
    // Without sampling budget, the control points stand in for the curve.
    if (sampledLeft_ == 0) {
      ring->insert(ring->end(), controls.begin(), controls.end());
      return;
    }
    const std::vector<Point> path = SplinePoints(static_cast<int>(std::min(edge.degree, 10u)),
                                                 edge.knots, controls, edge.weights, false);
    ring->insert(ring->end(), path.begin(), path.end());
  }

  std::string ToAnsi(const std::string& utf8OrAnsi) const {
    // Texts of older files are in the ANSI code page already; escapes came out as UTF-8.
    if (drawing_->utf8) return Utf8ToAnsi(utf8OrAnsi);
    bool ascii = std::all_of(utf8OrAnsi.begin(), utf8OrAnsi.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Pure ASCII is returned as it is. Other text in an older file may mix code-page bytes with
    // UTF-8 from escapes, so only the valid UTF-8 runs are converted.
    return ascii ? utf8OrAnsi : Utf8ToAnsiKeepingBytes(utf8OrAnsi);
  }

  // Mixed text: valid UTF-8 runs (from escapes) converted, other bytes kept as they are.
  static std::string Utf8ToAnsiKeepingBytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // The sequence length comes from the lead byte. It counts only if the whole sequence fits
      // and each following byte has the form 10xxxxxx; otherwise the single byte is copied
      // unchanged.
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      bool sequence = length > 1 && i + length <= text.size();
      for (size_t k = 1; sequence && k < length; ++k)
        sequence = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (sequence) {
        out += Utf8ToAnsi(std::string_view(text).substr(i, length));
        i += length;
      } else {
        out.push_back(text[i++]);
      }
    }
    return out;
  }

  // Equal fonts share one index, found by a linear search. Past kMaxFonts, every new font maps to
  // index 0.
  int FontIndex(const FontChoice& font) {
    auto& fonts = drawing_->fonts;
    const auto it = std::find(fonts.begin(), fonts.end(), font);
    if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
    if (fonts.size() >= kMaxFonts) return 0;
    fonts.push_back(font);
    return static_cast<int>(fonts.size() - 1);
  }

  TextStyle StyleOf(const std::string& name) const {
    const auto it = styles_.find(Key(name));
    // An unknown style name gives TextStyle defaults.
    return it == styles_.end() ? TextStyle() : it->second;
  }

  // The lambdas capture this, so the context must be used while the adapter is alive, as addMText
  // does.
  MTextContext TextContext() {
    MTextContext context;
    context.fontIndex = [this](const FontChoice& font) { return FontIndex(font); };
    context.fontOf = [this](int index) -> const FontChoice& {
      return drawing_->fonts[static_cast<size_t>(index)];
    };
    context.advance = TextAdvance;
    context.toAnsi = [this](const std::string& text) { return ToAnsi(text); };
    return context;
  }

  // Each insert gets the index of the first block with its upper-cased name, or -1 if there is
  // none. The name is then cleared and its memory released.
  void ResolveInserts(Block* block) {
    for (Entity& e : block->entities) {
      if (e.kind != EntityKind::kInsert) continue;
      auto it = firstOfName_.find(Key(e.insert.blockName));
      e.insert.block = it == firstOfName_.end() ? -1 : static_cast<int>(it->second);
      e.insert.blockName.clear();
      e.insert.blockName.shrink_to_fit();
    }
  }

  Drawing* drawing_;
  size_t sampledLeft_;    // of the points curves may be cut into
  size_t entitiesLeft_;   // that may be kept
  size_t standInsLeft_;   // entities read without dxflib that may wait for their place
  size_t textLinesLeft_;  // of multiline texts
  Entity overflow_;       // an entity beyond those kept
  Entity* current_ = nullptr;
  DL_Dxf dxf_;
  std::string text_;  // the checked pairs, read by dxflib in one go
  // drawing_ is declared before this member, so it is already set when this initialiser runs.
  Block* container_ = &drawing_->modelSpace;
  std::map<std::string, size_t> layerIndex_;
  std::map<std::string, size_t> linetypeIndex_;
  std::vector<double> dashes_;  // of the linetype being read
  // Upper-cased block name to the index of the first block read with that name.
  std::map<std::string, size_t> firstOfName_;
  std::map<std::string, TextStyle> styles_;
  Complex complex_ = Complex::kNone;
  SplineParts spline_;
  std::string mtextChunks_;
  // True right after an INSERT and its value attributes; any other entity or a sequence end clears
  // it.
  bool attributeOwner_ = false;
  std::vector<Entity> standIns_;  // entities read without dxflib, by their stand-ins
  struct HatchExtras {
    std::vector<HatchLine> lines;
    Normal normal;
  };
  std::vector<HatchExtras> patterns_;  // of hatches, by their stand-ins
  HatchExtras nextPattern_;            // for the HATCH dxflib reads next
  Normal hatchNormal_;                 // of the hatch being read
};

// Every public method forwards to the Adapter, which keeps dxflib's types out of the header.
DxfBuilder::DxfBuilder(Drawing* drawing, const ReadLimits& limits)
    : adapter_(std::make_unique<Adapter>(drawing, limits)) {}
DxfBuilder::~DxfBuilder() = default;
void DxfBuilder::Feed(int code, std::string_view value) { adapter_->Feed(code, value); }
bool DxfBuilder::FeedEntity(Entity entity) { return adapter_->FeedEntity(std::move(entity)); }
void DxfBuilder::FeedHatchPattern(std::vector<HatchLine> lines, const Normal& normal) {
  adapter_->FeedHatchPattern(std::move(lines), normal);
}
void DxfBuilder::Finish() { adapter_->Finish(); }

double UnitToMillimetres(int insUnits) {
  static constexpr double kFactors[] = {1,
                                        25.4,
                                        304.8,
                                        1609344,
                                        1,
                                        10,
                                        1000,
                                        1e6,
                                        2.54e-5,
                                        0.0254,
                                        914.4,
                                        1e-7,
                                        1e-6,
                                        1e-3,
                                        100,
                                        1e4,
                                        1e5,
                                        1e12,
                                        1.495978707e14,
                                        9.4607304725808e18,
                                        3.0856775814913673e19,
                                        1200.0 / 3937 * 1000,
                                        1000.0 / 39.37,
                                        3600.0 / 3937 * 1000,
                                        6336000.0 / 3937 * 1000};
  // Maps a unit code to millimetres per unit by table index; for example, 1 gives 25.4. Codes
  // outside the table give 1.
  if (insUnits < 0 || insUnits >= static_cast<int>(std::size(kFactors))) return 1;
  return kFactors[insUnits];
}

}  // namespace drawing
