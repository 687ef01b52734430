/*
 * Tests `ReadDxf`, which parses ASCII DXF text into a `Drawing` holding model-space entities,
 * blocks and the indices of the blocks it reports. Inputs are written by hand or built with
 * `DxfText`; `ReadEntities` wraps entity pairs in an ENTITIES section and expects the read to
 * succeed. An optional limits argument caps sampled curve points, entities and text lines across
 * the whole drawing. The tests cover refused input, tolerated line ends and truncation, which
 * blocks are listed, clamping of forged counts and bad numbers, the conversion of several entity
 * kinds, those limits, defaults for incomplete hatch edges, and MTEXT rotation.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "platform/drawing/dxf_reader.h"
#include "tests/platform/drawing/dxf_text.h"

using drawing::Drawing;
using drawing::EntityKind;
using drawing::ReadDxf;

namespace {

// The smallest drawing accepted: one empty ENTITIES section and EOF.
const std::string kEmpty = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

std::vector<std::string> Reported(const Drawing& d) {
  std::vector<std::string> names;
  // `reported` holds indices into `blocks`; they are mapped to names so the test can compare
  // lists.
  for (int i : d.reported) names.push_back(d.blocks[static_cast<size_t>(i)].name);
  return names;
}

// A drawing whose model space holds the given entity pairs.
Drawing ReadEntities(DxfText::Pairs pairs) {
  Drawing d;
  // `EXPECT` is used here because gtest's `ASSERT` macros can only be used in functions returning
  // void.
  EXPECT_TRUE(ReadDxf(DxfText().BeginEntities().Add(pairs).EndSection().End(), &d));
  return d;
}

}  // namespace

TEST(DxfReading, RefusesWhatIsNotAsciiDxf) {
  // Each must be refused: empty text, plain text, a binary DXF header, pairs with no section
  // first, a value where a group code should be, garbage after a good start, a group code out of
  // range, and a binary file header.
  const std::string cases[] = {
      "",
      "hello world\n",
      std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "more",
      "0\nLINE\n8\n0\n0\nEOF\n",               // no section first
      "SECTION\n2\nENTITIES\n",                // not a group code
      "0\nSECTION\n2\nENTITIES\nxyz\nLINE\n",  // garbage after a good start
      "0\nSECTION\n5000\nX\n",                 // code out of range
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
  };
  for (const std::string& text : cases) {
    Drawing d;
    EXPECT_FALSE(ReadDxf(text, &d)) << text;
  }
}

TEST(DxfReading, AcceptsCommentsLineEndsAndFilesCutShort) {
  Drawing d;
  // Accepted despite a 999 comment before the first section, CRLF line ends, leading spaces on
  // codes and a missing EOF.
  EXPECT_TRUE(ReadDxf(kEmpty, &d));
  EXPECT_TRUE(
      ReadDxf("999\nmade by hand\r\n  0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n"
              "8\r\n0\r\n10\r\n1\r\n20\r\n2\r\n11\r\n3\r\n21\r\n4\r\n0\r\nENDSEC\r\n",
              &d));
  ASSERT_EQ(d.modelSpace.entities.size(), 1u);
  EXPECT_EQ(d.modelSpace.entities[0].points[1].y, 4);
  // Cut inside the second line: the first stays.
  const std::string whole =
      DxfText().BeginEntities().Line(0, 0, 1, 1).Line(5, 5, 6, 6).EndSection().End();
  // The text is cut at the first "5\n20", which lies inside the second line's pairs, so only the
  // first line is complete.
  EXPECT_TRUE(ReadDxf(whole.substr(0, whole.find("5\n20")), &d));
  EXPECT_EQ(d.modelSpace.entities.size(), 1u);
}

TEST(DxfReading, ListsNamedBlocksInFileOrderOnly) {
  const std::string text = DxfText()
                               .BeginBlocks()
                               .Block("*Model_Space")
                               .EndBlock()
                               .Block("*Paper_Space")
                               .EndBlock()
                               .Block("Door")
                               .EndBlock()
                               .Block("*D1", 1)
                               .EndBlock()
                               .Block("*U2", 1)
                               .EndBlock()
                               .Block("Plan", 4)
                               .EndBlock()  // external reference
                               .Block("Plan|Chair", 16)
                               .EndBlock()  // from that reference
                               .Block("Window")
                               .EndBlock()
                               .Block("DOOR")
                               .EndBlock()  // same name again
                               .Block("Anon", 1)
                               .EndBlock()
                               .Block("$MODEL_SPACE")  // as R12 writers name the spaces
                               .Line(0, 0, 1, 1)
                               .EndBlock()
                               .Block("$Paper_Space")
                               .EndBlock()
                               .EndSection()
                               .End();
  Drawing d;
  ASSERT_TRUE(ReadDxf(text, &d));
  // Only Door and Window are listed. The spaces (either spelling), blocks flagged 1, 4 or 16, and
  // "DOOR" repeating "Door" in a different case are left out.
  EXPECT_EQ(Reported(d), (std::vector<std::string>{"Door", "Window"}));
  // The single model-space entity is the line inside "$MODEL_SPACE", so that block's contents land
  // in model space.
  EXPECT_EQ(d.modelSpace.entities.size(), 1u);
}

TEST(DxfReading, ForgedCountsAndBadNumbersAreContained) {
  // dxflib sizes its arrays by these counts; they are cut to what the entity holds.
  Drawing d = ReadEntities(
      {{0, "LWPOLYLINE"},  {8, "0"},           {90, "2000000000"}, {70, "1"},         {10, "0"},
       {20, "0"},          {10, "4"},          {20, "0"},          {10, "4"},         {20, "3"},
       {0, "SPLINE"},      {8, "0"},           {71, "3"},          {72, "99999999"},  {73, "-5"},
       {74, "2147483647"}, {40, "0"},          {10, "0"},          {20, "0"},         {0, "LEADER"},
       {8, "0"},           {76, "1000000000"}, {10, "1"},          {20, "1"},         {0, "HATCH"},
       {8, "0"},           {2, "SOLID"},       {70, "1"},          {91, "999999999"}, {92, "2"},
       {93, "88888888"},   {10, "0"},          {20, "0"},          {0, "LINE"},       {8, "0"},
       {10, "nan"},        {20, "0"},          {11, "1"},          {21, "1"},         {0, "LINE"},
       {8, "0"},           {10, "1e400"},      {20, "0"},          {11, "1"},         {21, "1"},
       {0, "LINE"},        {8, "0"},           {10, "1e20"},       {20, "0"},         {11, "1"},
       {21, "1"},          {0, "LINE"},        {8, "0"},           {10, "7"},         {20, "0"},
       {11, "1"},          {21, "1"},          {62, "99999999999"}});
  const auto& entities = d.modelSpace.entities;
  ASSERT_FALSE(entities.empty());
  EXPECT_EQ(entities[0].points.size(), 3u);
  EXPECT_TRUE(entities[0].closed);
  // Of the four lines only the sane one is left, its overflowing colour read as 0 (BYBLOCK).
  const auto& last = entities.back();
  EXPECT_EQ(last.kind, EntityKind::kPath);
  EXPECT_EQ(last.points[0].x, 7);
  int lines = 0;
  // Two-point paths are counted to show the other three lines were dropped rather than kept with
  // altered values.
  for (const auto& e : entities) lines += e.kind == EntityKind::kPath && e.points.size() == 2;
  EXPECT_EQ(lines, 1);
}

TEST(DxfReading, DimensionsAttributesAndThreeCornerSolids) {
  const std::string text =
      DxfText()
          .BeginBlocks()
          .Block("*D1", 1)
          .Line(0, 0, 10, 0)
          .EndBlock()
          .Block("Tag")
          .Add({{0, "ATTDEF"},
                {8, "0"},
                {10, "0"},
                {20, "0"},
                {40, "1"},
                {1, "its default"},
                {2, "ROOM"},
                {3, "?"},
                {70, "0"}})
          .Add({{0, "ATTDEF"},
                {8, "0"},
                {10, "0"},
                {20, "0"},
                {40, "1"},
                {1, "hidden"},
                {2, "B"},
                {3, "?"},
                {70, "1"}})
          .EndBlock()
          .EndSection()
          .BeginEntities()
          .Add({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "0"}, {20, "0"}, {70, "0"}})
          .Add({{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "Tag"}, {10, "5"}, {20, "5"}})
          .Add({{0, "ATTRIB"},
                {8, "0"},
                {10, "5"},
                {20, "5"},
                {40, "1"},
                {1, "value"},
                {2, "A"},
                {70, "0"}})
          .Add({{0, "SEQEND"}, {8, "0"}})
          .Add({{0, "SOLID"},
                {8, "0"},
                {10, "0"},
                {20, "0"},
                {11, "2"},
                {21, "0"},
                {12, "0"},
                {22, "2"}})
          .EndSection()
          .End();
  Drawing d;
  ASSERT_TRUE(ReadDxf(text, &d));
  const auto& model = d.modelSpace.entities;
  // In order: the dimension as an insert of *D1, the INSERT of Tag, its ATTRIB as text, and the
  // three-corner SOLID as a fill. The SEQEND adds nothing.
  ASSERT_EQ(model.size(), 4u);
  EXPECT_EQ(model[0].kind, EntityKind::kInsert);
  EXPECT_EQ(d.blocks[static_cast<size_t>(model[0].insert.block)].name, "*D1");
  EXPECT_EQ(model[2].kind, EntityKind::kText);
  EXPECT_EQ(model[2].text.lines[0], "value");
  EXPECT_TRUE(model[2].text.isAttribute);
  EXPECT_EQ(model[3].kind, EntityKind::kFill);
  EXPECT_EQ(model[3].points[2].y, 2);  // fourth corner = third
  // `blocks[1]` is Tag. Its hidden ATTDEF (flags 1) is left out, so only the one tagged ROOM
  // remains.
  const auto& tag = d.blocks[1].entities;
  ASSERT_EQ(tag.size(), 1u);
  EXPECT_EQ(tag[0].text.lines[0], "ROOM");  // a block shows its definitions by their tags
  EXPECT_TRUE(tag[0].text.isDefinition);
}

TEST(DxfReading, AnMTextKeepsItsOwnPlaceBeforeItsEmbeddedObject) {
  // The groups after 101 belong to the embedded object. They must not overwrite the text's own
  // position (5,6), height 2.5 or direction (1,0), which gives rotation 0.
  Drawing d = ReadEntities({{0, "MTEXT"},
                            {8, "0"},
                            {10, "5"},
                            {20, "6"},
                            {40, "2.5"},
                            {11, "1"},
                            {21, "0"},
                            {1, "Label"},
                            {101, "Embedded Object"},
                            {70, "1"},
                            {10, "0"},
                            {20, "1"},
                            {11, "100"},
                            {21, "200"},
                            {40, "40"}});
  ASSERT_EQ(d.modelSpace.entities.size(), 1u);
  const drawing::Entity& e = d.modelSpace.entities[0];
  EXPECT_EQ(e.points[0].x, 5);
  EXPECT_EQ(e.points[0].y, 6);
  EXPECT_EQ(e.text.height, 2.5);
  EXPECT_NEAR(e.text.rotation, 0, 1e-9);
  EXPECT_EQ(e.text.lines, std::vector<std::string>{"Label"});
}

TEST(DxfReading, CurvesPolylinesAndHatches) {
  // A two-vertex polyline whose first vertex bulges by 1, an ellipse from 0 to 2π, and a solid
  // hatch with one polyline loop of three vertices.
  Drawing d = ReadEntities(
      {{0, "POLYLINE"}, {8, "0"},       {66, "1"},    {70, "0"}, {0, "VERTEX"},
       {8, "0"},        {10, "0"},      {20, "0"},    {42, "1"},  // a half circle to (2, 0)
       {0, "VERTEX"},   {8, "0"},       {10, "2"},    {20, "0"}, {0, "SEQEND"},
       {8, "0"},        {0, "ELLIPSE"}, {8, "0"},     {10, "0"}, {20, "0"},
       {11, "4"},       {21, "0"},      {40, "0.5"},  {41, "0"}, {42, "6.283185307179586"},
       {0, "HATCH"},    {8, "0"},       {2, "SOLID"}, {70, "1"}, {91, "1"},
       {92, "2"},       {72, "0"},      {73, "1"},    {93, "3"}, {10, "0"},
       {20, "0"},       {10, "5"},      {20, "0"},    {10, "5"}, {20, "5"},
       {97, "0"},       {75, "0"},      {76, "1"},    {98, "0"}});
  const auto& e = d.modelSpace.entities;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].points.size(), 2u);
  ASSERT_EQ(e[0].bulges.size(), 2u);
  EXPECT_EQ(e[0].bulges[0], 1);
  EXPECT_EQ(e[1].kind, EntityKind::kEllipse);
  // A full-turn ellipse is stored with equal start and end.
  EXPECT_EQ(e[1].start, e[1].end);  // whole
  EXPECT_EQ(e[2].kind, EntityKind::kFill);
  EXPECT_TRUE(e[2].filled);
  ASSERT_EQ(e[2].ringSizes.size(), 1u);
  EXPECT_GE(e[2].ringSizes[0], 3u);
}

TEST(DxfReading, CurvesAreCutWithinTheDrawingsBudget) {
  // Three cubic splines of five control points (65 points each when cut), then a hatch with an
  // arc edge and one with a half-circle bulge, read with a budget of 100 cut points.
  DxfText text;
  text.BeginEntities();
  for (int i = 0; i < 3; ++i) {
    text.Add({{0, "SPLINE"}, {8, "0"}, {70, "0"}, {71, "3"}, {72, "0"}, {73, "5"}, {74, "0"}});
    for (int k = 0; k < 5; ++k) text.Add({{10, std::to_string(k)}, {20, std::to_string(k % 2)}});
  }
  text.Add({{0, "HATCH"},
            {8, "0"},
            {2, "SOLID"},
            {70, "1"},
            {91, "1"},
            {92, "1"},
            {93, "1"},
            {72, "2"},
            {10, "0"},
            {20, "0"},
            {40, "10"},
            {50, "0"},
            {51, "180"},
            {73, "1"},
            {97, "0"},
            {75, "0"},
            {76, "1"},
            {98, "0"}});
  text.Add({{0, "HATCH"},
            {8, "0"},
            {2, "SOLID"},
            {70, "1"},
            {91, "1"},
            {92, "2"},
            {72, "1"},
            {73, "1"},
            {93, "2"},
            {10, "0"},
            {20, "0"},
            {42, "1"},
            {10, "10"},
            {20, "0"},
            {42, "1"},
            {97, "0"},
            {75, "0"},
            {76, "1"},
            {98, "0"}});
  Drawing d;
  ASSERT_TRUE(ReadDxf(text.EndSection().End(), &d, {.maxSampledPoints = 100}));
  const auto& e = d.modelSpace.entities;
  ASSERT_EQ(e.size(), 5u);
  // The first spline uses 65 of the 100 points. The second still gets all 65 with only 35 left, so
  // a curve begun while budget remains is cut whole. The third, starting with none left, falls
  // back to its five control points.
  EXPECT_EQ(e[0].points.size(), 65u);
  EXPECT_EQ(e[1].points.size(), 65u);
  EXPECT_EQ(e[2].points.size(), 5u);  // the budget is spent: the control polygon
  EXPECT_EQ(e[3].points.size(), 3u);  // the arc's ends and middle
  EXPECT_EQ(e[4].points.size(), 3u);  // the two chords of the closed bulged ring
}

TEST(DxfReading, EntitiesAndTextLinesWithinTheDrawingsBudget) {
  DxfText text;
  text.BeginEntities()
      .Add({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "a\\Pb\\Pc"}})
      .Add({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {1, "x\\Py"}});
  // With `maxEntities = 3`, the two MTEXTs and the first line are kept; the other two lines and
  // the polyline are dropped.
  for (int i = 0; i < 3; ++i) text.Line(0, 0, i, 1);
  // A polyline past the budget: its vertices must not land on the last entity kept.
  text.Add({{0, "POLYLINE"},
            {8, "0"},
            {66, "1"},
            {70, "0"},
            {0, "VERTEX"},
            {8, "0"},
            {10, "5"},
            {20, "5"},
            {0, "SEQEND"},
            {8, "0"}});
  Drawing d;
  ASSERT_TRUE(ReadDxf(text.EndSection().End(), &d, {.maxEntities = 3, .maxTextLines = 2}));
  const auto& e = d.modelSpace.entities;
  ASSERT_EQ(e.size(), 3u);
  // The two-line limit covers the whole drawing. The first text keeps two lines with the rest
  // joined by a space; the second, with no lines left, keeps one with its break as a space.
  EXPECT_EQ(e[0].text.lines, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(e[1].text.lines, (std::vector<std::string>{"x y"}));
  EXPECT_EQ(e[2].kind, EntityKind::kPath);
  // The kept line (0,0)-(0,1) still has exactly two points, so the dropped polyline's vertex (5,5)
  // was not appended to it.
  EXPECT_EQ(e[2].points.size(), 2u);
}

TEST(DxfReading, HatchEdgesLackingGroupsStartFromZeros) {
  // dxflib leaves what an edge lacks unset: read from the stack, the same file came out
  // differently from run to run. Each case is one loop of a solid hatch, read to its points.
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> loop;
    std::vector<drawing::Point> points;
  };
  const Case cases[] = {
      {"a line edge without its start runs from the origin",
       {{92, "1"}, {93, "1"}, {72, "1"}, {11, "5"}, {21, "5"}},
       {{0, 0}, {5, 5}}},
      {"an arc edge without its radius is left out",
       {{92, "1"},
        {93, "2"},
        {72, "2"},
        {10, "5"},
        {20, "5"},
        {50, "0"},
        {51, "90"},
        {73, "1"},
        {72, "1"},
        {10, "1"},
        {20, "2"},
        {11, "3"},
        {21, "4"}},
       {{1, 2}, {3, 4}}},
      {"groups before a loop's first edge make no edge",
       {{92, "1"},
        {93, "1"},
        {10, "5"},
        {20, "5"},
        {40, "3"},
        {50, "0"},
        {51, "90"},
        {73, "1"},
        {72, "1"},
        {10, "1"},
        {20, "2"},
        {11, "3"},
        {21, "4"}},
       {{1, 2}, {3, 4}}},
      {"an edge kind in a loop of vertices leaves them vertices",
       {{92, "2"},
        {72, "0"},
        {73, "1"},
        {93, "2"},
        {10, "0"},
        {20, "0"},
        {10, "4"},
        {20, "0"},
        {72, "2"},
        {10, "4"},
        {20, "4"},
        {40, "2"},
        {50, "0"},
        {51, "180"},
        {73, "1"}},
       {{0, 0}, {4, 0}, {4, 4}, {0, 0}}},  // closed
  };
  for (const Case& c : cases) {
    DxfText text;
    text.BeginEntities().Add({{0, "HATCH"}, {8, "0"}, {2, "SOLID"}, {70, "1"}, {91, "1"}});
    // Each pair is added on its own, so the loop groups follow the hatch header in the order
    // listed.
    for (const auto& pair : c.loop) text.Add({pair});
    // Closes the hatch after the loop so every case ends the same way.
    text.Add({{97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    Drawing d;
    ASSERT_TRUE(ReadDxf(text.EndSection().End(), &d)) << c.what;
    std::vector<drawing::Point> points;
    // A hatch that yields no entity reads as no points and is checked against the expected count
    // like the rest.
    if (!d.modelSpace.entities.empty()) points = d.modelSpace.entities[0].points;
    ASSERT_EQ(points.size(), c.points.size()) << c.what;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, c.points[i].x) << c.what << " " << i;
      EXPECT_EQ(points[i].y, c.points[i].y) << c.what << " " << i;
    }
  }
}

TEST(DxfReading, AnMTextsRotationIsInDegrees) {
  // dxflib chose between degrees and radians by a version it had left unset.
  for (int i = 0; i < 3; ++i) {
    Drawing d = ReadEntities(
        {{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "90"}, {1, "up"}});
    ASSERT_EQ(d.modelSpace.entities.size(), 1u);
    EXPECT_DOUBLE_EQ(d.modelSpace.entities[0].text.rotation, std::numbers::pi / 2);
  }
}
