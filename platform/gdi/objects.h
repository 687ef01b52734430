// The objects behind the graphics handles, and the registry that checks every handle.
//
// Invariants:
//  1. A handle is valid exactly while the registry maps it to its object.
//  2. Objects are shared: a context that has an object selected (or saved) keeps it alive after
//     its handle was deleted, so nothing ever points at freed memory.
//  3. Stock objects are registered once and never leave the registry.
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region, Metafile };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  int stockIndex = -1;
};

struct Pen : Object {
  Pen() : Object(Kind::Pen) {}
  UINT style = PS_SOLID;  // full style word, type and caps included
  int width = 0;          // logical units; 0 is one device pixel
  COLORREF color = 0;
  bool extended = false;  // made by ExtCreatePen
  std::vector<DWORD> userStyle;
  UINT brushStyle = BS_SOLID;
  UINT baseStyle() const { return style & PS_STYLE_MASK; }
};

struct Bitmap;

struct Brush : Object {
  Brush() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  QImage pattern;            // BS_PATTERN / BS_DIBPATTERN
  std::vector<BYTE> packed;  // the packed DIB of a DIB pattern, for metafile records
};

struct Font : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTW log{};
};

struct Palette : Object {
  Palette() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct Region : Object {
  Region() : Object(Kind::Region) {}
  QRegion region;
};

// A bitmap: DIB sections keep their rows exactly as the header lays them out; device bitmaps
// are 32-bit (or 1-bit monochrome) rows, top-down.
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  int width = 0;
  int height = 0;
  int bpp = 32;
  int stride = 0;
  bool topDown = false;
  bool dibSection = false;
  std::vector<RGBQUAD> table;  // indexed depths only
  BYTE* bits = nullptr;        // points into storage
  std::unique_ptr<BYTE[]> storage;
  BITMAPINFOHEADER header{};
  DWORD masks[3] = {0, 0, 0};  // 16 and 32-bit BI_BITFIELDS
  std::unordered_map<QRgb, BYTE> nearestCache;

  BYTE* Row(int y) const {
    return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
  }
  QRgb PixelAt(int x, int y) const;
  QRgb PixelAtIndex(int index) const;
  void SetPixelAt(int x, int y, QRgb rgb);
  BYTE NearestIndex(QRgb rgb);
  // Copies `r` (clipped by the caller) into a 32-bit image, and back.
  QImage Read(const QRect& r) const;
  void Write(const QRect& r, const QImage& image, const QImage* before);
  QImage ToImage() const { return Read(QRect(0, 0, width, height)); }
};

struct Metafile : Object {
  Metafile() : Object(Kind::Metafile) {}
  std::vector<BYTE> bytes;
};

// a combined with b as RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF or RGN_COPY (b alone); nullopt for
// another mode, and for regions whose combination could take more than a million rectangles.
std::optional<QRegion> CombineRegions(const QRegion& a, const QRegion& b, int mode);

// ---- Registry ----

void* Register(std::shared_ptr<Object> object);
std::shared_ptr<Object> Lookup(const void* handle);
template <typename T>
std::shared_ptr<T> LookupAs(const void* handle, Kind kind) {
  auto object = Lookup(handle);
  if (!object || object->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}
bool Unregister(const void* handle);
// The handle of a live object (stock or created), or null.
void* HandleOf(const Object* object);

// Stock objects by GetStockObject index (null for an unknown index).
std::shared_ptr<Object> StockObject(int index);

// 0x00bbggrr → QColor; palette-relative forms take their RGB part.
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline QRgb ToRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromRgb(QRgb c) {
  return RGB(static_cast<BYTE>(qRed(c)), static_cast<BYTE>(qGreen(c)), static_cast<BYTE>(qBlue(c)));
}

// Builds a bitmap from a BITMAPINFO and (optionally) its rows, checked against `bitsSize`
// bytes of available pixel data (SIZE_MAX when the caller vouches for the rows). Null for a
// header it can't take. `dibSection` keeps the header's depth and layout; otherwise 32-bit.
std::shared_ptr<Bitmap> MakeBitmap(const BITMAPINFO* info, size_t infoSize, const void* rows,
                                   size_t rowsSize, UINT usage, bool dibSection);
// Rows needed by a header: stride x |height|, or 0 when it is unusable.
size_t DibImageSize(const BITMAPINFOHEADER& h);
// Colour-table entries that follow a header.
size_t DibColorCount(const BITMAPINFOHEADER& h);
// Decodes a whole packed DIB (header at `info`) into a 32-bit top-down image; null image on a
// malformed header or short data.
QImage DibToImage(const BITMAPINFO* info, size_t infoSize, const void* rows, size_t rowsSize);

}  // namespace gdi
