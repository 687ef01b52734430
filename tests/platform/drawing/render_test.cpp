// DrawDocument onto DIB sections: what lands on which pixel.
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/drawing/components.h"
#include "platform/drawing/dc_painter.h"
#include "tests/platform/drawing/dib_surface.h"
#include "tests/platform/drawing/dxf_text.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegisterDrawingComponents(), S_OK);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(kDisplayProgId, &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDrawingDisplay,
                               reinterpret_cast<void**>(display_.Put())),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingDocument,
                               reinterpret_cast<void**>(doc_.Put())),
              S_OK);
  }

  void Open(const std::string& text) {
    ASSERT_EQ(static_cast<drawing::Document*>(doc_.Get())->OpenBytes(text), S_OK);
  }
  // Draws at `scale` into the top-left of the surface, as large as the extents.
  void Draw(DibSurface& surface, double scale) {
    double w = 0, h = 0;
    LONG block = 0;
    doc_->GetBlockInfo(block, nullptr, 0, 0, nullptr, &w, &h, nullptr);
    ASSERT_EQ(
        display_->DrawDocument(surface.dc(), doc_.Get(), 0, 0, 0, static_cast<LONG>(w * scale),
                               static_cast<LONG>(h * scale), 0, 0, scale, scale),
        S_OK);
  }

  // The open drawing recorded at one device unit per drawing unit; null without metafiles.
  HENHMETAFILE Record(LONG width, LONG height) {
    HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC metafile = CreateEnhMetaFileA(reference, nullptr, nullptr, "Kv\0Symbol\0");
    DeleteDC(reference);
    if (metafile == nullptr) return nullptr;
    display_->DrawDocument(metafile, doc_.Get(), 0, 0, 0, width, height, 0, 0, 1, 1);
    return CloseEnhMetaFile(metafile);
  }

  ComPtr<IDrawingDisplay> display_;
  ComPtr<IDrawingDocument> doc_;
};

#define REQUIRE_SURFACE(s) ASSERT_TRUE((s).ok()) << "no DIB section from the graphics layer"

}  // namespace

TEST_F(RenderTest, NestedInsertsLandOnTheirPixels) {
  // Box: a 10 x 10 square outline. Pair: a Box, and a half-size Box 20 to the right. The model
  // space: a Pair at (100, 100) and a red marker line along the bottom, 0..40 in x.
  Open(DxfText()
           .BeginBlocks()
           .Block("Box")
           .Line(0, 0, 10, 0)
           .Line(10, 0, 10, 10)
           .Line(10, 10, 0, 10)
           .Line(0, 10, 0, 0)
           .EndBlock()
           .Block("Pair")
           .Insert("Box", 0, 0)
           .Insert("Box", 20, 0, 0.5, 0.5)
           .EndBlock()
           .EndSection()
           .BeginEntities()
           .Insert("Pair", 100, 100)
           .Line(100, 99, 125, 99, 1)
           .EndSection()
           .End());
  DibSurface surface(64, 64);
  REQUIRE_SURFACE(surface);
  Draw(surface, 2);  // extents (100, 99)-(125, 110): 50 x 22 pixels, y down
  // Big box: x 0..20, y 0..20 (its top edge at y = 0, bottom at 20).
  EXPECT_EQ(surface.Pixel(0, 10), kBlack);
  EXPECT_EQ(surface.Pixel(20, 10), kBlack);
  EXPECT_EQ(surface.Pixel(10, 0), kBlack);
  EXPECT_EQ(surface.Pixel(10, 10), kWhite);
  // Small box: x 40..50, y 10..20.
  EXPECT_EQ(surface.Pixel(40, 15), kBlack);
  EXPECT_EQ(surface.Pixel(45, 10), kBlack);
  EXPECT_EQ(surface.Pixel(45, 5), kWhite);
  EXPECT_EQ(surface.Pixel(45, 15), kWhite);
  // The red marker one unit below the boxes.
  EXPECT_EQ(surface.Pixel(30, 22), kRed);
  EXPECT_EQ(surface.Pixel(55, 30), kWhite);
}

