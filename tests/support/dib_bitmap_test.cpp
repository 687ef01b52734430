// Palettes and device bitmaps made from packed DIBs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/qt_dc.h"
#include "support/packed_dib.h"

namespace {

// Builds a zeroed packed DIB: a 40-byte header, 4 bytes per colour-table entry, then rows padded
// to a multiple of 4 bytes. For example, 2 pixels at 24 bits take (48 + 31) / 32 * 4 = 8 bytes a
// row.
std::vector<BYTE> PackedDib(LONG width, LONG height, WORD bpp, DWORD clrUsed, size_t colors) {
  size_t stride = ((width * bpp + 31) / 32) * 4;
  std::vector<BYTE> dib(40 + 4 * colors + stride * height, 0);
  BITMAPINFOHEADER h{40, width, height, 1, bpp, BI_RGB, 0, 0, 0, clrUsed, 0};
  std::memcpy(dib.data(), &h, 40);
  return dib;
}

PALETTEENTRY Entry(HPALETTE palette, UINT index) {
  PALETTEENTRY e{};
  GetPaletteEntries(palette, index, 1, &e);
  return e;
}

TEST(CreateDibPalette, TwentyFourBitDibsGetTheColourCube) {
  std::vector<BYTE> dib = PackedDib(2, 2, 24, 0, 0);
  HPALETTE palette = CreateDibPalette(dib.data());
  ASSERT_NE(palette, nullptr);
  // A count of 0 with no buffer asks for the palette's number of entries.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
  struct Case {
    UINT index;
    BYTE r, g, b;
  } cases[] = {{0, 0, 0, 0}, {7, 224, 0, 0}, {8, 0, 32, 0}, {64, 0, 0, 64}, {255, 224, 224, 192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    PALETTEENTRY e = Entry(palette, c.index);
    EXPECT_EQ(e.peRed, c.r);
    EXPECT_EQ(e.peGreen, c.g);
    EXPECT_EQ(e.peBlue, c.b);
    EXPECT_EQ(e.peFlags, 0);
  }
  DeleteObject(palette);
}

TEST(CreateDibPalette, IndexedDibsCopyTheirTableAndOthersGiveNone) {
  std::vector<BYTE> dib = PackedDib(4, 4, 8, 20, 20);
  // RGBQUAD holds blue first, so the entry must come out as red 10, green 20, blue 30, and the
  // reserved byte must not reach the flags.
  RGBQUAD third{30, 20, 10, 99};  // blue, green, red, reserved
  std::memcpy(dib.data() + 40 + 2 * 4, &third, 4);
  HPALETTE palette = CreateDibPalette(dib.data());
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 20u);
  PALETTEENTRY e = Entry(palette, 2);
  EXPECT_EQ(e.peRed, 10);
  EXPECT_EQ(e.peGreen, 20);
  EXPECT_EQ(e.peBlue, 30);
  EXPECT_EQ(e.peFlags, 0);
  DeleteObject(palette);

  // A 16-bit DIB carries no colour table and gets no palette, and null input gives none either.
  std::vector<BYTE> sixteen = PackedDib(2, 2, 16, 0, 0);
  EXPECT_EQ(CreateDibPalette(sixteen.data()), nullptr);
  EXPECT_EQ(CreateDibPalette(nullptr), nullptr);
}

TEST(DibToBitmap, MakesAScreenBitmapOfTheThumbnailAndRefusesWhatTheBlockCannotHold) {
  EXPECT_EQ(DibToBitmap(nullptr, nullptr), nullptr);
  // 48 x 48 at 8 bits with 256 colours: the pixels start at 40 + 1024 = 1064, and each row takes
  // 48 bytes.
  std::vector<BYTE> dib = PackedDib(48, 48, 8, 256, 256);
  RGBQUAD red{0, 0, 255, 0};
  std::memcpy(dib.data() + 40 + 4 * 7, &red, 4);
  dib[1064 + 47 * 48] = 7;  // top-left pixel: the last row of a bottom-up DIB
  HGLOBAL block = GlobalAlloc(GHND, dib.size());
  std::memcpy(GlobalLock(block), dib.data(), dib.size());
  GlobalUnlock(block);
  HBITMAP bitmap = DibToBitmap(block, nullptr);
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 48);
  EXPECT_EQ(bm.bmHeight, 48);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  QImage image = BitmapToImage(bitmap);
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
  DeleteObject(bitmap);
  EXPECT_NE(GlobalSize(block), 0u);  // the block stays the caller's

  // A header claiming more rows than the block holds.
  BITMAPINFOHEADER forged{40, 48, 4800, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  std::memcpy(GlobalLock(block), &forged, 40);
  GlobalUnlock(block);
  // 4800 rows of 48 bytes would need far more than the block's 3368 bytes, so no bitmap is made.
  EXPECT_EQ(DibToBitmap(block, nullptr), nullptr);
  GlobalFree(block);
}

TEST(DibToBitmap, RefusesAColourCountBeyondSixteenBits) {
  // The low 16 bits of biClrUsed count two colours (or none), but the bitmap's colour table
  // is read by the whole count: a block of 1 x 1 pixel holds neither table.
  for (DWORD clrUsed : {0x10002u, 0x10000u}) {
    SCOPED_TRACE(clrUsed);
    // The block holds the header, 2 table entries and one 4-byte row: 52 bytes.
    std::vector<BYTE> dib = PackedDib(1, 1, 8, clrUsed, 2);
    HGLOBAL block = GlobalAlloc(GHND, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    EXPECT_EQ(DibToBitmap(block, nullptr), nullptr);
    GlobalFree(block);
  }
}

}  // namespace
