// The thumbnail bitmap: header, colour tables, strides, packed bytes and its conversions.
#include "import/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Copies the whole global block into a vector and then frees it, so the handle passed in must not
// be used afterwards. The vector's size is GlobalSize, which the tests compare with exact byte
// counts.
std::vector<BYTE> TakeBlock(HGLOBAL block) {
  std::vector<BYTE> bytes(GlobalSize(block));
  std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
  GlobalUnlock(block);
  GlobalFree(block);
  return bytes;
}

// Reads colour table entry i. The table starts right after the 40-byte header and each entry is 4
// bytes, so entry 100 sits at byte 440.
RGBQUAD Entry(const std::vector<BYTE>& dib, int i) {
  RGBQUAD q;
  std::memcpy(&q, dib.data() + 40 + 4 * i, 4);
  return q;
}

TEST(CDib, ThumbnailIsA3368BytePackedDibWithTheFixedTable) {
  CDib dib(48, 48, 8);
  ASSERT_NE(dib.memoryDC, nullptr);
  RECT all{0, 0, 48, 48};
  FillRect(dib.memoryDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetPixelV(dib.memoryDC, 0, 0, RGB(255, 0, 0));  // top-left
  std::vector<BYTE> bytes = TakeBlock(dib.CreatePackedDib());
  // 3368 is 40 header bytes, 256 four-byte entries (1024) and 48 rows of 48 one-byte pixels
  // (2304). 48 is already a multiple of 4, so the rows carry no padding.
  ASSERT_EQ(bytes.size(), 3368u);

  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes.data(), 40);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 48);
  EXPECT_EQ(h.biHeight, 48);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 2953);
  EXPECT_EQ(h.biYPelsPerMeter, 2953);
  EXPECT_EQ(h.biClrUsed, 256u);
  EXPECT_EQ(h.biClrImportant, 0u);

  // These are sampled entries of the fixed table, and each must also have rgbReserved 0. Entries
  // 63 and 255 are both white.
  struct Case {
    int index;
    BYTE r, g, b;
  } table[] = {{0, 0, 0, 0},         {1, 0, 40, 0},       {8, 0, 0, 110}, {32, 8, 8, 8},
               {62, 248, 248, 248},  {63, 255, 255, 255}, {64, 80, 0, 0}, {224, 255, 0, 0},
               {255, 255, 255, 255}, {100, 110, 150, 0}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.index);
    RGBQUAD q = Entry(bytes, c.index);
    EXPECT_EQ(q.rgbRed, c.r);
    EXPECT_EQ(q.rgbGreen, c.g);
    EXPECT_EQ(q.rgbBlue, c.b);
    EXPECT_EQ(q.rgbReserved, 0);
  }
  // The object's own colorTable must match the table written into the block, byte for byte.
  EXPECT_EQ(std::memcmp(dib.colorTable, bytes.data() + 40, 1024), 0);

  // Rows bottom-up: the top-left pixel is the first byte of the last row.
  const BYTE* pixels = bytes.data() + 1064;
  // Pixels start at 1064 (40 + 1024). With 48-byte rows, row 47 starts 2256 bytes in, and red is
  // written as entry 224, whose table colour is 255, 0, 0.
  EXPECT_EQ(pixels[47 * 48], 224);
  EXPECT_EQ(pixels[0], 63);  // white, at its first entry
  EXPECT_EQ(pixels[47 * 48 + 1], 63);
}

// Each row's byte count is rounded up to a multiple of 4: 47 pixels at 8 bits gives 48, 5 at 24
// bits gives 15, then 16, 9 at 1 bit gives 2, then 4, and 9 at 4 bits gives 5, then 8. Only the
// 1-, 4- and 8-bit depths carry a table, of 2, 16 and 256 entries.
TEST(CDib, StridesAndTablesByDepth) {
  struct Case {
    int width;
    SHORT bpp;
    int stride;
    DWORD colors;
  } cases[] = {{47, 8, 48, 256}, {5, 24, 16, 0}, {48, 8, 48, 256},
               {9, 1, 4, 2},     {9, 4, 8, 16},  {3, 32, 12, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bpp);
    CDib dib(c.width, 2, c.bpp);
    EXPECT_EQ(dib.stride, c.stride);
    EXPECT_EQ(dib.info->bmiHeader.biClrUsed, c.colors);
    std::vector<BYTE> bytes = TakeBlock(dib.CreatePackedDib());
    // With height 2 the block is header, table and two rows, for example 40 + 64 + 2 × 8 = 120 for
    // 9 pixels at 4 bits.
    EXPECT_EQ(bytes.size(), 40 + 4 * c.colors + 2u * c.stride);
  }
  // The 1-bit table runs black, then white. In the 4-bit table, entry 7 has red 192 and entry 12
  // has blue 255 and red 0.
  CDib mono(8, 8, 1);
  EXPECT_EQ(mono.colorTable[1].rgbRed, 255);
  EXPECT_EQ(mono.colorTable[0].rgbRed, 0);
  CDib vga(8, 8, 4);
  EXPECT_EQ(vga.colorTable[7].rgbRed, 192);
  EXPECT_EQ(vga.colorTable[12].rgbBlue, 255);
  EXPECT_EQ(vga.colorTable[12].rgbRed, 0);
}

