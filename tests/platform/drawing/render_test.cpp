// DrawDocument onto DIB sections: what lands on which pixel.
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/drawing/components.h"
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
  EXPECT_EQ(surface.Pixel(5, 2), kRed);  // y 0 is the top line (the drawing's y = 2)
  EXPECT_EQ(surface.Pixel(5, 0), kBlack);
  EXPECT_EQ(surface.Pixel(5, 1), kWhite);
}

TEST_F(RenderTest, MetafilesRecordTheDrawing) {
  Open(DxfText().BeginEntities().Line(0, 0, 100, 50).Circle(50, 25, 10).EndSection().End());
  HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC metafile = CreateEnhMetaFileA(reference, nullptr, nullptr, "Kv\0Symbol\0");
  ASSERT_NE(metafile, nullptr) << "no metafile from the graphics layer";
  ASSERT_EQ(display_->DrawDocument(metafile, doc_.Get(), 0, 0, 0, 100, 50, 0, 0, 1, 1), S_OK);
  HENHMETAFILE picture = CloseEnhMetaFile(metafile);
  ENHMETAHEADER header{};
  ASSERT_EQ(GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header);
  EXPECT_GT(header.nRecords, 3u);  // header, pen, line, ellipse, end at the least
  EXPECT_LE(header.rclBounds.right, 101);
  EXPECT_LE(header.rclBounds.bottom, 51);
  DeleteEnhMetaFile(picture);

  // Drawn at its own size, a block ten million units long keeps its long line: a picture is
  // scaled when played, so it is not cut like a bitmap.
  Open(DxfText().BeginEntities().Line(0, 0, 1e7, 0).Line(0, 0, 0, 5).EndSection().End());
  metafile = CreateEnhMetaFileA(reference, nullptr, nullptr, "Kv\0Symbol\0");
  ASSERT_EQ(display_->DrawDocument(metafile, doc_.Get(), 0, 0, 0, 10000000, 5, 0, 0, 1, 1), S_OK);
  picture = CloseEnhMetaFile(metafile);
  ASSERT_EQ(GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header);
  EXPECT_GE(header.rclBounds.right, 9999999);
  DeleteEnhMetaFile(picture);
  DeleteDC(reference);
}
