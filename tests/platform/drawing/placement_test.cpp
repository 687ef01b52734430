// Where and in which colour the walker puts things, in device coordinates: what DrawDocument
// hands the device context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/drawing/aci.h"
#include "platform/drawing/dxf_reader.h"
#include "platform/drawing/walker.h"
#include "tests/platform/drawing/dxf_text.h"

using namespace drawing;

namespace {

// One primitive as the walker handed it to the sink.
struct Shape {
  char kind;  // 'L' polyline, 'P' polygons, 'C' circle, 'D' dot, 'T' text
  // A circle keeps its centre and then {r, r}; a dot or text keeps one point.
  std::vector<Point> points;
  COLORREF colour;
  std::string text;
};

// Keeps every primitive in the order the walk emits it, so tests can pick shapes by index.
class Recorder final : public PrimitiveSink {
 public:
  std::vector<Shape> shapes;
  // The line width is dropped here; the line-weight test uses its own sink.
  void Polyline(const std::vector<Point>& p, COLORREF c, double) override {
    shapes.push_back({'L', p, c, {}});
  }
  // The ring sizes are dropped, so all rings' points end up in one list.
  void Polygons(const std::vector<Point>& p, const std::vector<std::uint32_t>&,
                COLORREF c) override {
    shapes.push_back({'P', p, c, {}});
  }
  void Circle(Point centre, double r, COLORREF c, double) override {
    shapes.push_back({'C', {centre, {r, r}}, c, {}});
  }
  void Dot(Point at, COLORREF c) override { shapes.push_back({'D', {at}, c, {}}); }
  void Text(const TextRun& run, COLORREF c) override {
    shapes.push_back({'T', {run.anchor}, c, run.text});
  }
};

// A parse failure is recorded but doesn't stop the test; whatever was read is still returned.
Drawing Read(const std::string& text) {
  Drawing d;
  EXPECT_TRUE(ReadDxf(text, &d));
  return d;
}

// Draws the model space as DrawDocument would into (0, 0, w, h) at `scale`.
std::vector<Shape> Draw(const Drawing& d, double scale, const ViewOptions& options = {},
                        const Block* block = nullptr) {
  if (block == nullptr) block = &d.modelSpace;
  // The view is fitted to the block's own extents, which are also passed on to the walk.
  const Extents e = BlockExtents(d, *block);
  Recorder r;
  // The device area is the extents times `scale`, so the block fills it exactly; extents of 20 x
  // 20 at scale 2 give 40 x 40.
  WalkBlock(d, *block,
            ViewMatrix(e, 0, 0, 0, e.Width() * scale, e.Height() * scale, 0, 0, scale, scale),
            options, false, &r, {}, &e);
  return r.shapes;
}

// Tight tolerance: placement is exact up to rounding.
void ExpectPoint(Point p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

TEST(Placement, NestedInsertsScaledRotatedAndMovedByTheirBasePoint) {
  // Leaf: a unit line along x. Mid: Leaf at (2, 0) turned 90 degrees and doubled, its base
  // point at (2, 0). Model: Mid at (10, 10), plus a line that fixes the extents to (0,0)-(20,20).
  const Drawing d = Read(DxfText()
                             .BeginBlocks()
                             .Block("Leaf")
                             .Line(0, 0, 1, 0)
                             .EndBlock()
                             .Block("Mid", 0, 2, 0)
                             .Insert("Leaf", 2, 0, 2, 2, 90)
                             .EndBlock()
                             .EndSection()
                             .BeginEntities()
                             .Line(0, 0, 20, 20)
                             .Insert("Mid", 10, 10)
                             .EndSection()
                             .End());
  const auto shapes = Draw(d, 2);  // 40 x 40 device units, y down
  // The model's long line comes first, then the leaf's line, as their entities are ordered.
  ASSERT_EQ(shapes.size(), 2u);
  // In model units the leaf runs from (10, 10) to (10, 12); in device units x*2, (20-y)*2.
  ExpectPoint(shapes[1].points[0], 20, 20);
  // The leaf's end (1, 0), doubled to (2, 0), turned to (0, 2), moved by the insert point (2, 0)
  // and back by Mid's base (2, 0), gives (0, 2); at (10, 10) that is (10, 12), and (20 - 12) * 2 =
  // 16.
  ExpectPoint(shapes[1].points[1], 20, 16);
}

// Codes 70 and 71 give 3 columns and 2 rows, 44 and 45 spacings of 5 and 10.
TEST(Placement, ArraysRepeatTheBlockAlongTheInsertsAxes) {
  const Drawing d = Read(DxfText()
                             .BeginBlocks()
                             .Block("Dot")
                             .Line(0, 0, 1, 0)
                             .EndBlock()
                             .EndSection()
                             .BeginEntities()
                             .Add({{0, "INSERT"},
                                   {8, "0"},
                                   {2, "Dot"},
                                   {10, "0"},
                                   {20, "0"},
                                   {70, "3"},
                                   {71, "2"},
                                   {44, "5"},
                                   {45, "10"}})
                             .EndSection()
                             .End());
  const Extents e = BlockExtents(d, d.modelSpace);
  EXPECT_EQ(e.Width(), 11);
  // Rows at y 0 and 10; the line itself has no height.
  EXPECT_EQ(e.Height(), 10);
  // 3 x 2 copies, one line each.
  EXPECT_EQ(Draw(d, 1).size(), 6u);
}

TEST(Placement, CyclesDepthAndRunawayArraysEnd) {
  // A inserts B, B inserts A and itself: each chain is followed until it meets itself.
  const Drawing cyclic = Read(DxfText()
                                  .BeginBlocks()
                                  .Block("A")
                                  .Line(0, 0, 1, 0)
                                  .Insert("B", 0, 1)
                                  .EndBlock()
                                  .Block("B")
                                  .Line(0, 0, 0, 1)
                                  .Insert("A", 1, 0)
                                  .Insert("B", 2, 2)
                                  .EndBlock()
                                  .EndSection()
                                  .BeginEntities()
                                  .Insert("A", 0, 0)
                                  .EndSection()
                                  .End());
  EXPECT_EQ(Draw(cyclic, 1).size(), 2u);  // A's line, B's line; the rest would repeat

  // Twenty levels of nesting: the walk stops at its depth limit.
  DxfText deep;
  deep.BeginBlocks();
  for (int i = 0; i < 20; ++i) {
    deep.Block("L" + std::to_string(i)).Line(0, 0, 1, 0);
    if (i < 19) deep.Insert("L" + std::to_string(i + 1), 0, 1);
    deep.EndBlock();
  }
  deep.EndSection().BeginEntities().Insert("L0", 0, 0).EndSection();
  // Each block adds one line and the chain is straight, so 16 lines mean L0 to L15 are drawn and
  // the rest are not.
  EXPECT_EQ(Draw(Read(deep.End()), 1).size(), 16u);

  // 1000 x 1000 copies of 1000 x 1000 copies: cut off by the walk's budget, quickly.
  const Drawing huge = Read(DxfText()
                                .BeginBlocks()
                                .Block("In")
                                .Line(0, 0, 1, 0)
                                .EndBlock()
                                .Block("Out")
                                .Add({{0, "INSERT"},
                                      {8, "0"},
                                      {2, "In"},
                                      {10, "0"},
                                      {20, "0"},
                                      {70, "1000"},
                                      {71, "1000"},
                                      {44, "1"},
                                      {45, "1"}})
                                .EndBlock()
                                .EndSection()
                                .BeginEntities()
                                .Add({{0, "INSERT"},
                                      {8, "0"},
                                      {2, "Out"},
                                      {10, "0"},
                                      {20, "0"},
                                      {70, "1000"},
                                      {71, "1000"},
                                      {44, "1000"},
                                      {45, "1000"}})
                                .EndSection()
                                .End());
  // A million copies of a million copies would be 10^12 lines; the walk stops at its budget
  // instead.
  EXPECT_LE(Draw(huge, 0.001).size(), static_cast<size_t>(WalkLimits().maxPrimitives));

  // Copies of blocks that draw nothing cost no primitive: the walk still ends, whether they
  // come as arrays of arrays or as plain inserts a hundred to a block, eight levels deep.
  DxfText arrays;
  // Mid holds a 1000 x 1000 array of Empty, and Out holds the same of Mid: 10^12 copies that draw
  // nothing.
  arrays.BeginBlocks().Block("Empty").EndBlock();
  for (const char* name : {"Mid", "Out"}) {
    // No spacing codes are written, so all copies fall on one spot.
    arrays.Block(name).Add({{0, "INSERT"},
                            {8, "0"},
                            {2, name[0] == 'M' ? "Empty" : "Mid"},
                            {10, "0"},
                            {20, "0"},
                            {70, "1000"},
                            {71, "1000"}});
    arrays.EndBlock();
  }
  arrays.EndSection().BeginEntities().Line(0, 0, 1, 1).Insert("Out", 0, 0).EndSection();
  // Only the model's own line is drawn.
  EXPECT_EQ(Draw(Read(arrays.End()), 1).size(), 1u);

  // Eight levels of 100 inserts each end in F8, which is empty: 100^8 copies, none of them
  // drawing.
  DxfText fanOut;
  fanOut.BeginBlocks();
  for (int level = 0; level < 8; ++level) {
    fanOut.Block("F" + std::to_string(level));
    for (int i = 0; i < 100; ++i) fanOut.Insert("F" + std::to_string(level + 1), i, 0);
    fanOut.EndBlock();
  }
  fanOut.Block("F8").EndBlock().EndSection().BeginEntities().Insert("F0", 0, 0).EndSection();
  EXPECT_TRUE(Draw(Read(fanOut.End()), 1).empty());
}

TEST(Placement, PointsDrawnCountAgainstTheWalksBudget) {
  // A block of one polyline of two half circles, copied 10 times: with a budget of 12 points
  // the first copy's arcs are cut coarser (6 pieces each instead of 20), and no further copy
  // is drawn.
  DxfText text;
  // Three vertices at x 0, 2 and 4 with bulge 1; the polyline is open, so only the two half
  // circles between them are drawn.
  text.BeginBlocks().Block("Arcs").Add({{0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "0"}});
  for (int k = 0; k < 3; ++k) text.Add({{10, std::to_string(2 * k)}, {20, "0"}, {42, "1"}});
  text.EndBlock().EndSection().BeginEntities();
  for (int i = 0; i < 10; ++i) text.Insert("Arcs", 0, 10 * i);
  const Drawing d = Read(text.EndSection().End());
  const std::vector<Shape> unlimited = Draw(d, 100);
  ASSERT_EQ(unlimited.size(), 10u);
  // 20 pieces per half circle, two of them, plus the first point: 41.
  EXPECT_EQ(unlimited[0].points.size(), 41u);

  Recorder r;
  // A bare scale with no flip, so drawing y stays device y.
  WalkBlock(d, d.modelSpace, Matrix::Scale(100, 100), {}, false, &r, {.maxPoints = 12});
  ASSERT_EQ(r.shapes.size(), 1u);
  // 6 pieces for each half circle, plus the first point: 13.
  EXPECT_EQ(r.shapes[0].points.size(), 13u);
  // The last vertex (4, 0) at scale 100.
  ExpectPoint(r.shapes[0].points.back(), 400, 0);
}

TEST(Placement, ColoursByLayerByBlockTrueColourAndContrast) {
  const std::string text =
      DxfText()
          .BeginTables()
          .Layer("0", 7)
          .Layer("Red", 1)
          .Layer("Off", -3)
          .Layer("Frozen", 4, 1)
          .EndTables()
          .BeginBlocks()
          .Block("B")
          .Line(0, 0, 1, 0, 0)           // BYBLOCK
          .Line(0, 0, 1, 0, 256)         // BYLAYER on "0": the insert's
          .Line(0, 0, 1, 0, 256, "Off")  // hidden though inserted
          .EndBlock()
          .EndSection()
          .BeginEntities()
          .Line(0, 0, 1, 1, 256, "Red")
          .Line(0, 0, 1, 1, 7)
          .Add(
              {{0, "LINE"}, {8, "0"}, {420, "1193046"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}})
          .Line(0, 0, 1, 1, 256, "Off")
          .Line(0, 0, 1, 1, 256, "Frozen")
          .Add({{0, "INSERT"}, {8, "Red"}, {62, "3"}, {2, "B"}, {10, "0"}, {20, "0"}})
          .EndSection()
          .End();
  // Layer "0" has colour 7, Red 1, Off a negative colour and Frozen flag 1; 420 gives 1193046,
  // which is 0x123456.
  const Drawing d = Read(text);
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), black = 0, white = 0xFFFFFF;
  auto colours = [](const std::vector<Shape>& shapes) {
    std::vector<COLORREF> out;
    for (const Shape& s : shapes) out.push_back(s.colour);
    return out;
  };
  using C = std::vector<COLORREF>;
  // Model lines: Red's by layer, then colour 7 on the default background; the true colour; Off and
  // Frozen left out. The insert (layer Red, colour 3) then gives BYBLOCK green and BYLAYER-on-"0"
  // red; its Off line is hidden.
  EXPECT_EQ(colours(Draw(d, 1)), (C{red, black, RGB(0x12, 0x34, 0x56), green, red}));

  ViewOptions dark;
  dark.background = 0;  // ACI 7 turns white
  // The second shape is the colour 7 line.
  EXPECT_EQ(colours(Draw(d, 1, dark))[1], white);

  ViewOptions mono;
  mono.monochrome = true;
  // The same five shapes, all black.
  EXPECT_EQ(colours(Draw(d, 1, mono)), (C{black, black, black, black, black}));

  ViewOptions everything;
  everything.honourLayers = false;
  // The five above, plus the model's Off and Frozen lines and the block's Off line.
  EXPECT_EQ(Draw(d, 1, everything).size(), 8u);
}

TEST(Placement, AttributeDefinitionsShowOnlyInTheirOwnBlock) {
  // Block Tag has an ATTDEF with tag "T" and default "default"; the insert carries an ATTRIB
  // "value" for it, ended by SEQEND.
  const Drawing d =
      Read(DxfText()
               .BeginBlocks()
               .Block("Tag")
               .Line(0, 0, 10, 0)
               .Add({{0, "ATTDEF"},
                     {8, "0"},
                     {10, "0"},
                     {20, "0"},
                     {40, "1"},
                     {1, "default"},
                     {2, "T"},
                     {3, "?"},
                     {70, "0"}})
               .EndBlock()
               .EndSection()
               .BeginEntities()
               .Add({{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "Tag"}, {10, "0"}, {20, "0"}})
               .Add({{0, "ATTRIB"},
                     {8, "0"},
                     {10, "0"},
                     {20, "0"},
                     {40, "1"},
                     {1, "value"},
                     {2, "T"},
                     {70, "0"}})
               .Add({{0, "SEQEND"}, {8, "0"}})
               .EndSection()
               .End());
  auto texts = [](const std::vector<Shape>& shapes) {
    std::vector<std::string> out;
    for (const Shape& s : shapes)
      if (s.kind == 'T') out.push_back(s.text);
    return out;
  };
  using T = std::vector<std::string>;
  // In the model space only the insert's attribute value shows; the definition inside the block
  // does not.
  EXPECT_EQ(texts(Draw(d, 10)), (T{"value"}));
  // The block drawn on its own shows its definition by its tag, not its default; blocks[0] is Tag,
  // the only block.
  EXPECT_EQ(texts(Draw(d, 10, {}, &d.blocks[0])), (T{"T"}));  // by its tag
  ViewOptions noAttributes;
  noAttributes.attributes = false;
  // With attributes off no text remains at all.
  EXPECT_EQ(texts(Draw(d, 10, noAttributes)), T{});
}

TEST(Placement, CircleExtentsAndArcsExact) {
  const Drawing d = Read(
      DxfText()
          .BeginEntities()
          .Circle(0, 0, 5)
          .Add({{0, "ARC"}, {8, "0"}, {10, "20"}, {20, "0"}, {40, "5"}, {50, "45"}, {51, "135"}})
          .EndSection()
          .End());
  // A circle of radius 5 at the origin and an arc of radius 5 at (20, 0) from 45 to 135 degrees.
  const Extents e = BlockExtents(d, d.modelSpace);
  EXPECT_NEAR(e.minX, -5, 1e-9);
  EXPECT_NEAR(e.maxY, 5, 1e-9);  // the arc's top at (20, 5)
  // The arc doesn't pass 0 degrees, so its right edge is its 45-degree end, 20 + 5 cos 45.
  EXPECT_NEAR(e.maxX, 20 + 5 * std::sqrt(0.5), 1e-9);

  // A tilted ellipse: its extents come from its ends and its four extreme points alone, not
  // from hundreds of points along it (a block of many copies spent seconds on them).
  const Drawing tilted = Read(DxfText()
                                  .BeginEntities()
                                  .Add({{0, "ELLIPSE"},
                                        {8, "0"},
                                        {10, "0"},
                                        {20, "0"},
                                        {11, "4"},
                                        {21, "3"},
                                        {40, "0.5"},
                                        {41, "0"},
                                        {42, "6.283185307179586"}})
                                  .EndSection()
                                  .End());
  // Counts the points the extents needed.
  WalkCost cost;
  const Extents t = BlockExtents(tilted, tilted.modelSpace, {}, &cost);
  // x = 4 cos s - 1.5 sin s, y = 3 cos s + 2 sin s: half widths sqrt(16 + 2.25), sqrt(9 + 4).
  EXPECT_NEAR(t.maxX, std::sqrt(18.25), 1e-9);
  EXPECT_NEAR(t.minY, -std::sqrt(13.0), 1e-9);
  // Two ends and four extreme points.
  EXPECT_LE(cost.points, 6);
}

// An arc's angles may lie turns away from the first one: its extreme points are found wherever
// they lie, and none is counted that the arc doesn't pass.
TEST(Placement, ArcExtentsWhateverTurnTheAnglesLieIn) {
  // 1000 turns put the angles at 360045 and 360135.
  for (int turns : {0, 10, -10, 1000}) {
    const std::string start = std::to_string(45 + 360 * turns);
    const std::string end = std::to_string(135 + 360 * turns);
    const Drawing d = Read(
        DxfText()
            .BeginEntities()
            .Add({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, start}, {51, end}})
            .EndSection()
            .End());
    const Extents e = BlockExtents(d, d.modelSpace);
    EXPECT_NEAR(e.maxY, 5, 1e-6) << turns;  // the top, at 90 degrees
    // The bottom is at the ends, 5 sin 45; the circle's bottom at 270 degrees lies off the arc and
    // must not count.
    EXPECT_NEAR(e.minY, 5 * std::sqrt(0.5), 1e-6) << turns;
    EXPECT_NEAR(e.maxX, 5 * std::sqrt(0.5), 1e-6) << turns;
    EXPECT_NEAR(e.minX, -5 * std::sqrt(0.5), 1e-6) << turns;
  }
}

