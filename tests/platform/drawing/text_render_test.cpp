// Texts drawn in the fonts of their styles: what the picture records, and ink that stays inside
// the extents measured for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/drawing/components.h"
#include "platform/drawing/dxf_reader.h"
#include "platform/drawing/font_map.h"
#include "platform/drawing/text_measure.h"
#include "platform/drawing/walker.h"
#include "tests/platform/drawing/dib_surface.h"
#include "tests/platform/drawing/dxf_text.h"

namespace {

// A style table of "Shape" (romans.shx) and "Slanted" (Times, 15 degrees), and texts.
std::string Styled(const std::function<void(DxfText&)>& entities) {
  // Styled builds the file in a fixed order: a TABLES section with one STYLE table, then an open
  // ENTITIES section that the callback fills, then EndSection and End. Group 70 of the table
  // header gives its entry count, 2, which matches the two STYLE records added below.
  DxfText text;
  text.Add({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "STYLE"}, {70, "2"}});
  // Group 40 of 0 leaves each TEXT's own height in force. Group 41 is the width factor, 50 the
  // oblique angle in degrees, and 3 the font file.
  text.Add({{0, "STYLE"},
            {2, "Shape"},
            {70, "0"},
            {40, "0"},
            {41, "1"},
            {50, "0"},
            {71, "0"},
            {42, "2.5"},
            {3, "romans.shx"},
            {4, ""}});
  // The same as Shape except for the 15-degree oblique angle in group 50 and a TrueType font file
  // in group 3.
  text.Add({{0, "STYLE"},
            {2, "Slanted"},
            {70, "0"},
            {40, "0"},
            {41, "1"},
            {50, "15"},
            {71, "0"},
            {42, "2.5"},
            {3, "times.ttf"},
            {4, ""}});
  // ENDTAB and ENDSEC close the tables. The callback must run between BeginEntities and
  // EndSection, so its entities land inside the ENTITIES section.
  text.Add({{0, "ENDTAB"}, {0, "ENDSEC"}}).BeginEntities();
  entities(text);
  return text.EndSection().End();
}

// `mirror`: 2 backwards, 4 upside down.
DxfText& Text(DxfText& d, double x, double y, double height, const std::string& value,
              const std::string& style = "STANDARD", double widthFactor = 1, int mirror = 0) {
  // Group 10/20/30 is the insertion point, 40 the height, 1 the string, 7 the style name and 41
  // the width factor. `mirror` goes straight into group 71, the text generation flags.
  return d.Add({{0, "TEXT"},
                {8, "0"},
                {10, DxfText::Num(x)},
                {20, DxfText::Num(y)},
                {30, "0"},
                {40, DxfText::Num(height)},
                {1, value},
                {7, style},
                {41, DxfText::Num(widthFactor)},
                {71, std::to_string(mirror)}});
}

// Every test calls Open before drawing. Open builds a fresh Document and Display each time, so a
// test may reopen several drawings, as the mirror loop and the ink cases do.
class TextRenderTest : public ::testing::Test {
 protected:
  // Registration must succeed before any Document or Display is created; the ASSERT stops the test
  // here if it does not.
  void SetUp() override { ASSERT_EQ(RegisterDrawingComponents(), S_OK); }

  void Open(const std::string& text) {
    doc_ = ComPtr<drawing::Document>(new drawing::Document());
    display_ = ComPtr<drawing::Display>(new drawing::Display());
    ASSERT_EQ(doc_->OpenBytes(text), S_OK);
    // Only the block's width and height are asked for. Records and the ink test size their
    // canvases from these two values.
    doc_->GetBlockInfo(0, nullptr, 0, 0, nullptr, &width_, &height_, nullptr);
  }

  // The picture's records, drawn at `scale` device units a drawing unit.
  std::vector<std::vector<BYTE>> Records(double scale) {
    HDC metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    // The draw area is width_ and height_ times `scale`, rounded up so that a partial last unit
    // still fits: a block 12.3 wide at scale 2 gives ceil(24.6) = 25.
    EXPECT_EQ(display_->DrawDocument(
                  metafile, doc_.Get(), 0, 0, 0, static_cast<LONG>(std::ceil(width_ * scale)),
                  static_cast<LONG>(std::ceil(height_ * scale)), 0, 0, scale, scale),
              S_OK);
    HENHMETAFILE picture = CloseEnhMetaFile(metafile);
    // The first call, with no buffer, returns the size of the picture in bytes; the second call
    // copies the bytes into the vector.
    std::vector<BYTE> bytes(GetEnhMetaFileBits(picture, 0, nullptr));
    GetEnhMetaFileBits(picture, static_cast<UINT>(bytes.size()), bytes.data());
    DeleteEnhMetaFile(picture);
    std::vector<std::vector<BYTE>> records;
    // Each record begins with a 4-byte type and a 4-byte size, so at least 8 bytes must remain to
    // read the size. A size under 8 or one running past the end stops the walk, so a zero size
    // cannot loop forever and no read leaves the buffer.
    for (size_t at = 0; at + 8 <= bytes.size();) {
      uint32_t size;
      std::memcpy(&size, bytes.data() + at + 4, 4);
      if (size < 8 || at + size > bytes.size()) break;
      // Each record is copied whole, type and size included, so TypeOf and the readers below find
      // the type at offset 0.
      records.emplace_back(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(at + size));
      at += size;
    }
    return records;
  }

