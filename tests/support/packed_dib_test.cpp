#include "support/packed_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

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
  for (const Case& c : cases) {
    auto dib = Dib(c.bits, c.clrUsed);
    EXPECT_EQ(GetDibColorCount(dib.data()), c.count) << c.bits << "/" << c.clrUsed;
    EXPECT_EQ(GetDibPaletteSize(dib.data()), c.count * 4u);
  }
}

TEST(PackedDib, ThumbnailPixelsStart1064BytesIn) {
  auto dib = Dib(8, 0);
  EXPECT_EQ(FindDibBits(dib.data()) - dib.data(), 1064);
}
