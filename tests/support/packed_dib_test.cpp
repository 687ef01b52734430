/*
 * Checks the helpers that read a packed DIB in place: the colour count and table size taken from
 * the header, and where the pixels begin. It also checks PackedDibFits, which decides whether a
 * block of a given size holds the header, the whole colour table and every row the header claims.
 * The forged cases show it refuses zero dimensions, colour counts beyond 16 bits, and products
 * that would wrap.
 */
#include "support/packed_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 48 x 48 block with room for a 256-entry table and 8-bit rows: 40 + 1024 + 2304 = 3368 bytes.
std::vector<BYTE> Dib(WORD bits, DWORD clrUsed) {
  std::vector<BYTE> block(40 + 1024 + 48 * 48, 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 48;
  h.biHeight = 48;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = clrUsed;
  std::memcpy(block.data(), &h, sizeof h);
  return block;
}

}  // namespace

TEST(PackedDib, ColourCountAndTableSize) {
  struct Case {
    WORD bits;
    DWORD clrUsed;
    WORD count;
  } cases[] = {{8, 20, 20}, {8, 0, 256}, {4, 0, 16},     {1, 0, 2},
               {24, 0, 0},  {32, 0, 0},  {8, 0x10005, 5}};
  // A set biClrUsed gives the count from its low 16 bits (0x10005 counts 5). When it is zero,
  // depths up to 8 give 2 to that depth and deeper ones give none. The table takes 4 bytes an
  // entry.
  for (const Case& c : cases) {
    auto dib = Dib(c.bits, c.clrUsed);
    EXPECT_EQ(GetDibColorCount(dib.data()), c.count) << c.bits << "/" << c.clrUsed;
    EXPECT_EQ(GetDibPaletteSize(dib.data()), c.count * 4u);
  }
}

TEST(PackedDib, ThumbnailPixelsStart1064BytesIn) {
  auto dib = Dib(8, 0);
  // 40 header bytes plus 256 entries of 4 bytes each.
  EXPECT_EQ(FindDibBits(dib.data()) - dib.data(), 1064);
}

TEST(PackedDib, FitsCountsTheWholeTableAndEveryRow) {
  struct Case {
    LONG width, height;
    WORD bits;
    DWORD compression, clrUsed;
    size_t size;
    bool fits;
  } cases[] = {
      {48, 48, 8, BI_RGB, 0, 3368, true},     // the thumbnail
      {48, 48, 8, BI_RGB, 0, 3367, false},    // one pixel short
      {48, -48, 8, BI_RGB, 256, 3368, true},  // top-down
      {48, 48, 8, BI_RGB, 2, 40 + 8 + 2304, true},
      {8, 4, 4, BI_RGB, 0x40000, 56, false},  // low 16 bits count none
      {1, 1, 8, BI_RGB, 0x10000, 44, false},
      {1, 1, 1, BI_RGB, 0x10001, 44 + 0x40004, false},  // refused even when the bytes are there
      {1, 1, 8, BI_RGB, 0xFFFFFFFF, 44, false},
      {1, 1, 24, BI_RGB, 0, 44, true},
      {1, 1, 32, BI_BITFIELDS, 0, 44, false},  // the masks come first
      {1, 1, 32, BI_BITFIELDS, 0, 56, true},
      {0x7FFFFFFF, 0x7FFFFFFF, 32, BI_RGB, 0, 3368, false},  // no product may wrap
      {0x7FFFFFFF, -0x7FFFFFFF, 0xFFFF, BI_RGB, 0, 3368, false},
      {0, 1, 8, BI_RGB, 0, 3368, false},
      {1, 0, 8, BI_RGB, 0, 3368, false},
      {1, 1, 0, BI_RGB, 0, 3368, false},
  };
  // A 1 x 1 row is padded to 4 bytes, so 44 is the header plus one row. BI_BITFIELDS puts 12 bytes
  // of masks before the pixels, so it needs 56.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bits << " "
                                    << std::hex << c.clrUsed << " in " << std::dec << c.size);
    std::vector<BYTE> dib(c.size, 0);
    BITMAPINFOHEADER h{40, c.width, c.height, 1, c.bits, c.compression, 0, 0, 0, c.clrUsed, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    EXPECT_EQ(PackedDibFits(dib.data(), dib.size()), c.fits);
  }
  std::vector<BYTE> thumbnail = Dib(8, 0);
  // A block of 39 bytes, a null pointer, and a header whose biSize says 39 are all refused.
  EXPECT_FALSE(PackedDibFits(thumbnail.data(), 39));  // not even the header
  EXPECT_FALSE(PackedDibFits(nullptr, 3368));
  BITMAPINFOHEADER shortHeader{39, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(thumbnail.data(), &shortHeader, sizeof shortHeader);
  EXPECT_FALSE(PackedDibFits(thumbnail.data(), thumbnail.size()));
}