// Code 370 of 50 gives a weight of 0.5 mm; code 67 of 1 puts the second line in paper space.
TEST(Placement, ViewOptionsForPaperSpaceTextAndLineWeights) {
  const Drawing d = Read(
      DxfText()
          .Header(4)  // millimetres
          .BeginEntities()
          .Add({{0, "LINE"}, {8, "0"}, {370, "50"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}})
          .Add({{0, "LINE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "10"}})
          .Add({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "Note"}})
          .EndSection()
          .End());
  class Widths final : public PrimitiveSink {
   public:
    std::vector<double> widths;
    int texts = 0;
    void Polyline(const std::vector<Point>&, COLORREF, double w) override { widths.push_back(w); }
    void Polygons(const std::vector<Point>&, const std::vector<std::uint32_t>&, COLORREF) override {
    }
    void Circle(Point, double, COLORREF, double) override {}
    void Dot(Point, COLORREF) override {}
    void Text(const TextRun&, COLORREF) override { ++texts; }
  };
  auto walk = [&](const ViewOptions& options) {
    Widths sink;
    // 4 device units per drawing unit, in millimetres here.
    WalkBlock(d, d.modelSpace, Matrix::Scale(4, 4), options, false, &sink);
    return sink;
  };
  const Widths plain = walk({});
  EXPECT_EQ(plain.widths, std::vector<double>{0});  // paper space left out, lines thin
  EXPECT_EQ(plain.texts, 1);
  ViewOptions all;
  all.paperSpace = true;
  all.lineWeights = true;  // 0.5 mm at 4 device units per millimetre
  // Text switched off: none is drawn.
  all.text = 0;
  const Widths shown = walk(all);
  // The weighted line is 0.5 * 4 = 2 wide; the paper-space line stays thin.
  EXPECT_EQ(shown.widths, (std::vector<double>{2, 0}));
  EXPECT_EQ(shown.texts, 0);
}

TEST(Placement, WidePolylinesAreFilledBandsAndLinetypesAreDashes) {
  // A donut: two half circles around (1, 0) of width 0.5, so a ring from radius 0.75 to 1.25.
  const Drawing donut = Read(DxfText()
                                 .BeginEntities()
                                 .Add({{0, "LWPOLYLINE"},
                                       {8, "0"},
                                       {90, "2"},
                                       {70, "1"},
                                       {43, "0.5"},
                                       {10, "0"},
                                       {20, "0"},
                                       {42, "1"},
                                       {10, "2"},
                                       {20, "0"},
                                       {42, "1"}})
                                 .EndSection()
                                 .End());
  // The ring runs from x -0.25 to 2.25, so at scale 10 the extents are 25 wide and centred at
  // 12.5, with radii 7.5 and 12.5.
  const std::vector<Shape> ring = Draw(donut, 10);
  ASSERT_EQ(ring.size(), 2u);
  for (const Shape& half : ring) {
    EXPECT_EQ(half.kind, 'P');
    int inner = 0, outer = 0;
    for (const Point& p : half.points) {
      const double r = std::hypot(p.x - 12.5, p.y - 12.5);  // the extents' centre
      inner += std::fabs(r - 7.5) < 1e-6;
      outer += std::fabs(r - 12.5) < 1e-6;
    }
    // Every point lies on the inner or the outer edge: a band with no other points.
    EXPECT_EQ(inner + outer, static_cast<int>(half.points.size()));
    // Each edge is cut into as many points as the other.
    EXPECT_EQ(inner, outer);
  }

  // Dashes of 2 and gaps of 1, twice as long where $LTSCALE is 2, and half that again on the
  // line whose own scale is 0.5.
  const auto dashed = [](const std::string& ltscale) {
    // Pattern length 3: a dash of 2, then a gap of 1. The first line names the linetype in
    // capitals.
    return Read(DxfText()
                    .Add({{0, "SECTION"}, {2, "HEADER"}, {9, "$LTSCALE"}, {40, ltscale}})
                    .EndSection()
                    .Add({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}})
                    .Add({{0, "LTYPE"}, {2, "Dash2"}, {70, "0"}, {3, "__ __"}, {72, "65"}})
                    .Add({{73, "2"}, {40, "3"}, {49, "2"}, {74, "0"}, {49, "-1"}, {74, "0"}})
                    .EndTables()
                    .BeginEntities()
                    .Add({{0, "LINE"}, {8, "0"}, {6, "DASH2"}, {10, "0"}, {20, "0"}})
                    .Add({{11, "9"}, {21, "0"}})
                    .Add({{0, "LINE"}, {8, "0"}, {6, "Dash2"}, {48, "0.5"}, {10, "0"}})
                    .Add({{20, "1"}, {11, "6"}, {21, "1"}})
                    .EndSection()
                    .End());
  };
  auto spans = [](const std::vector<Shape>& shapes, double y) {
    std::vector<std::pair<double, double>> out;
    for (const Shape& s : shapes)
      if (s.kind == 'L' && std::fabs(s.points[0].y - y) < 1e-9)
        out.push_back({s.points.front().x, s.points.back().x});
    return out;
  };
  using Spans = std::vector<std::pair<double, double>>;
  // At scale 1 the first line, drawing y 0, lands on device y 1, and the scaled line on y 0.
  const std::vector<Shape> one = Draw(dashed("1"), 1);  // y down: the first line at y = 1
  // Dashes at 0, 3 and 6; the line ends at 9, in the gap after 8.
  EXPECT_EQ(spans(one, 1), (Spans{{0, 2}, {3, 5}, {6, 8}}));
  // At scale 0.5 a dash of 1 and a gap of 0.5 repeat every 1.5; the next dash would start at 6,
  // the line's end.
  EXPECT_EQ(spans(one, 0), (Spans{{0, 1}, {1.5, 2.5}, {3, 4}, {4.5, 5.5}}));
  // A dash of 4 and a gap of 2: the second dash, from 6, is cut at the line's end, 9.
  EXPECT_EQ(spans(Draw(dashed("2"), 1), 1), (Spans{{0, 4}, {6, 9}}));
}

TEST(Placement, RaysAndConstructionLinesCrossTheExtentsOfTheRest) {
  // A 20 x 10 box, a ray from (5, 5) to the right and a construction line up through (10, 5).
  const Drawing d = Read(DxfText()
                             .BeginEntities()
                             .Line(0, 0, 20, 0)
                             .Line(20, 0, 20, 10)
                             .Line(20, 10, 0, 10)
                             .Line(0, 10, 0, 0)
                             .Add({{0, "RAY"}, {8, "0"}, {10, "5"}, {20, "5"}, {30, "0"}})
                             .Add({{11, "1"}, {21, "0"}, {31, "0"}})
                             .Add({{0, "XLINE"}, {8, "0"}, {10, "10"}, {20, "5"}, {30, "0"}})
                             .Add({{11, "0"}, {21, "2"}, {31, "0"}})
                             .EndSection()
                             .End());
  const Extents e = BlockExtents(d, d.modelSpace);
  // The ray and the construction line don't widen the extents; the box alone sets them.
  EXPECT_EQ(e.Width(), 20);
  EXPECT_EQ(e.Height(), 10);
  const std::vector<Shape> shapes = Draw(d, 1);  // y down: drawing y 5 is device y 5
  // Four box lines, the ray and the construction line.
  ASSERT_EQ(shapes.size(), 6u);
  ExpectPoint(shapes[4].points.front(), 5, 5);
  // The ray stops at the extents' right edge, x 20.
  ExpectPoint(shapes[4].points.back(), 20, 5);
  ExpectPoint(shapes[5].points.front(), 10, 10);
  // The construction line spans the extents' height; drawing y 0 is device y 10.
  ExpectPoint(shapes[5].points.back(), 10, 0);
}

TEST(Placement, AnImageShowsItsFrame) {
  // 64 x 32 pixels inserted at (0, 12), 20 x 10 units large.
  std::ifstream in(std::string(KV_FIXTURES) + "/drawing/peer/wipeout_and_image.dxf");
  std::stringstream text;
  text << in.rdbuf();
  const Drawing d = Read(text.str());
  const Block* framed = nullptr;
  for (const Block& b : d.blocks)
    if (b.name == "Framed") framed = &b;
  ASSERT_NE(framed, nullptr);
  // The image becomes one entity: its frame, a closed path of its four corners.
  ASSERT_EQ(framed->entities.size(), 1u);
  const drawing::Entity& frame = framed->entities[0];
  EXPECT_EQ(frame.kind, EntityKind::kPath);
  EXPECT_TRUE(frame.closed);
  ASSERT_EQ(frame.points.size(), 4u);
  // Each corner occurs exactly once, in any order: (0, 12) plus 20 x 10.
  for (const Point corner : {Point{0, 12}, Point{20, 12}, Point{20, 22}, Point{0, 22}})
    EXPECT_EQ(
        std::count_if(frame.points.begin(), frame.points.end(),
                      [&](Point p) { return std::hypot(p.x - corner.x, p.y - corner.y) < 1e-9; }),
        1)
        << corner.x << ", " << corner.y;
}