  // Only called on records from Records, which are always at least 8 bytes long.
  static uint32_t TypeOf(const std::vector<BYTE>& r) {
    uint32_t type;
    std::memcpy(&type, r.data(), 4);
    return type;
  }

  ComPtr<drawing::Document> doc_;
  ComPtr<drawing::Display> display_;
  // The block's extents in drawing units, filled in by Open.
  double width_ = 0, height_ = 0;
};

// EMF record types: EMR_EXTCREATEFONTINDIRECTW, EMR_EXTTEXTOUTW and EMR_MODIFYWORLDTRANSFORM.
constexpr uint32_t kCreateFont = 82, kTextOut = 84, kModifyWorldTransform = 36;

struct RecordedFont {
  LONG height;
  LONG weight;
  BYTE italic;
  std::string face;
};

// Returns the fonts in the order the picture creates them, which the tests match against the order
// of their texts.
std::vector<RecordedFont> Fonts(const std::vector<std::vector<BYTE>>& records) {
  std::vector<RecordedFont> fonts;
  for (const auto& r : records) {
    uint32_t type;
    std::memcpy(&type, r.data(), 4);
    // The LOGFONTW follows the type, the size and a 4-byte handle index, so it starts at offset 12
    // and takes 92 bytes. Shorter records are skipped.
    if (type != kCreateFont || r.size() < 12 + 92) continue;
    LOGFONTW log;
    std::memcpy(&log, r.data() + 12, sizeof log);
    std::string face;
    // Each UTF-16 unit is cut to its low byte. This is enough for the ASCII face names compared
    // here. The name stops at the first null or after 32 units.
    for (WCHAR c : log.lfFaceName) {
      if (c == 0) break;
      face.push_back(static_cast<char>(c));
    }
    fonts.push_back({log.lfHeight, log.lfWeight, log.lfItalic, face});
  }
  return fonts;
}

// The transforms a picture's records compose onto the world, in order.
std::vector<std::array<float, 6>> Transforms(const std::vector<std::vector<BYTE>>& records) {
  std::vector<std::array<float, 6>> out;
  for (const auto& r : records) {
    uint32_t type;
    std::memcpy(&type, r.data(), 4);
    if (type != kModifyWorldTransform || r.size() < 8 + 24 + 4) continue;
    std::array<float, 6> m;
    std::memcpy(m.data(), r.data() + 8, sizeof m);
    out.push_back(m);
  }
  return out;
}

// The first text uses the shape-font style; the second uses STANDARD, which Styled does not
// define. Each text is 10 units high and drawn at scale 2, so its capitals are 20 device units
// high.
TEST_F(TextRenderTest, PicturesRecordTheStylesFaceAndTheCapitalsHeight) {
  Open(Styled([](DxfText& d) {
    Text(d, 0, 0, 10, "SHAPE", "Shape");
    Text(d, 0, 20, 10, "Plain");
  }));
  const auto records = Records(2);
  const auto fonts = Fonts(records);
  ASSERT_EQ(fonts.size(), 2u);
  // The picture's logical unit is the first transform's; capitals 20 device units high make
  // an em of 20 / 0.729 device units.
  const auto transforms = Transforms(records);
  ASSERT_FALSE(transforms.empty());
  // eM11 is the device units per logical unit, so its reciprocal converts device units to logical
  // ones. If eM11 were 0.1, em = -lround(20 / 0.729 * 10) = -lround(274.35) = -274. The negative
  // sign asks LOGFONT for the character (em) height rather than the cell height.
  const double unitsPerDevice = 1 / transforms[0][0];
  const LONG em = -std::lround(20 / 0.729 * unitsPerDevice);
  EXPECT_EQ(fonts[0].face, "Arial Narrow");
  EXPECT_EQ(fonts[0].height, em);
  EXPECT_EQ(fonts[1].face, "Arial");
  EXPECT_EQ(fonts[1].height, em);
}

