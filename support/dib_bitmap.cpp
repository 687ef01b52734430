// Packed DIBs turned into palettes and device bitmaps.
#include <cstring>

#include "support/packed_dib.h"

namespace {

// Copied out with memcpy so the header can be read from a block at any alignment.
BITMAPINFOHEADER HeaderOf(const void* packedDib) {
  BITMAPINFOHEADER header;
  std::memcpy(&header, packedDib, sizeof header);
  return header;
}

// Fills the block as a LOGPALETTE: from the colour table, or the colour cube without one.
HPALETTE PaletteFromBlock(HGLOBAL block, WORD count, const BYTE* table) {
  auto* log = static_cast<LOGPALETTE*>(GlobalLock(block));
  if (!log) return nullptr;
  log->palVersion = 0x300;
  log->palNumEntries = count;
  PALETTEENTRY* entries = log->palPalEntry;
  if (table) {
    for (WORD i = 0; i < count; ++i) {
      // Each RGBQUAD is stored blue first, so entry i starts at 4 * i and its bytes are reordered.
      const BYTE* quad = table + 4 * i;  // blue, green, red, reserved
      entries[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0};
    }
  } else {
    // Red changes fastest, then green, then blue.
    BYTE red = 0, green = 0, blue = 0;
    // Red steps by 32 and wraps to 0 after eight entries, carrying into green; green wraps after
    // 64, carrying blue by 64, so 256 entries make 8 x 8 x 4. Entry 9 is red 32, green 32, blue 0.
    for (WORD i = 0; i < count; ++i) {
      entries[i] = PALETTEENTRY{red, green, blue, 0};
      red = static_cast<BYTE>(red + 32);
      if (red == 0) {
        green = static_cast<BYTE>(green + 32);
        if (green == 0) blue = static_cast<BYTE>(blue + 64);
      }
    }
  }
  HPALETTE palette = CreatePalette(log);
  GlobalUnlock(block);
  return palette;
}

}  // namespace

HPALETTE CreateDibPalette(const void* packedDib) {
  if (!packedDib) return nullptr;
  BITMAPINFOHEADER header = HeaderOf(packedDib);
  WORD count = GetDibColorCount(packedDib);
  // The table starts biSize bytes in, so a header longer than BITMAPINFOHEADER is stepped over.
  const BYTE* table = static_cast<const BYTE*>(packedDib) + header.biSize;
  if (count == 0) {
    if (header.biBitCount != 24) return nullptr;
    count = 256;
    table = nullptr;
  }
  HGLOBAL block = GlobalAlloc(GHND, sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  if (!block) return nullptr;
  HPALETTE palette = PaletteFromBlock(block, count, table);
  GlobalFree(block);
  return palette;
}

HBITMAP DibToBitmap(HGLOBAL block, HPALETTE palette) {
  if (!block) return nullptr;
  const void* dib = GlobalLock(block);
  if (!dib) return nullptr;
  HBITMAP bitmap = nullptr;
  // Checked against the block's own size before the header or FindDibBits are used, so the table
  // and every row lie inside it.
  if (PackedDibFits(dib, GlobalSize(block))) {
    BITMAPINFOHEADER header = HeaderOf(dib);
    HDC screen = GetDC(nullptr);
    HPALETTE old = nullptr;
    if (palette) {
      // Selected and realised on the screen context so the bitmap's colours are matched through
      // it; the old palette goes back before the context is released.
      old = SelectPalette(screen, palette, FALSE);
      RealizePalette(screen);
    }
    bitmap = CreateDIBitmap(screen, &header, CBM_INIT, FindDibBits(dib),
                            static_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
    if (palette) SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);
  }
  GlobalUnlock(block);
  return bitmap;
}