TEST_F(RenderTest, BlockModeDrawsTheCurrentBlockOnly) {
  Open(DxfText()
           .BeginBlocks()
           .Block("Left")
           .Line(0, 0, 0, 10, 1)
           .EndBlock()
           .Block("Right")
           .Line(0, 0, 0, 10, 5)
           .EndBlock()
           .EndSection()
           .BeginEntities()
           .Line(0, 0, 0, 10, 3)
           .EndSection()
           .End());
  const COLORREF expected[] = {RGB(0, 255, 0), kRed, RGB(0, 0, 255)};
  for (LONG i = 0; i < 3; ++i) {
    DibSurface surface(8, 16);
    REQUIRE_SURFACE(surface);
    doc_->SetBlockMode(1);
    doc_->SetCurrentBlock(i);
    ASSERT_EQ(display_->DrawDocument(surface.dc(), doc_.Get(), 0, 0, 0, 0, 10, 0, 0, 1, 1), S_OK);
    EXPECT_EQ(surface.Pixel(0, 5), expected[i]) << i;
  }
}

TEST_F(RenderTest, EightBitSectionsTakeTheNearestTableColour) {
  Open(DxfText().BeginEntities().Line(0, 0, 10, 0, 1).Line(0, 2, 10, 2, 7).EndSection().End());
  DibSurface surface(16, 8, 8);
  REQUIRE_SURFACE(surface);
  Draw(surface, 1);
  EXPECT_EQ(surface.Pixel(6, 2), kRed);  // y 0 is the top line (the drawing's y = 2)
  EXPECT_EQ(surface.Pixel(5, 0), kBlack);
  EXPECT_EQ(surface.Pixel(5, 1), kWhite);
}

TEST_F(RenderTest, MetafilesRecordTheDrawing) {
  Open(DxfText().BeginEntities().Line(0, 0, 100, 50).Circle(50, 25, 10).EndSection().End());
  HENHMETAFILE picture = Record(100, 50);
  ASSERT_NE(picture, nullptr) << "no metafile from the graphics layer";
  ENHMETAHEADER header{};
  ASSERT_EQ(GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header);
  EXPECT_GT(header.nRecords, 3u);  // header, pen, line, ellipse, end at the least
  EXPECT_LE(header.rclBounds.right, 101);
  EXPECT_LE(header.rclBounds.bottom, 51);
  DeleteEnhMetaFile(picture);

  // Drawn at its own size, a block ten million units long keeps its long line: a picture is
  // scaled when played, so it is not cut like a bitmap.
  Open(DxfText().BeginEntities().Line(0, 0, 1e7, 0).Line(0, 0, 0, 5).EndSection().End());
  picture = Record(10000000, 5);
  ASSERT_EQ(GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header);
  EXPECT_GE(header.rclBounds.right, 9999999);
  DeleteEnhMetaFile(picture);
}

TEST_F(RenderTest, SmallBlocksKeepTheirShapeWhenThePictureIsEnlarged) {
  // A block 5 units wide recorded at one device unit per drawing unit: its circle of radius 0.3
  // must stay a ring, and its short line must start where it does, not at a whole unit.
  Open(DxfText()
           .BeginEntities()
           .Line(0, 0, 5, 5)
           .Circle(2.5, 2.5, 0.3)
           .Line(0.25, 4, 0.75, 4)
           .EndSection()
           .End());
  HENHMETAFILE picture = Record(5, 5);
  ASSERT_NE(picture, nullptr) << "no metafile from the graphics layer";
  DibSurface surface(160, 160);
  REQUIRE_SURFACE(surface);
  const RECT all{0, 0, 160, 160};
  ASSERT_TRUE(PlayEnhMetaFile(surface.dc(), picture, &all));
  DeleteEnhMetaFile(picture);
  // 32 pixels per unit: the ring's radius is about 10 pixels around (80, 80).
  EXPECT_EQ(surface.Pixel(80 - 4, 80 - 4), kWhite);
  int ring = 0;
  for (int x = 80 + 5; x <= 80 + 14; ++x) ring += surface.Pixel(x, 80) == kBlack;
  EXPECT_GE(ring, 1);
  // The short line runs from x = 8 to 24 at y = 32.
  EXPECT_EQ(surface.Pixel(4, 32), kWhite);
  EXPECT_EQ(surface.Pixel(16, 32), kBlack);
  EXPECT_EQ(surface.Pixel(28, 32), kWhite);
}

