// A DIB section selected into a memory DC, for drawing into and reading pixels back.
#pragma once

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

// Owns a memory DC with a DIB section selected into it. `pixels_` points at the section's own
// memory, so `Clear` and `Pixel` read and write bytes directly instead of going through GDI.
// Copying is deleted because the destructor releases the handles, and two copies would release
// them twice.
class DibSurface {
 public:
  // 32 bits (pixels read as RGB) or 8 bits with a 6 x 6 x 6 colour cube and greys.
  DibSurface(int width, int height, int bits = 32) : width_(width), height_(height), bits_(bits) {
    // `BITMAPINFO` declares only one `RGBQUAD`, so the buffer is sized for the header plus a
    // 256-entry table. A 32-bit surface leaves the table unused.
    std::vector<unsigned char> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
    // The negative height makes the DIB top-down. Row 0 is then the top row, which the `Stride() *
    // y` addressing in `Clear` and `Pixel` relies on.
    info->bmiHeader = {sizeof(BITMAPINFOHEADER),
                       width,
                       -height,
                       1,
                       static_cast<WORD>(bits),
                       BI_RGB,
                       0,
                       0,
                       0,
                       0,
                       0};
    if (bits == 8) {
      RGBQUAD* table = table_;
      // Each step of 51 spans 0..255 in six levels, stored in `RGBQUAD` order (blue, green, red).
      // For example, i = 41 gives blue 41 % 6 = 5 → 255, green 41 / 6 % 6 = 0 → 0, and red 41 / 36
      // = 1 → 51.
      for (int i = 0; i < 216; ++i)
        table[i] = {static_cast<BYTE>(i % 6 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                    static_cast<BYTE>(i / 36 * 51), 0};
      for (int i = 216; i < 256; ++i) {
        // The last 40 entries are greys, from 0 at index 216 to 255 at index 255: (255 - 216) *
        // 255 / 39 = 255.
        const BYTE g = static_cast<BYTE>((i - 216) * 255 / 39);
        table[i] = {g, g, g, 0};
      }
      // The table is also kept in `table_`, so `Pixel` and `Nearest` map indices to colours
      // without asking GDI.
      std::memcpy(info->bmiColors, table_, sizeof table_);
      info->bmiHeader.biClrUsed = 256;
    }
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, info, DIB_RGB_COLORS, &pixels_, nullptr, 0);
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
    // The surface starts white, so callers can treat any non-white pixel as drawn.
    Clear(RGB(255, 255, 255));
  }
  ~DibSurface() {
    // The previous bitmap is selected back before `DeleteObject`, because GDI does not delete a
    // bitmap that is still selected into a DC.
    if (old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  bool ok() const { return dc_ && bitmap_ && pixels_; }
  HDC dc() const { return dc_; }

  // Written straight into the pixels (8 bits: the nearest table entry).
  void Clear(COLORREF colour) {
    if (!ok()) return;
    // Flushes queued GDI drawing so it lands in the pixel memory before the direct writes
    // overwrite it.
    GdiFlush();
    auto* bytes = static_cast<BYTE*>(pixels_);
    // For 8 bits the nearest index is found once, not once per pixel.
    const BYTE index = bits_ == 8 ? Nearest(colour) : 0;
    for (int y = 0; y < height_; ++y) {
      BYTE* row = bytes + Stride() * y;
      for (int x = 0; x < width_; ++x) {
        if (bits_ == 32) {
          // A 32-bit DIB stores blue, green, red, then an unused byte, which is the reverse of the
          // channel order inside a `COLORREF`.
          row[x * 4] = GetBValue(colour), row[x * 4 + 1] = GetGValue(colour);
          row[x * 4 + 2] = GetRValue(colour), row[x * 4 + 3] = 0;
        } else {
          row[x] = index;
        }
      }
    }
  }
  // 32 bits: the pixel as COLORREF. 8 bits: the colour of its table entry.
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    const auto* row = static_cast<const BYTE*>(pixels_) + Stride() * y;
    if (bits_ == 32) return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    const RGBQUAD entry = table_[row[x]];
    return RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  }

 private:
  // Rows are padded to a multiple of 4 bytes. For example, 10 pixels at 8 bits give (80 + 31) / 32
  // * 4 = 12 bytes per row.
  int Stride() const { return (width_ * bits_ + 31) / 32 * 4; }
  // Linear search by squared RGB distance; a later entry must be strictly closer to win. For
  // example, white matches the cube entry 215 at distance 0, so the grey entry 255 (also distance
  // 0) is never chosen.
  BYTE Nearest(COLORREF c) const {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      const int dr = table_[i].rgbRed - GetRValue(c), dg = table_[i].rgbGreen - GetGValue(c),
                db = table_[i].rgbBlue - GetBValue(c);
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) best = i, bestDistance = d;
    }
    return static_cast<BYTE>(best);
  }

  int width_, height_, bits_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* pixels_ = nullptr;
  RGBQUAD table_[256] = {};
};
