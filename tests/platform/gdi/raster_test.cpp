// Drawing into DIB sections: indexed pixels, no anti-aliasing, mapping, clipping, state.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>

#include "platform/gdi/qt_dc.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace {

// The three indices are what the 8-bit tests compare raw section bytes against; kBlack and kWhite
// are also where the stock black and white brushes land in the thumbnail table.
constexpr BYTE kWhite = 63;  // first white entry of the thumbnail table
constexpr BYTE kRed = 224;
constexpr BYTE kBlack = 0;

// Gathers the distinct palette indices over every pixel, so a test can demand an exact set; any
// blended edge pixel from anti-aliasing would add an extra index and fail that comparison.
std::set<BYTE> IndicesIn(const Section& s) {
  std::set<BYTE> seen;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) seen.insert(s.Index(x, y));
  return seen;
}

// FillRect leaves out the right and bottom edges, so {0, 0, width, height} covers exactly every
// pixel and sets each one to the table's nearest white.
void FillWhite(const Section& s) {
  RECT all{0, 0, s.width, s.height};
  FillRect(s.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

TEST(DibSection, EightBitSectionHoldsNearestTableIndicesWithoutAntiAliasing) {
  Section s(48, 48, 8, ThumbnailTable());
  ASSERT_NE(s.bits, nullptr);
  FillWhite(s);
  EXPECT_EQ(IndicesIn(s), (std::set<BYTE>{kWhite}));

  // The pen colour is close to, but not in, the table, so the section must store the nearest entry
  // rather than dither between entries.
  HPEN red = CreatePen(PS_SOLID, 1, RGB(250, 5, 5));  // lands on entry 224 (255, 0, 0)
  HGDIOBJ oldPen = SelectObject(s.dc, red);
  // The stock black brush fills the ellipse's inside, which supplies the third expected index; the
  // old pen and brush are selected back before the red pen is deleted.
  HGDIOBJ oldBrush = SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(s.dc, 4, 4, 44, 30);
  MoveToEx(s.dc, 0, 40, nullptr);
  LineTo(s.dc, 47, 45);
  SelectObject(s.dc, oldPen);
  SelectObject(s.dc, oldBrush);
  DeleteObject(red);

  // Exactly three indices: a smoothed ellipse outline or line would leave in-between indices here.
  EXPECT_EQ(IndicesIn(s), (std::set<BYTE>{kBlack, kWhite, kRed}));
  EXPECT_EQ(s.Index(24, 17), kBlack);  // inside the ellipse
  EXPECT_EQ(s.Index(24, 4), kRed);     // its top edge
  EXPECT_EQ(s.Index(0, 40), kRed);     // line start, row 40 from the top
  // (47, 0) is clear of both the ellipse and the line, so it keeps the fill.
  EXPECT_EQ(s.Index(47, 0), kWhite);
}

TEST(DibSection, PixelsWrittenByTheCallerAreDrawnOverAndReadBack) {
  Section s(8, 8, 8, ThumbnailTable());
  s.Row(2)[3] = 255;  // white at the second white entry: untouched pixels keep their index
  // A width of 0 gives a one-pixel pen; the line runs along row 5, so the byte poked into row 2 is
  // not overwritten.
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  SelectObject(s.dc, pen);
  MoveToEx(s.dc, 0, 5, nullptr);
  LineTo(s.dc, 8, 5);
  EXPECT_EQ(s.Row(2)[3], 255);
  // GetPixel maps the stored index back through the colour table, so a byte written by hand reads
  // back as that entry's colour.
  EXPECT_EQ(GetPixel(s.dc, 3, 2), RGB(255, 255, 255));
  EXPECT_EQ(s.Index(4, 5), kBlack);
  // The stock pen is selected first, so the pen is no longer selected when it is deleted.
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(DibSection, EveryDepthStoresTheColourDrawn) {
  const std::vector<RGBQUAD> mono = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::vector<RGBQUAD> vga(16);
  // A 16-step grey ramp in steps of 17: 100 lies between entries 5 (85) and 6 (102) and is nearer
  // 102, which is the 4-bit expectation; in the 1-bit case 200 is nearer 255 than 0.
  for (int i = 0; i < 16; ++i) vga[i] = RGBQUAD{BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
  struct Case {
    int bpp;
    std::vector<RGBQUAD> table;
    COLORREF drawn;
    COLORREF expected;
  } cases[] = {{1, mono, RGB(200, 200, 200), RGB(255, 255, 255)},
               {4, vga, RGB(100, 100, 100), RGB(102, 102, 102)},
               {8, ThumbnailTable(), RGB(250, 0, 0), RGB(255, 0, 0)},
               {24, {}, RGB(12, 34, 56), RGB(12, 34, 56)},
               {32, {}, RGB(12, 34, 56), RGB(12, 34, 56)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpp);
    Section s(13, 7, c.bpp, c.table);
    ASSERT_NE(s.bitmap, nullptr);
    HBRUSH brush = CreateSolidBrush(c.drawn);
    // FillRect includes the left and top edges and leaves out the right and bottom ones, so {2, 1,
    // 9, 5} changes pixels (2, 1) through (8, 4) only; column 9 and row 5 keep the section's
    // zeroed start.
    RECT r{2, 1, 9, 5};
    FillRect(s.dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(GetPixel(s.dc, 2, 1), c.expected);
    EXPECT_EQ(GetPixel(s.dc, 8, 4), c.expected);
    EXPECT_NE(GetPixel(s.dc, 9, 4), c.expected);  // right edge excluded
    EXPECT_NE(GetPixel(s.dc, 8, 5), c.expected);  // bottom edge excluded
  }
}

TEST(DibSection, RefusesHeadersItCannotHold) {
  HDC dc = CreateCompatibleDC(nullptr);
  struct Case {
    LONG w, h;
    WORD bpp;
    DWORD compression;
  } cases[] = {{0, 5, 8, BI_RGB}, {5, 0, 8, BI_RGB},  {-3, 5, 8, BI_RGB},
               {5, 5, 7, BI_RGB}, {5, 5, 8, BI_RLE8}, {100000, 100000, 32, BI_RGB}};
  for (const auto& c : cases) {
    BITMAPINFOHEADER h{40, c.w, c.h, 1, c.bpp, c.compression, 0, 0, 0, 0, 0};
    // 40 header bytes plus 1024 bytes, room for a 256-entry table, so a refusal comes from the
    // header and not from a short buffer.
    std::vector<BYTE> info(40 + 1024);
    std::memcpy(info.data(), &h, 40);
    // bits starts out non-null, so the check below proves that a refused call writes null through
    // the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                               &bits, nullptr, 0),
              nullptr);
    EXPECT_EQ(bits, nullptr);
  }
  DeleteDC(dc);
}

TEST(Mapping, AnisotropicWindowAndViewportScaleAndFlip) {
  Section s(100, 100, 32);
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowOrgEx(s.dc, 0, 0, nullptr);
  SetWindowExtEx(s.dc, 1000, 1000, nullptr);
  SetViewportOrgEx(s.dc, 0, 100, nullptr);
  // The viewport extent maps 1000 logical units onto 100 pixels, and its negative height flips y
  // about the origin at y = 100: (500, 250) becomes (500 × 100 / 1000, 100 − 250 × 100 / 1000) =
  // (50, 75).
  SetViewportExtEx(s.dc, 100, -100, nullptr);
  POINT p[2] = {{0, 0}, {500, 250}};
  LPtoDP(s.dc, p, 2);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 100);
  EXPECT_EQ(p[1].x, 50);
  EXPECT_EQ(p[1].y, 75);
  DPtoLP(s.dc, p, 2);
  EXPECT_EQ(p[1].x, 500);
  EXPECT_EQ(p[1].y, 250);

  // Isotropic keeps one scale: the smaller one.
  SetMapMode(s.dc, MM_ISOTROPIC);
  SetWindowExtEx(s.dc, 100, 100, nullptr);
  // Window 100 × 100 against viewport 200 × 50 gives scales of 2 and 0.5; isotropic mode applies
  // 0.5 to both, so both viewport extents come back as 50.
  SetViewportExtEx(s.dc, 200, 50, nullptr);
  SIZE v;
  GetViewportExtEx(s.dc, &v);
  EXPECT_EQ(v.cx, 50);
  EXPECT_EQ(v.cy, 50);

  // Metric modes fix their extents: 0.1 mm per unit, y up.
  SetMapMode(s.dc, MM_LOMETRIC);
  SetViewportOrgEx(s.dc, 0, 0, nullptr);
  // At 0.1 mm per unit, 254 units are 25.4 mm, one inch, which is 96 pixels at 96 dpi; y grows
  // upward, so −254 maps to +96.
  POINT q{254, -254};
  LPtoDP(s.dc, &q, 1);
  EXPECT_EQ(q.x, 96);
  EXPECT_EQ(q.y, 96);
}

TEST(Mapping, WorldTransformNeedsAdvancedModeAndMovesDrawing) {
  Section s(40, 40, 32);
  XFORM shift{1, 0, 0, 1, 10, 20};
  EXPECT_FALSE(SetWorldTransform(s.dc, &shift));
  SetGraphicsMode(s.dc, GM_ADVANCED);
  EXPECT_TRUE(SetWorldTransform(s.dc, &shift));
  XFORM singular{0, 0, 0, 0, 1, 1};
  // The matrix has a zero determinant, so it is refused and the earlier shift of (10, 20) stays in
  // force: the pixel set at (1, 1) lands at (11, 21).
  EXPECT_FALSE(SetWorldTransform(s.dc, &singular));
  SetPixelV(s.dc, 1, 1, RGB(1, 2, 3));
  // Resetting to identity lets GetPixel take device coordinates directly.
  ModifyWorldTransform(s.dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(GetPixel(s.dc, 11, 21), RGB(1, 2, 3));
  // The same colour reads as 0x010203 from memory but as RGB(1, 2, 3), which is 0x030201, from
  // GetPixel, since COLORREF keeps red in the low byte.
  EXPECT_EQ(s.Pixel32(11, 21), 0x010203u);
}

TEST(Clipping, RectanglesAndRegionsLimitDrawingAndSaveDcRestoresThem) {
  Section s(30, 30, 32);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 30, 30};
  // Saving before clipping lets one RestoreDC undo both the intersect and the exclude.
  int level = SaveDC(s.dc);
  IntersectClipRect(s.dc, 10, 10, 20, 20);
  // Cutting a hole out of the square leaves a ring, which is why GetClipBox reports COMPLEXREGION
  // while its box stays 10 to 20.
  ExcludeClipRect(s.dc, 14, 14, 16, 16);
  FillRect(s.dc, &all, blue);
  EXPECT_EQ(GetPixel(s.dc, 10, 10), RGB(0, 0, 255));
  // Pixels outside the clip keep the zeroed start: x = 9 is left of the square, x = 20 is its
  // exclusive right edge, and (15, 15) lies in the hole.
  EXPECT_EQ(s.Pixel32(9, 10), 0u);
  EXPECT_EQ(s.Pixel32(20, 19), 0u);
  EXPECT_EQ(s.Pixel32(15, 15), 0u);
  RECT box;
  EXPECT_EQ(GetClipBox(s.dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.right, 20);

  EXPECT_TRUE(RestoreDC(s.dc, level));
  // The first restore removed that saved level, so restoring to it again fails.
  EXPECT_FALSE(RestoreDC(s.dc, level));  // nothing saved any more
  HRGN region = CreateRectRgn(0, 0, 5, 5);
  // After the restore the clip covers the whole section again, so this region alone limits the
  // green fill to 0..4 in both axes.
  SelectClipRgn(s.dc, region);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(s.dc, &all, green);
  EXPECT_EQ(s.Pixel32(4, 4), 0x00FF00u);
  EXPECT_EQ(s.Pixel32(5, 5), 0u);
  EXPECT_EQ(s.Pixel32(15, 15), 0u);
  DeleteObject(region);
  DeleteObject(green);
  DeleteObject(blue);
}

TEST(Objects, StaleAndForgedHandlesFailAndSelectedObjectsOutliveDeletion) {
  Section s(10, 10, 32);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HGDIOBJ old = SelectObject(s.dc, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  // Deleting a selected pen succeeds once; after that the handle fails everywhere it is used as a
  // handle, yet the DC still draws with the pen it holds.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(s.dc, pen), nullptr);
  EXPECT_EQ(GetObjectType(pen), 0u);
  // Still selected: it draws.
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 5, 0);
  EXPECT_EQ(s.Pixel32(2, 0), 0xFF0000u);
  int forged = 0;
  // The address of a local int is not a handle from this library, so SelectObject and Rectangle
  // both fail on it.
  EXPECT_EQ(SelectObject(s.dc, &forged), nullptr);
  EXPECT_FALSE(Rectangle(reinterpret_cast<HDC>(&forged), 0, 0, 1, 1));
  // Deleting a stock object reports success, but the object stays valid.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

TEST(Objects, PalettesGiveTheirEntriesAndTheNearestIndex) {
  // LOGPALETTE holds two 16-bit fields, then 4-byte entries; the block has room for three.
  std::vector<BYTE> block(4 + 3 * 4);
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 3;
  log->palPalEntry[0] = {0, 0, 0, 0};
  PALETTEENTRY* e = log->palPalEntry;
  e[1] = {255, 0, 0, 0};
  e[2] = {0, 0, 255, 0};
  HPALETTE palette = CreatePalette(log);
  ASSERT_NE(palette, nullptr);
  // A null buffer asks only for the entry count.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
  PALETTEENTRY out[3];
  // Five entries are asked for from index 1, but only two exist, so out[0] is entry 1 (red).
  EXPECT_EQ(GetPaletteEntries(palette, 1, 5, out), 2u);
  EXPECT_EQ(out[0].peRed, 255);
  // RGB(10, 10, 200) is nearest to entry 2, the pure blue.
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(10, 10, 200)), 2u);
  HDC screen = GetDC(nullptr);
  HPALETTE before = SelectPalette(screen, palette, FALSE);
  EXPECT_NE(before, nullptr);
  RealizePalette(screen);
  // The second select handing back our palette shows it was the current one; putting back the
  // previous palette leaves the screen DC as it was.
  EXPECT_EQ(SelectPalette(screen, before, FALSE), palette);
  ReleaseDC(nullptr, screen);
  DeleteObject(palette);
}

TEST(Devices, ScreenAndDisplayContextsReport96DotsPerInch) {
  HDC screen = GetDC(nullptr);
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(CreateDCA("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  for (HDC dc : {screen, display}) {
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
    // 1920 pixels at 96 dpi are 20 inches, which is 508 mm.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 508);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  }
  ReleaseDC(nullptr, screen);
  DeleteDC(display);
}

TEST(Bitmaps, DeviceBitmapsCopyAndGetDibitsConvertsDepth) {
  // A 2 x 2 bottom-up 24-bit DIB: bottom row red, green; top row blue, white.
  BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Each row is two 3-byte BGR pixels padded to 8 bytes, bottom row first: bytes 0–2 are red,
  // bytes 3–5 green, bytes 8–10 blue, bytes 11–13 white.
  BYTE rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  HDC screen = GetDC(nullptr);
  HBITMAP bmp =
      CreateDIBitmap(screen, &h, CBM_INIT, rows, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
  ASSERT_NE(bmp, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(bmp, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 2);
  // The device bitmap reports 32 bits per pixel even though it was made from a 24-bit DIB.
  EXPECT_EQ(info.bmBitsPixel, 32);

  std::vector<BYTE> block(40 + 1024);
  auto* out = reinterpret_cast<BITMAPINFO*>(block.data());
  out->bmiHeader = BITMAPINFOHEADER{40, 0, 0, 0, 8, BI_RGB, 0, 0, 0, 0, 0};
  BYTE eight[8] = {};
  // At 8 bpp each 2-pixel row takes 2 index bytes padded to 4, so the bottom row is eight[0..1]
  // and the top row eight[4..5]; the call also fills the colour table after the header.
  EXPECT_EQ(GetDIBits(screen, bmp, 0, 2, eight, out, DIB_RGB_COLORS), 2);
  const RGBQUAD* table = out->bmiColors;
  // Looks an index up in the returned table, so the checks compare colours rather than index
  // numbers.
  auto colour = [&](int i) { return RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue); };
  EXPECT_EQ(colour(eight[0]), RGB(255, 0, 0));  // bottom left
  EXPECT_EQ(colour(eight[1]), RGB(0, 255, 0));
  EXPECT_EQ(colour(eight[4]), RGB(0, 0, 255));  // top left
  EXPECT_EQ(colour(eight[5]), RGB(255, 255, 255));

  Section s(4, 4, 32);
  HDC source = CreateCompatibleDC(screen);
  SelectObject(source, bmp);
  // DC coordinates run top-down, so the DIB's top row (blue, white) lands on y = 1 and its bottom
  // row on y = 2.
  EXPECT_TRUE(BitBlt(s.dc, 1, 1, 2, 2, source, 0, 0, SRCCOPY));
  EXPECT_EQ(s.Pixel32(1, 1), 0x0000FFu);  // top left of the bitmap: blue
  EXPECT_EQ(s.Pixel32(2, 2), 0x00FF00u);
  DeleteDC(source);
  DeleteObject(bmp);
  ReleaseDC(nullptr, screen);
}

TEST(Bitmaps, StretchDibitsScalesAndCountsSourceRowsFromTheBottom) {
  Section s(8, 8, 32);
  BITMAPINFOHEADER h{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // The 2 × 2 source is stretched to 8 × 8, so each source pixel becomes a 4 × 4 block; the return
  // value is the number of scan lines used.
  EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 8, 8, 0, 0, 2, 2, rows, reinterpret_cast<BITMAPINFO*>(&h),
                          DIB_RGB_COLORS, SRCCOPY),
            2);
  EXPECT_EQ(s.Pixel32(0, 0), 0x0000FFu);
  EXPECT_EQ(s.Pixel32(7, 7), 0x00FF00u);
  EXPECT_EQ(s.Pixel32(0, 7), 0xFF0000u);
  // Only the bottom row of the source.
  EXPECT_GT(StretchDIBits(s.dc, 0, 0, 8, 8, 0, 0, 2, 1, rows, reinterpret_cast<BITMAPINFO*>(&h),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  EXPECT_EQ(s.Pixel32(0, 0), 0xFF0000u);
}

TEST(Bitmaps, PackedDibWhoseClaimedTableRunsIntoItsRowsIsRefused) {
  // The header claims 0x10000 colours; its rows follow right after it, as in a packed DIB, so
  // the table the bitmap would copy lies past the 44 bytes there are.
  Section s(8, 8, 32);
  // A table of 0x10000 entries at 4 bytes each would take 256 KiB, far past the 44 bytes that
  // exist.
  BITMAPINFOHEADER h{40, 1, 1, 1, 8, BI_RGB, 0, 0, 0, 0x10000, 0};
  std::vector<BYTE> packed(44, 0x5A);
  std::memcpy(packed.data(), &h, sizeof h);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(packed.data());
  EXPECT_EQ(StretchDIBits(s.dc, 0, 0, 1, 1, 0, 0, 1, 1, packed.data() + 40, info, DIB_RGB_COLORS,
                          SRCCOPY),
            0);
  EXPECT_EQ(
      CreateDIBitmap(s.dc, &info->bmiHeader, CBM_INIT, packed.data() + 40, info, DIB_RGB_COLORS),
      nullptr);
}

TEST(Regions, CombinationsThatCouldTakeMillionsOfRectanglesFail) {
  // 2000 columns in one band across 2000 rows: their XOR would be a grid of millions of
  // rectangles, from regions a metafile holds in 64 KB.
  HRGN columns = CreateRectRgn(0, 0, 0, 0), rows = CreateRectRgn(0, 0, 0, 0);
  for (int i = 0; i < 2000; ++i) {
    HRGN column = CreateRectRgn(2 * i, 0, 2 * i + 1, 4000);
    HRGN row = CreateRectRgn(0, 2 * i, 4000, 2 * i + 1);
    // The first OR into an empty region gives one rectangle, SIMPLEREGION, which is one less than
    // COMPLEXREGION; every later OR gives a complex region.
    ASSERT_EQ(CombineRgn(columns, columns, column, RGN_OR), COMPLEXREGION - (i == 0));
    ASSERT_EQ(CombineRgn(rows, rows, row, RGN_OR), COMPLEXREGION - (i == 0));
    DeleteObject(column);
    DeleteObject(row);
  }
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  // AND of the column and row sets is a grid of single-pixel squares just as large as the XOR, so
  // it fails too.
  EXPECT_EQ(CombineRgn(result, columns, rows, RGN_XOR), ERROR);
  EXPECT_EQ(CombineRgn(result, columns, rows, RGN_AND), ERROR);
  EXPECT_EQ(CombineRgn(result, columns, nullptr, RGN_COPY), COMPLEXREGION);  // no combination
  // Discs of 2000 rows combine: each band holds a rectangle or two.
  HRGN first = CreateEllipticRgn(0, 0, 2000, 2000),
       second = CreateEllipticRgn(500, 500, 2500, 2500);
  // Each band of a disc holds at most two rectangles, so these combinations stay small enough to
  // succeed.
  EXPECT_EQ(CombineRgn(result, first, second, RGN_XOR), COMPLEXREGION);
  EXPECT_EQ(CombineRgn(result, first, second, RGN_DIFF), COMPLEXREGION);
  for (HRGN region : {columns, rows, result, first, second}) DeleteObject(region);
}

TEST(Text, TextLandsOnTableColoursAndMeasures) {
  Section s(120, 40, 8, ThumbnailTable());
  FillWhite(s);
  HFONT font =
      CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(s.dc, font);
  SetBkMode(s.dc, TRANSPARENT);
  SetTextColor(s.dc, RGB(255, 0, 0));
  EXPECT_TRUE(TextOutA(s.dc, 2, 5, "Door", 4));
  // Transparent background mode and pure red text must leave only white and red indices; smoothed
  // glyph edges would add other indices.
  EXPECT_EQ(IndicesIn(s), (std::set<BYTE>{kWhite, kRed}));
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32A(s.dc, "Door", 4, &size));
  EXPECT_GT(size.cx, 30);
  EXPECT_LT(size.cx, 80);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(s.dc, &tm));
  // The text extent's height matches the font's tmHeight.
  EXPECT_EQ(tm.tmHeight, size.cy);
  EXPECT_GE(tm.tmAscent, 17);
  SelectObject(s.dc, old);
  DeleteObject(font);
}

TEST(Text, DrawTextCentresCutsWithAnEllipsisAndMeasures) {
  Section s(200, 40, 32);
  SelectObject(s.dc, GetStockObject(DEFAULT_GUI_FONT));
  const char* text = "Symbol Details of a rather long title";
  RECT calc{0, 0, 0, 0};
  // DT_CALCRECT only measures: it sets calc.bottom to the returned height and draws nothing.
  int height = DrawTextA(s.dc, text, -1, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_GT(height, 8);
  EXPECT_EQ(calc.bottom, height);
  RECT narrow{0, 0, 60, 40};
  int drawn = DrawTextA(s.dc, text, -1, &narrow, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  EXPECT_GT(drawn, height);  // offset from the top to the bottom of the text
  // Nothing beyond the rectangle.
  for (int y = 0; y < 40; ++y)
    for (int x = 60; x < 200; ++x) ASSERT_EQ(s.Pixel32(x, y), 0u) << x << "," << y;
  bool inked = false;
  // Rows 17 and 20 lie near the middle of the 40-pixel rectangle, where vertically centred text is
  // drawn.
  for (int x = 0; x < 60; ++x) inked |= s.Pixel32(x, 20) != 0 || s.Pixel32(x, 17) != 0;
  EXPECT_TRUE(inked);
}

TEST(PainterDc, DrawsThroughTheCallersPainter) {
  QImage image(50, 50, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // The painter's translation applies to the DC made from it, so the fill of 0..10 lands on
    // 10..20 in the image.
    painter.translate(10, 10);
    HDC dc = CreatePainterDC(&painter);
    ASSERT_NE(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    RECT r{0, 0, 10, 10};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DeleteDC(dc);
  }
  EXPECT_EQ(image.pixel(15, 15), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

}  // namespace
