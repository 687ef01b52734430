// Helpers shared by the graphics tests: DIB sections with known tables, metafile bytes.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"

// A DIB section selected into its own memory context; released at scope end.
struct Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int bpp = 0;
  int stride = 0;

  Section(int w, int h, int depth, const std::vector<RGBQUAD>& table = {})
      : width(w), height(h), bpp(depth) {
    std::vector<BYTE> info(40 + 4 * table.size());
    BITMAPINFOHEADER header{40,     w, h, 1, static_cast<WORD>(depth),
                            BI_RGB, 0, 0, 0, static_cast<DWORD>(table.size()),
                            0};
    std::memcpy(info.data(), &header, 40);
    if (!table.empty()) std::memcpy(info.data() + 40, table.data(), 4 * table.size());
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p,
                              nullptr, 0);
    bits = static_cast<BYTE*>(p);
    stride = ((w * depth + 31) / 32) * 4;
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  ~Section() {
    if (old) SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Row y counted from the top of the picture (the rows are stored bottom-up).
  BYTE* Row(int y) const { return bits + static_cast<size_t>(height - 1 - y) * stride; }
  BYTE Index(int x, int y) const { return Row(y)[x]; }
  // 32-bit sections: 0x00RRGGBB.
  DWORD Pixel32(int x, int y) const {
    DWORD v;
    std::memcpy(&v, Row(y) + 4 * x, 4);
    return v & 0xFFFFFF;
  }
};

// The thumbnail colour table: 3-3-2 levels with a grey ramp in entries 32 to 63.
inline std::vector<RGBQUAD> ThumbnailTable() {
  static const BYTE L[8] = {0, 40, 80, 110, 150, 190, 220, 255};
  static const BYTE M[4] = {0, 110, 190, 255};
  std::vector<RGBQUAD> table(256);
  for (int i = 0; i < 256; ++i) {
    int r = i >> 5, b = (i >> 3) & 3, g = i & 7;
    table[i] = RGBQUAD{M[b], L[g], L[r], 0};
    if (r == 1) {
      BYTE v = static_cast<BYTE>(std::min(255, 8 * (i - 31)));
      table[i] = RGBQUAD{v, v, v, 0};
    }
  }
  return table;
}

inline std::vector<BYTE> MetafileBytes(HENHMETAFILE mf) {
  std::vector<BYTE> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
  GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data());
  return bytes;
}

inline ENHMETAHEADER HeaderOf(HENHMETAFILE mf) {
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(mf, sizeof h, &h);
  return h;
}
