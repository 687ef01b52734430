/*
 * Drives RenderSymbol against recorded drawing components and checks both what it asks of them and
 * what it returns. Each test fills the fixture's scenario with a document type, unit factor, block
 * extents or drawing size, then calls Render. It then reads scenario.log and scenario.draws, which
 * the components fill while rendering. It also reads the returned symbol's name, scale, flags,
 * picture bytes and thumbnail pixels. Render builds a fresh document, display and reference DC on
 * each call, so one test may render several times over one scenario.
 */
#include "import/symbol_rendering.h"

#include <gtest/gtest.h>

#include <limits>

#include "import/symbol_fit.h"
#include "platform/com/com.h"
#include "store/symlib_format.h"
#include "support/packed_dib.h"
#include "tests/import/component_doubles.h"

namespace {

class SymbolRendering : public testing::Test {
 protected:
  // Renders pass `index` of the scenario the way an importer does.
  std::optional<RenderedSymbol> Render(LONG index, bool blockMode = true,
                                       const char* path = "/drawings/Doors.old.dwg") {
    // While doubles lives, the components created below read their answers from scenario and log
    // their calls into it.
    DoubleComponents doubles(&scenario);
    ComPtr<IDrawingDocument> document;
    ComPtr<IDrawingDisplay> display;
    CoCreateInstance(CLSID_DrawingDocument, nullptr, CLSCTX_ALL, IID_IDrawingDocument,
                     reinterpret_cast<void**>(document.Put()));
    CoCreateInstance(CLSID_DrawingDisplay, nullptr, CLSCTX_ALL, IID_IDrawingDisplay,
                     reinterpret_cast<void**>(display.Put()));
    // The reference DC comes from PrepareSymbolRendering on the display and is freed here with
    // DeleteDC once RenderSymbol is done with it.
    HDC reference = PrepareSymbolRendering(display.Get());
    // The block count passed along lets RenderSymbol tell a lone block from one among others, as
    // MainIsLeftOutOnlyAmongOtherBlocks shows.
    LONG count = static_cast<LONG>(scenario.blocks.size());
    auto symbol = RenderSymbol(document.Get(), display.Get(), reference, scenario.documentType,
                               count, blockMode, index, path);
    DeleteDC(reference);
    return symbol;
  }

  Scenario scenario;
};

// The colour index of thumbnail pixel (x, y), y counted from the top.
BYTE ThumbnailPixel(const RenderedSymbol& symbol, int x, int y) {
  const BYTE* dib = static_cast<const BYTE*>(GlobalLock(symbol.thumbnail.get()));
  // The DIB is stored bottom-up, so row y from the top is row THUMBNAIL_SIZE-1-y of the bits; each
  // pixel is one colour-index byte, and rows are THUMBNAIL_SIZE bytes apart.
  BYTE index = FindDibBits(dib)[(THUMBNAIL_SIZE - 1 - y) * THUMBNAIL_SIZE + x];
  GlobalUnlock(symbol.thumbnail.get());
  return index;
}

constexpr BYTE kBlack = 0;
// Both entries 63 and 255 of the thumbnail's colour table are white.
bool IsWhite(BYTE index) { return index == 63 || index == 255; }

}  // namespace

TEST_F(SymbolRendering, SetsTheDisplayUpOnce) {
  scenario.blocks = {{u"Door", 10, 10}};
  Render(0);
  // The whole list is compared, so during one render each option must be set exactly once and in
  // this order.
  const std::vector<std::string> expected = {
      "SetViewOptionB(1)", "SetViewOptionH(1)", "SetViewOptionC(1)",        "SetViewOptionD(0)",
      "SetViewOptionG(0)", "SetViewOptionA(2)", "SetViewOptionE(16777215)", "SetViewOptionF(0)"};
  std::vector<std::string> options;
  // rfind at position 0 is a prefix test, which keeps only the SetViewOption entries of the log.
  for (const std::string& entry : scenario.log)
    if (entry.rfind("SetViewOption", 0) == 0) options.push_back(entry);
  EXPECT_EQ(options, expected);
}