TEST_F(TextRenderTest, StretchedAndSlantedTextsGoThroughAWorldTransform) {
  Open(Styled([](DxfText& d) { Text(d, 0, 0, 10, "Wide", "Slanted", 2); }));
  const auto records = Records(1);
  const auto transforms = Transforms(records);
  ASSERT_FALSE(transforms.empty());
  const auto& m = transforms.back();
  // m[0] is eM11, which scales along the baseline by the width factor of 2 passed in Text.
  EXPECT_FLOAT_EQ(m[0], 2);  // along the baseline, stretched
  EXPECT_FLOAT_EQ(m[1], 0);
  // eM21 shears x by y. Device y grows downward, so a point above the baseline has a negative y
  // and moves right by tan 15° ≈ 0.268 per unit of height.
  EXPECT_NEAR(m[2], -std::tan(15 * std::numbers::pi / 180), 1e-6);  // tops slanted right
  EXPECT_FLOAT_EQ(m[3], 1);
  const auto fonts = Fonts(records);
  ASSERT_EQ(fonts.size(), 1u);
  // The slanted style's times.ttf is recorded under the face name Times New Roman.
  EXPECT_EQ(fonts[0].face, "Times New Roman");

  // Mirrored texts: backwards runs along -x, upside down hangs along +y.
  for (int mirror : {2, 4}) {
    // Reopening replaces the document, so each mirror value is checked on a picture of its own.
    Open(Styled([mirror](DxfText& d) { Text(d, 0, 0, 10, "Mirror", "STANDARD", 1, mirror); }));
    const auto mirrored = Transforms(Records(1));
    ASSERT_FALSE(mirrored.empty());
    // Flag 2 negates only eM11 and flag 4 negates only eM22; the other diagonal term stays 1.
    EXPECT_FLOAT_EQ(mirrored.back()[0], mirror == 2 ? -1 : 1) << mirror;
    EXPECT_FLOAT_EQ(mirrored.back()[3], mirror == 4 ? -1 : 1) << mirror;
  }
}

// The line widens the drawing to 100 units beside a text only 1 unit high. The picture must still
// hold exactly one text-out record for that text.
TEST_F(TextRenderTest, SmallTextIsDrawnNotBoxed) {
  Open(Styled([](DxfText& d) {
    Text(d, 0, 0, 1, "tiny");
    d.Line(0, -1, 100, -1);
  }));
  int texts = 0;
  // The bool comparison adds 1 for each EMR_EXTTEXTOUTW.
  for (const auto& r : Records(2)) texts += TypeOf(r) == kTextOut;  // capitals 2 units high
  EXPECT_EQ(texts, 1);
}

