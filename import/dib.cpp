/*
 * Builds a DIB section with a header and a standard colour table for its depth, and keeps it
 * selected into a memory context of its own. Other code can draw into that context; the pixels
 * then leave as a packed DIB or are drawn rotated onto another context. The object owns info,
 * bits, bitmap and memoryDC and frees them in the destructor. A failed constructor leaves bits or
 * memoryDC null, and CreatePackedDib and DrawRotatedMetafile check bits before use.
 * GetRotatedSize, StretchPackedDib and BitmapToPackedDib use none of the object's pixels.
 */
#include "import/dib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/packed_dib.h"

namespace {

// 75 / 0.0254 = 2952.8, which rounds to 2953.
constexpr LONG kPixelsPerMeter = 2953;  // 75 pixels per inch

// The standard 16 colours as (red, green, blue); the 1-bit table is entries 0 and 15.
constexpr BYTE kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                              {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// RGBQUAD keeps the order blue, green, red, reserved.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The 8-bit table: 3-3-2 levels, with entries 32 to 63 a grey ramp.
RGBQUAD ThumbnailEntry(int i) {
  static const BYTE L[8] = {0, 40, 80, 110, 150, 190, 220, 255};
  static const BYTE M[4] = {0, 110, 190, 255};
  // Bits 5 to 7 pick red, bits 3 and 4 blue, bits 0 to 2 green. For example, 200 gives r 6, b 1, g
  // 0, which is (220, 0, 110).
  int r = i >> 5, b = (i >> 3) & 3, g = i & 7;
  if (r == 1) {
    // Index 32 gives 8 and index 63 gives 256, which is clamped to 255.
    BYTE v = static_cast<BYTE>(std::min(255, 8 * (i - 31)));
    return Quad(v, v, v);
  }
  return Quad(L[r], L[g], M[b]);
}

void FillTable(int bitsPerPixel, RGBQUAD* table) {
  switch (bitsPerPixel) {
    case 1:
      table[0] = Quad(0, 0, 0);
      table[1] = Quad(255, 255, 255);
      break;
    case 4:
      for (int i = 0; i < 16; ++i) table[i] = Quad(kVga[i][0], kVga[i][1], kVga[i][2]);
      break;
    case 8:
      for (int i = 0; i < 256; ++i) table[i] = ThumbnailEntry(i);
      break;
    default:
      break;  // other depths keep a zeroed table
  }
}

// Each row is padded to whole 32-bit words: width 66 at 8 bits is 528 bits, which rounds up to 17
// words, or 68 bytes.
int Stride(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

}  // namespace

CDib::CDib(int w, int h, SHORT depth) {
  // Only depths 1 to 8 get a table of 2^depth entries. Depth 24 has none, so info is just the
  // 40-byte header.
  int colors = depth <= 8 && depth > 0 ? 1 << depth : 0;
  // calloc zeroes every header field not set below. On failure every member keeps its default.
  info = static_cast<BITMAPINFO*>(std::calloc(1, 40 + 4 * static_cast<size_t>(colors)));
  if (!info) return;
  bitsPerPixel = depth;
  BITMAPINFOHEADER& header = info->bmiHeader;
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(depth);
  header.biCompression = BI_RGB;
  header.biSizeImage = 0;
  header.biXPelsPerMeter = kPixelsPerMeter;
  header.biYPelsPerMeter = kPixelsPerMeter;
  header.biClrUsed = static_cast<DWORD>(colors);
  header.biClrImportant = 0;
  width = w;
  height = h;
  FillTable(depth, info->bmiColors);
  // The copy is at most 256 entries; depths without a table leave colorTable zeroed.
  std::memcpy(colorTable, info->bmiColors, 4 * static_cast<size_t>(std::min(colors, 256)));
  stride = Stride(w, depth);
  memoryDC = CreateCompatibleDC(nullptr);
  void* pixels = nullptr;
  bitmap = CreateDIBSection(memoryDC, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  bits = static_cast<BYTE*>(pixels);
  // On success the section stays selected into memoryDC until destruction. On failure the context
  // is dropped.
  if (bitmap && bits) {
    SelectObject(memoryDC, bitmap);
    return;
  }
  DeleteDC(memoryDC);
  memoryDC = nullptr;
}

CDib::~CDib() {
  // The context is deleted before the bitmap, so the bitmap is no longer selected when
  // DeleteObject runs.
  if (memoryDC) DeleteDC(memoryDC);
  if (bitmap) DeleteObject(bitmap);
  if (info) std::free(info);
}

HGLOBAL CDib::CreatePackedDib() {
  if (!info || !bits) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // For a 48 x 48 8-bit DIB this is 40 + 1024 header bytes and 48 * 48 pixel bytes, 3368 in all.
  size_t headerPart = 40 + 4 * static_cast<size_t>(header.biClrUsed);
  size_t pixelPart = static_cast<size_t>(Stride(header.biWidth, header.biBitCount)) *
                     static_cast<size_t>(header.biHeight);
  HGLOBAL block = GlobalAlloc(GHND, headerPart + pixelPart);
  if (!block) return nullptr;
  auto* out = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(out, info, headerPart);
  std::memcpy(out + headerPart, bits, pixelPart);
  GlobalUnlock(block);
  return block;
}

void CDib::GetRotatedSize(int angleTenths, int* w, int* h) {
  // Sine and cosine are scaled by 65536 (16.16 fixed point). The four half-size corners are
  // turned, and twice the largest absolute coordinates give the box. For 100 x 50 at 900 tenths, s
  // is -65536 and c is 0, so the corner (-50, 25) goes to (25, 50), giving 50 x 100. Odd sizes
  // come back even.
  double radians = (3600 - angleTenths) / 10.0 * 0.01745329252;
  auto s = static_cast<int64_t>(std::sin(radians) * 65536);
  auto c = static_cast<int64_t>(std::cos(radians) * 65536);
  int64_t hw = *w / 2, hh = *h / 2;
  const int64_t corners[4][2] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
  int64_t maxX = 0, maxY = 0;
  for (const auto& p : corners) {
    int64_t x = (p[0] * c - p[1] * s) >> 16;
    int64_t y = (p[0] * s + p[1] * c) >> 16;
    maxX = std::max(maxX, x < 0 ? -x : x);
    maxY = std::max(maxY, y < 0 ? -y : y);
  }
  *w = static_cast<int>(2 * maxX);
  *h = static_cast<int>(2 * maxY);
}

int CDib::StretchPackedDib(HDC dc, const void* packedDib, const RECT* target) {
  if (!packedDib || !target) return 0;
  BITMAPINFOHEADER header;
  // Only the header is read from the block; the pixels start wherever FindDibBits finds them, and
  // the whole source is stretched.
  std::memcpy(&header, packedDib, sizeof header);
  return StretchDIBits(dc, target->left, target->top, target->right - target->left,
                       target->bottom - target->top, 0, 0, header.biWidth, header.biHeight,
                       FindDibBits(packedDib), static_cast<const BITMAPINFO*>(packedDib),
                       DIB_RGB_COLORS, SRCCOPY);
}

void CDib::DrawRotatedMetafile(HDC target, HENHMETAFILE metafile, int angle, const RECT* area) {
  if (!area || !bits || bitsPerPixel != 24) return;
  int w = area->right - area->left, h = area->bottom - area->top;
  // Only a 24-bit DIB with pixels is used, and only an area that fits within it.
  if (w <= 0 || h <= 0 || w > width || h > height) return;
  const BYTE keyRed = 253, keyGreen = 254, keyBlue = 255;
  RECT own{0, 0, w, h};
  // The played rectangle is first filled with the key colour, so pixels the metafile leaves
  // untouched can be told apart and skipped.
  HBRUSH key = CreateSolidBrush(RGB(keyRed, keyGreen, keyBlue));
  FillRect(memoryDC, &own, key);
  DeleteObject(key);
  PlayEnhMetaFile(memoryDC, metafile, &own);
  int rw = w, rh = h;
  GetRotatedSize(angle * 10, &rw, &rh);
  // The turned box is centred on the area's centre.
  int originX = area->left + w / 2 - rw / 2, originY = area->top + h / 2 - rh / 2;
  double radians = (3600 - angle * 10) / 10.0 * 0.01745329252;
  auto s = static_cast<int64_t>(std::sin(radians) * 65536);
  auto c = static_cast<int64_t>(std::cos(radians) * 65536);
  for (int i = 0; i < rh; ++i) {
    for (int j = 0; j < rw; ++j) {
      int64_t dx = j - rw / 2, dy = i - rh / 2;
      // Each pixel of the turned box is mapped into the played rectangle with the same fixed-point
      // sine and cosine. Points outside w x h are skipped.
      int64_t sx = (dx * c - dy * s) / 65536 + w / 2;
      int64_t sy = (dx * s + dy * c) / 65536 + h / 2;
      if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
      // Rows are stored bottom-up, three bytes per pixel in blue, green, red order: with height
      // 100, sy 0 is row 99.
      const BYTE* p = bits + static_cast<size_t>(height - sy - 1) * stride + 3 * sx;
      if (p[0] == keyBlue && p[1] == keyGreen && p[2] == keyRed) continue;
      SetPixel(target, originX + j, originY + i, RGB(p[2], p[1], p[0]));
    }
  }
}

void CDib::CopyFromDC(HDC source, const RECT* r) {
  if (!r) return;
  // The same rectangle is used in both contexts, with no clipping to the DIB's size.
  BitBlt(memoryDC, r->left, r->top, r->right - r->left, r->bottom - r->top, source, r->left, r->top,
         SRCCOPY);
}

void CDib::CopyToDC(HDC target, const RECT* r) {
  if (!r) return;
  BitBlt(target, r->left, r->top, r->right - r->left, r->bottom - r->top, memoryDC, r->left, r->top,
         SRCCOPY);
}

HGLOBAL CDib::BitmapToPackedDib(HBITMAP source, HPALETTE palette) {
  if (!source) return nullptr;
  // A missing palette is replaced by the stock default palette.
  if (!palette) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  BITMAP bm{};
  if (!GetObjectA(source, sizeof bm, &bm)) return nullptr;
  // For a 32 x 32 4-bit bitmap: 16 colours, stride 16, 512 image bytes, so the block is 40 + 64 +
  // 512 = 616 bytes.
  int depth = bm.bmPlanes * bm.bmBitsPixel;
  int colors = depth <= 8 ? 1 << depth : 0;
  BITMAPINFOHEADER header{40,
                          bm.bmWidth,
                          bm.bmHeight,
                          1,
                          static_cast<WORD>(depth),
                          BI_RGB,
                          static_cast<DWORD>(Stride(bm.bmWidth, depth) * bm.bmHeight),
                          0,
                          0,
                          static_cast<DWORD>(colors),
                          0};
  HGLOBAL block = GlobalAlloc(GHND, 40 + 4 * static_cast<size_t>(colors) + header.biSizeImage);
  if (!block) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  auto* out = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(out, &header, 40);
  // GetDIBits reads the format wanted from the header at the block's start, then fills the colour
  // table after it and the rows after the table.
  GetDIBits(dc, source, 0, static_cast<UINT>(bm.bmHeight), out + 40 + 4 * colors,
            reinterpret_cast<BITMAPINFO*>(out), DIB_RGB_COLORS);
  std::memcpy(out, &header, 40);  // GetDIBits rewrites fields of its own
  GlobalUnlock(block);
  // The old palette is put back before the context is deleted.
  if (old) SelectPalette(dc, old, FALSE);
  DeleteDC(dc);
  return block;
}