TEST_F(SymbolRendering, BlockIsFittedIntoPictureAndThumbnail) {
  scenario.documentType = 3;
  scenario.unitFactor = 2;
  scenario.blocks = {{u"Main", 1, 1}, {u"Door", 4000, 2000}};
  // Block 1 is 4000 by 2000. A fit of 0.25 gives the 1000 by 500 picture. A fit of 0.01175 gives
  // the 47 by 23 thumbnail (4000 × 0.01175 = 47, 2000 × 0.01175 = 23.5), drawn 12 rows down.
  std::optional<RenderedSymbol> symbol = Render(1);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->name, "Door");
  // The unit factor is read only after block 1 has been made current.
  EXPECT_LT(scenario.IndexOf("SetCurrentBlock(1)"), scenario.IndexOf("GetUnitFactor"));
  ASSERT_EQ(scenario.draws.size(), 2u);
  const DrawCall& picture = scenario.draws[0];
  EXPECT_TRUE(picture.intoMetafile);
  EXPECT_EQ(picture.block, 1);
  EXPECT_EQ((std::vector<LONG>{picture.x, picture.y, picture.width, picture.height}),
            (std::vector<LONG>{0, 0, 1000, 500}));
  EXPECT_DOUBLE_EQ(picture.scaleX, 0.25);
  const DrawCall& thumbnail = scenario.draws[1];
  EXPECT_FALSE(thumbnail.intoMetafile);
  EXPECT_EQ((std::vector<LONG>{thumbnail.x, thumbnail.y, thumbnail.width, thumbnail.height}),
            (std::vector<LONG>{0, 12, 47, 23}));
  EXPECT_DOUBLE_EQ(thumbnail.scaleY, 0.01175);

  // Unit factor times the picture's fit.
  EXPECT_EQ(symbol->flags, SYMF_SCALE);
  // 2 × 0.25 = 0.5, and SYMF_SCALE is the only flag set.
  EXPECT_DOUBLE_EQ(symbol->scale, 0.5);
  EXPECT_GT(symbol->pictureRawSize, 0u);
  ASSERT_NE(symbol->picture, nullptr);
  // SetEnhMetaFileBits returns null unless the bytes form an enhanced metafile, so this checks
  // that picture holds one of pictureRawSize bytes.
  HENHMETAFILE metafile = SetEnhMetaFileBits(symbol->pictureRawSize, symbol->picture.get());
  EXPECT_NE(metafile, nullptr);
  DeleteEnhMetaFile(metafile);

  ASSERT_EQ(symbol->thumbnailRawSize, UINT{THUMBNAIL_RAW_SIZE});
  // Pixel (24, 24) lies in rows 12 to 34, which the thumbnail draw covers; rows 2 and 45 lie
  // outside them and stay white.
  EXPECT_EQ(ThumbnailPixel(*symbol, 24, 24), kBlack);
  EXPECT_TRUE(IsWhite(ThumbnailPixel(*symbol, 24, 2)));
  EXPECT_TRUE(IsWhite(ThumbnailPixel(*symbol, 24, 45)));
}

TEST_F(SymbolRendering, OtherDocumentTypesKeepTheFitScale) {
  scenario.documentType = 2;
  scenario.unitFactor = 2;
  scenario.drawingWidth = 4000;
  scenario.drawingHeight = 2000;
  // In non-block mode a type-2 document is drawn whole (block -1), and the unit factor and block
  // info are never asked for. The symbol is named from the file name with its extension dropped.
  std::optional<RenderedSymbol> symbol = Render(0, false, "/drawings/Plan.dxf");
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->name, "Plan");
  // The 4000 by 2000 drawing still gets the 0.25 fit, and with no unit factor applied that fit is
  // the symbol's scale.
  EXPECT_DOUBLE_EQ(symbol->scale, 0.25);
  EXPECT_FALSE(scenario.Logged("GetUnitFactor"));
  EXPECT_EQ(scenario.Count("GetBlockInfo(0)"), 0);
  EXPECT_EQ(scenario.draws.at(0).block, -1);
}

TEST_F(SymbolRendering, MainIsLeftOutOnlyAmongOtherBlocks) {
  scenario.blocks = {{u"Door", 10, 10}, {u"main", 10, 10}};
  // Index 1 is "main" among two blocks, so it is skipped whatever its case: no symbol, no block
  // switch and nothing drawn.
  EXPECT_FALSE(Render(1));
  EXPECT_FALSE(scenario.Logged("SetCurrentBlock(1)"));
  EXPECT_TRUE(scenario.draws.empty());

  scenario.blocks = {{u"Main", 10, 10}};
  // A lone Main block is rendered and named after the drawing file. The name stops at the first
  // dot, and a backslash counts as a folder separator, so Doors.old.dwg gives Doors.
  std::optional<RenderedSymbol> only = Render(0, true, "C:\\Dwg\\Doors.old.dwg");
  ASSERT_TRUE(only);
  EXPECT_EQ(only->name, "Doors");
  // A name that would be empty keeps the whole file name, leading dot included.
  EXPECT_EQ(Render(0, true, "/drawings/.dwg")->name, ".dwg");
}

TEST_F(SymbolRendering, ExtentsThatCannotBeFittedGiveABlankThumbnailAndNoPicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A zero, negative or NaN width leaves nothing to fit. Each gives no draw call, no picture,
  // flags 0 and scale 1, yet a full-size thumbnail that is white at its corners, edge middles and
  // centre.
  for (auto [width, height] : {std::pair{0.0, 10.0}, std::pair{-3.0, 5.0}, std::pair{nan, 1.0}}) {
    scenario.blocks = {{u"Odd", width, height}};
    // The fixture's scenario is reused across passes, so draws is cleared to hold only this pass's
    // calls.
    scenario.draws.clear();
    std::optional<RenderedSymbol> symbol = Render(0);
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(scenario.draws.empty());
    EXPECT_EQ(symbol->picture, nullptr);
    EXPECT_EQ(symbol->pictureRawSize, 0u);
    EXPECT_EQ(symbol->flags, 0);
    EXPECT_EQ(symbol->scale, 1.0);
    ASSERT_EQ(symbol->thumbnailRawSize, UINT{THUMBNAIL_RAW_SIZE});
    for (int y : {0, 24, 47})
      for (int x : {0, 24, 47}) EXPECT_TRUE(IsWhite(ThumbnailPixel(*symbol, x, y)));
  }
}