// An unsupported depth (3 bits) or a zero size leaves memoryDC and bits null. CreatePackedDib then
// returns null rather than a block.
TEST(CDib, FailedConstructionHoldsNothingAndPacksNothing) {
  CDib odd(8, 8, 3);  // no section at 3 bits
  EXPECT_EQ(odd.memoryDC, nullptr);
  EXPECT_EQ(odd.bits, nullptr);
  EXPECT_EQ(odd.CreatePackedDib(), nullptr);
  CDib empty(0, 0, 8);
  EXPECT_EQ(empty.memoryDC, nullptr);
  EXPECT_EQ(empty.CreatePackedDib(), nullptr);
}

// The angle is in tenths of a degree, so 900 swaps 100 × 50. 450 turns a 100 × 100 square into
// about 141 × 141 (100·cos 45° + 100·sin 45°), within 2 of 140, and 1800 keeps 101 × 51 within 2
// of 100 × 50.
TEST(CDib, RotatedSizeTurnsTheBox) {
  CDib dib(1, 1, 24);
  struct Case {
    int tenths, w, h, rw, rh;
  } cases[] = {{0, 100, 50, 100, 50},
               {900, 100, 50, 50, 100},
               {450, 100, 100, 140, 140},
               {1800, 101, 51, 100, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tenths);
    int w = c.w, h = c.h;
    dib.GetRotatedSize(c.tenths, &w, &h);
    EXPECT_NEAR(w, c.rw, 2);
    EXPECT_NEAR(h, c.rh, 2);
  }
}

// The pixel at (3, 4) lies inside the 8 × 8 rectangle, so it survives both the copy in and the
// copy back out.
TEST(CDib, CopiesBetweenContextsAndPacksDeviceBitmaps) {
  CDib dib(16, 16, 24);
  CDib other(16, 16, 24);
  SetPixelV(other.memoryDC, 3, 4, RGB(10, 20, 30));
  RECT r{0, 0, 8, 8};
  dib.CopyFromDC(other.memoryDC, &r);
  EXPECT_EQ(GetPixel(dib.memoryDC, 3, 4), RGB(10, 20, 30));
  CDib back(16, 16, 24);
  dib.CopyToDC(back.memoryDC, &r);
  EXPECT_EQ(GetPixel(back.memoryDC, 3, 4), RGB(10, 20, 30));

  // A null bitmap gives a null block rather than an empty DIB.
  EXPECT_EQ(dib.BitmapToPackedDib(nullptr, nullptr), nullptr);
  HDC screen = GetDC(nullptr);
  HBITMAP device = CreateCompatibleBitmap(screen, 5, 3);
  ReleaseDC(nullptr, screen);
  // A 5 × 3 device bitmap is packed at 32 bits per pixel with no table. Rows are 20 bytes, so
  // biSizeImage is 60 and the block is 40 + 60 = 100 bytes.
  std::vector<BYTE> bytes = TakeBlock(dib.BitmapToPackedDib(device, nullptr));
  DeleteObject(device);
  BITMAPINFOHEADER h;
  std::memcpy(&h, bytes.data(), 40);
  EXPECT_EQ(h.biWidth, 5);
  EXPECT_EQ(h.biHeight, 3);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biSizeImage, 60u);
  EXPECT_EQ(bytes.size(), 100u);
}

// The metafile is recorded against the display and played at rotation 0 into the area 10..30 ×
// 10..20 of a white 60 × 60 target. At least one blue pixel must land somewhere in the target.
TEST(CDib, RotatedMetafileKeepsTheKeyColourOut) {
  HDC reference = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC recorder = CreateEnhMetaFileA(reference, nullptr, nullptr, nullptr);
  SetPixelV(recorder, 0, 0, RGB(0, 0, 255));
  SetPixelV(recorder, 19, 9, RGB(0, 0, 255));
  HENHMETAFILE mf = CloseEnhMetaFile(recorder);
  DeleteDC(reference);
  CDib dib(40, 40, 24);
  CDib target(60, 60, 24);
  RECT white{0, 0, 60, 60};
  FillRect(target.memoryDC, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT area{10, 10, 30, 20};
  dib.DrawRotatedMetafile(target.memoryDC, mf, 0, &area);
  int blue = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) blue += GetPixel(target.memoryDC, x, y) == RGB(0, 0, 255);
  EXPECT_GE(blue, 1);
  EXPECT_EQ(GetPixel(target.memoryDC, 20, 15), RGB(255, 255, 255));  // key colour left out
  DeleteEnhMetaFile(mf);
}

}  // namespace
