// Packed DIBs turned into palettes and device bitmaps.
#include <cstring>

#include "support/packed_dib.h"

namespace {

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
      const BYTE* quad = table + 4 * i;  // blue, green, red, reserved
      entries[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0};
    }
  } else {
    // Red changes fastest, then green, then blue.
    BYTE red = 0, green = 0, blue = 0;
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

// Header, table and rows within the block's size.
bool FitsInBlock(const BITMAPINFOHEADER& h, size_t blockSize) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  uint64_t height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  uint64_t stride = ((uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  uint64_t masks = h.biCompression == BI_BITFIELDS ? 12 : 0;
  // The bitmap is made by the whole biClrUsed, while the pixels are found by its low 16 bits:
  // a count beyond them has no sound reading.
  if (h.biClrUsed > 0xFFFF) return false;
  uint64_t colors = h.biClrUsed ? h.biClrUsed : (h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
  uint64_t needed = uint64_t{h.biSize} + masks + colors * 4 + stride * height;
  return needed <= blockSize;
}

}  // namespace

HPALETTE CreateDibPalette(const void* packedDib) {
  if (!packedDib) return nullptr;
  BITMAPINFOHEADER header = HeaderOf(packedDib);
  WORD count = GetDibColorCount(packedDib);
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
  BITMAPINFOHEADER header{};
  HBITMAP bitmap = nullptr;
  if (GlobalSize(block) >= sizeof header) header = HeaderOf(dib);
  if (FitsInBlock(header, GlobalSize(block))) {
    HDC screen = GetDC(nullptr);
    HPALETTE old = nullptr;
    if (palette) {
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