// Ink of texts drawn at `scale` inside a margin: within the extents, and filling them.
TEST_F(TextRenderTest, InkFillsTheMeasuredExtentsAndStaysInside) {
  // `mirror` defaults to 0, so cases with three initialisers are drawn unmirrored.
  struct Case {
    const char* value;
    const char* style;
    double widthFactor;
    int mirror = 0;
  };
  const Case cases[] = {{"ETAIL ym", "STANDARD", 1},     {"DETAIL", "Shape", 1},
                        {"Wide", "STANDARD", 1.6},       {"Slanted", "Slanted", 1},
                        {"Backwards", "STANDARD", 1, 2}, {"Upside down", "STANDARD", 1, 4}};
  // The 20-pixel white border makes ink that strays outside the draw area visible rather than cut
  // off at the surface edge.
  constexpr int kMargin = 20;
  constexpr double kScale = 4;
  for (const Case& c : cases) {
    Open(
        Styled([&c](DxfText& d) { Text(d, 0, 0, 10, c.value, c.style, c.widthFactor, c.mirror); }));
    // These sizes round to the nearest pixel: a width of 37.4 at scale 4 gives lround(149.6) =
    // 150.
    const int w = static_cast<int>(std::lround(width_ * kScale));
    const int h = static_cast<int>(std::lround(height_ * kScale));
    DibSurface surface(w + 2 * kMargin, h + 2 * kMargin);
    // GTEST_SKIP leaves the whole test, so the remaining cases are skipped too.
    if (!surface.ok()) GTEST_SKIP() << "no DIB sections from the graphics layer";
    ASSERT_EQ(display_->DrawDocument(surface.dc(), doc_.Get(), 0, kMargin, kMargin, w, h, 0, 0,
                                     kScale, kScale),
              S_OK);
    // The start values lie beyond any pixel, so one inked pixel replaces them. right stays -1 only
    // when nothing was inked, which the ASSERT below catches.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (int y = 0; y < h + 2 * kMargin; ++y)
      for (int x = 0; x < w + 2 * kMargin; ++x)
        if (surface.Pixel(x, y) != RGB(255, 255, 255)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << c.value;
    // Each side has one pixel of slack: ink may sit at kMargin - 1, and at kMargin + w, one past
    // the last column of the area.
    EXPECT_GE(left, kMargin - 1) << c.value;
    EXPECT_LE(right, kMargin + w) << c.value;
    EXPECT_GE(top, kMargin - 1) << c.value;
    EXPECT_LE(bottom, kMargin + h) << c.value;
    // The ink must span at least 90% of the width and 70% of the height: for w = 200, at least 180
    // columns.
    EXPECT_GE(right - left + 1, 0.9 * w) << c.value;
    EXPECT_GE(bottom - top + 1, 0.7 * h) << c.value;  // capitals only: no descenders
  }
}

// MTEXT groups: 40 is the height, 41 the reference width of 40, and 71 the attachment point (1,
// top left). The text is read with no Display or fonts drawn.
TEST_F(TextRenderTest, MultilineTextsWrapAtTheirWidth) {
  drawing::Drawing d;
  DxfText text;
  text.BeginEntities().Add({{0, "MTEXT"},
                            {8, "0"},
                            {10, "0"},
                            {20, "0"},
                            {30, "0"},
                            {40, "2.5"},
                            {41, "40"},
                            {71, "1"},
                            {1, "Pumps and valves of the cooling loop, with their drains"}});
  ASSERT_TRUE(drawing::ReadDxf(text.EndSection().End(), &d));
  const drawing::Text& t = d.modelSpace.entities.at(0).text;
  // Two or more pieces means the string did wrap.
  ASSERT_GE(t.pieces.size(), 2u);
  // Starting at 1, above the insertion y of 0, the first piece only has to lie below it. Each
  // later piece must lie strictly below the one before.
  double previous = 1;
  for (const drawing::TextPiece& p : t.pieces) {
    // A piece ends at its x plus its width, which must stay within 40 of the insertion x of 0.
    EXPECT_LE(p.at.x + p.width, 40) << p.text;
    EXPECT_LT(p.at.y, previous) << p.text;
    previous = p.at.y;
  }
  const drawing::Extents e = drawing::BlockExtents(d, d.modelSpace);
  EXPECT_LE(e.Width(), 40);
  // A width over 30 shows that the lines fill most of the reference width rather than breaking
  // early.
  EXPECT_GT(e.Width(), 30);
}

}  // namespace

namespace drawing {
namespace {

// A TEXT spread from (10, 5) to the second point: 3 aligned, 5 fit.
Extents SpreadExtents(int spread, double x2, double y2) {
  // Group 72 is the horizontal justification and 11/21/31 the second alignment point. Insertion is
  // at (10, 5) with height 5.
  DxfText text;
  text.BeginEntities().Add({{0, "TEXT"},
                            {8, "0"},
                            {10, "10"},
                            {20, "5"},
                            {30, "0"},
                            {40, "5"},
                            {1, "Span"},
                            {72, std::to_string(spread)},
                            {11, DxfText::Num(x2)},
                            {21, DxfText::Num(y2)},
                            {31, "0"}});
  Drawing d;
  // EXPECT rather than ASSERT, because gtest's ASSERT can only be used in functions that return
  // void.
  EXPECT_TRUE(ReadDxf(text.EndSection().End(), &d));
  return BlockExtents(d, d.modelSpace);
}

TEST(TextSpread, FitAndAlignedTextsSpanTheirPoints) {
  const FaceMetrics m = MetricsOf(FontChoice());
  // For example, ascender 0.9, descender 0.2 and capital 0.7 would give a box 1.571 capital
  // heights tall.
  const double tall = (m.ascender + m.descender) / m.capital;  // the box, in capital heights
  // Fit: as wide as the span, as high as its height.
  const Extents fit = SpreadExtents(5, 50, 5);
  EXPECT_NEAR(fit.minX, 10, 1e-9);
  EXPECT_NEAR(fit.maxX, 50, 1e-9);
  EXPECT_NEAR(fit.Height(), 5 * tall, 1e-9);
  // Aligned: as high as the span needs at its width factor.
  const Extents aligned = SpreadExtents(3, 50, 5);
  EXPECT_NEAR(aligned.maxX, 50, 1e-9);
  // The height is chosen so that the advance of "Span" fills 40 units: an advance of 2 per unit
  // height would give height 20, and a box 20 * tall high.
  EXPECT_NEAR(aligned.Height(), 40 / TextAdvance(FontChoice(), "Span") * tall, 1e-9);
  // Upwards: the text turns to run along the span.
  const Extents up = SpreadExtents(5, 10, 45);
  EXPECT_NEAR(up.maxY, 45, 1e-9);
  EXPECT_NEAR(up.Width(), 5 * tall, 1e-9);
}

}  // namespace
}  // namespace drawing