TEST_F(RenderTest, ShapesWithinAPixelFillItOnceWithTheLastColour) {
  // Many tiny lines on two pixels in turns of two colours, a line across one of them, and a
  // tiny red line after it: each pixel shows what was drawn on it last.
  DibSurface surface(8, 8);
  REQUIRE_SURFACE(surface);
  const COLORREF kBlue = RGB(0, 0, 255), kGreen = RGB(0, 255, 0);
  long long shapes = 0;
  {
    drawing::DcPainter painter(surface.dc(), 2);
    for (int i = 0; i < 1000; ++i) {
      const double d = i % 7 * 0.05;
      painter.Polyline({{2 + d, 2}, {2.1, 2 + d}}, i % 2 ? kBlue : kRed, 0);
      painter.Polyline({{5, 5 + d}, {5 + d, 5}}, i % 2 ? kGreen : kRed, 0);
    }
    painter.Polyline({{0, 2}, {4, 2}}, kBlack, 0);  // short: draws the held dots near it alone
    painter.Polyline({{6, 2}, {6.2, 2.1}}, kRed, 0);
    painter.FlushDots();
    shapes = painter.ShapesDrawn();
  }
  EXPECT_EQ(surface.Pixel(2, 2), kBlack);
  EXPECT_EQ(surface.Pixel(6, 2), kRed);
  EXPECT_EQ(surface.Pixel(5, 5), kGreen);
  EXPECT_EQ(surface.Pixel(3, 3), kWhite);
  EXPECT_EQ(shapes, 4);  // the two held pixels, the long line, the last pixel
}

TEST_F(RenderTest, AMillionCopiesTooSmallToSeeCostAFillPerPixel) {
  // A 1000 x 1000 array of a short line, drawn 48 pixels wide: the walk stops at its 200,000
  // shapes, which land on the few hundred pixels the rows it reached cover. Those within one
  // pixel cost a fill per pixel, not one each; only those across a pixel's edge are drawn.
  Open(DxfText()
           .BeginBlocks()
           .Block("Tick")
           .Line(0, 0, 0.5, 0.5)
           .EndBlock()
           .EndSection()
           .BeginEntities()
           .Add({{0, "INSERT"},
                 {8, "0"},
                 {2, "Tick"},
                 {10, "0"},
                 {20, "0"},
                 {70, "1000"},
                 {71, "1000"},
                 {44, "1"},
                 {45, "1"}})
           .EndSection()
           .End());
  DibSurface surface(48, 48, 8);
  REQUIRE_SURFACE(surface);
  auto* doc = static_cast<drawing::Document*>(doc_.Get());
  const drawing::Block& model = doc->drawing()->modelSpace;
  const drawing::Extents& extents = doc->ExtentsOf(&model);
  ASSERT_GT(extents.Width(), 999);
  const double scale = 47 / extents.Width();
  drawing::WalkCost cost;
  long long shapes = 0;
  {
    drawing::DcPainter painter(surface.dc(), 2);
    cost = drawing::WalkBlock(*doc->drawing(), model,
                              drawing::ViewMatrix(extents, 0, 0, 0, 47, 47, 0, 0, scale, scale), {},
                              false, &painter);
    painter.FlushDots();
    shapes = painter.ShapesDrawn();
  }
  EXPECT_EQ(cost.primitives, drawing::WalkLimits().maxPrimitives);
  EXPECT_GT(shapes, 0);
  EXPECT_LT(shapes, cost.primitives / 10);
  int drawn = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) drawn += surface.Pixel(x, y) != kWhite;
  EXPECT_GT(drawn, 400);  // 47 x 10 pixels, the rows reached
}
