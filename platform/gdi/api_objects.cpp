// Pens, brushes, fonts, palettes and regions: creation, selection, queries, deletion.
#include <QRegion>
#include <algorithm>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/recorder.h"
#include "platform/win/codepage.h"

using namespace gdi;

namespace {

// Registers the object and returns Register's result cast to T*. Each creator then reinterprets
// that pointer as its own handle type.
template <typename T>
T* Handle(std::shared_ptr<T> object) {
  return static_cast<T*>(Register(std::move(object)));
}

LOGFONTW WidenFont(const LOGFONTA& a) {
  LOGFONTW w{};
  // Copies every field before the face name byte for byte, since LOGFONTA and LOGFONTW share that
  // layout.
  std::memcpy(&w, &a, offsetof(LOGFONTA, lfFaceName));
  // strnlen stops at LF_FACESIZE, so a face name with no terminator is still bounded.
  std::string face(a.lfFaceName, strnlen(a.lfFaceName, LF_FACESIZE));
  std::u16string wide = AnsiToWide(face);
  // The converted face is cut to LF_FACESIZE - 1 characters, and the zero-initialised w keeps it
  // terminated.
  size_t n = std::min<size_t>(wide.size(), LF_FACESIZE - 1);
  std::copy_n(wide.begin(), n, w.lfFaceName);
  return w;
}

}  // namespace

HGDIOBJ GetStockObject(int index) { return StockObject(index).get(); }

HPEN CreatePen(int style, int width, COLORREF color) {
  // Styles outside 0..PS_ALTERNATE fall back to solid, and a negative width becomes 0.
  if (style < 0 || style > static_cast<int>(PS_ALTERNATE)) style = PS_SOLID;
  auto pen = std::make_shared<Pen>();
  pen->style = static_cast<UINT>(style);
  pen->width = std::max(width, 0);
  pen->color = color;
  return reinterpret_cast<HPEN>(Handle(pen));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                  const DWORD* styles) {
  if (!brush) return nullptr;
  // A user style needs between 1 and 16 dash lengths.
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE && (styleCount == 0 || styleCount > 16 || !styles))
    return nullptr;
  auto pen = std::make_shared<Pen>();
  pen->style = style;
  pen->extended = true;
  // Only geometric pens keep a width, capped at 1 << 20. Cosmetic pens store 0.
  pen->width = (style & PS_TYPE_MASK) == PS_GEOMETRIC
                   ? static_cast<int>(std::min<DWORD>(width, 1u << 20))
                   : 0;
  pen->color = brush->lbColor;
  pen->brushStyle = brush->lbStyle;
  if ((style & PS_STYLE_MASK) == PS_USERSTYLE) pen->userStyle.assign(styles, styles + styleCount);
  return reinterpret_cast<HPEN>(Handle(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto brush = std::make_shared<Brush>();
  brush->color = color;
  return reinterpret_cast<HBRUSH>(Handle(brush));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Hatch indices outside HS_HORIZONTAL..HS_DIAGCROSS fail.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto brush = std::make_shared<Brush>();
  brush->style = BS_HATCHED;
  brush->hatch = hatch;
  brush->color = color;
  return reinterpret_cast<HBRUSH>(Handle(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* log) {
  if (!log) return nullptr;
  switch (log->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(log->lbColor);
    case BS_NULL:
      // BS_NULL returns the stock null brush rather than creating an object.
      return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED:
      return CreateHatchBrush(static_cast<int>(log->lbHatch), log->lbColor);
    case BS_PATTERN:
      // For BS_PATTERN, lbHatch carries the bitmap handle.
      return CreatePatternBrush(reinterpret_cast<HBITMAP>(log->lbHatch));
    default:
      return nullptr;
  }
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bmp = LookupAs<Bitmap>(bitmap, Kind::Bitmap);
  if (!bmp) return nullptr;
  auto brush = std::make_shared<Brush>();
  brush->style = BS_PATTERN;
  brush->pattern = bmp->ToImage();
  // Kept as a packed DIB so that a metafile can carry it.
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = bmp->width;
  // A negative height marks the stored DIB as top-down, which matches the image row order copied
  // below.
  h.biHeight = -bmp->height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  // The buffer holds 40 header bytes plus width * height * 4 pixel bytes. For example, an 8 x 8
  // bitmap gives 40 + 256 = 296.
  brush->packed.resize(40 + size_t(bmp->width) * bmp->height * 4);
  std::memcpy(brush->packed.data(), &h, 40);
  for (int y = 0; y < bmp->height; ++y)
    std::memcpy(brush->packed.data() + 40 + size_t(y) * bmp->width * 4,
                brush->pattern.constScanLine(y), size_t(bmp->width) * 4);
  return reinterpret_cast<HBRUSH>(Handle(brush));
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  // Only DIB_RGB_COLORS usage is accepted.
  if (!packedDib || usage != DIB_RGB_COLORS) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, packedDib, sizeof h);
  size_t image = DibImageSize(h);
  // The info block is the header plus 4 bytes per colour-table entry, plus 12 bytes of masks for
  // BI_BITFIELDS. Pixel data starts right after it.
  size_t info =
      size_t{h.biSize} + DibColorCount(h) * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
  // Empty images, headers under 40 bytes and colour tables over 256 entries fail.
  if (image == 0 || h.biSize < 40 || DibColorCount(h) > 256) return nullptr;
  const auto* bytes = static_cast<const BYTE*>(packedDib);
  QImage pattern = DibToImage(static_cast<const BITMAPINFO*>(packedDib), info, bytes + info, image);
  if (pattern.isNull()) return nullptr;
  auto brush = std::make_shared<Brush>();
  brush->style = BS_DIBPATTERNPT;
  brush->pattern = pattern;
  // The brush keeps a copy of the whole packed DIB, info and pixels together.
  brush->packed.assign(bytes, bytes + info + image);
  return reinterpret_cast<HBRUSH>(Handle(brush));
}

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) return nullptr;
  auto font = std::make_shared<Font>();
  font->log = *log;
  // Forcing the last face character to NUL keeps the name terminated, whatever the caller passed.
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(Handle(font));
}

HFONT CreateFontIndirectA(const LOGFONTA* log) {
  if (!log) return nullptr;
  LOGFONTW w = WidenFont(*log);
  return CreateFontIndirectW(&w);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  LOGFONTA log{};
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = static_cast<BYTE>(italic);
  log.lfUnderline = static_cast<BYTE>(underline);
  log.lfStrikeOut = static_cast<BYTE>(strikeOut);
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // strncpy into the zero-filled struct leaves room for the terminator.
  if (face) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&log);
}

HPALETTE CreatePalette(const LOGPALETTE* log) {
  // Only version 0x300 with at least one entry is accepted.
  if (!log || log->palVersion != 0x300 || log->palNumEntries == 0) return nullptr;
  auto palette = std::make_shared<Palette>();
  palette->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
  return reinterpret_cast<HPALETTE>(Handle(palette));
}

UINT GetPaletteEntries(HPALETTE handle, UINT start, UINT count, PALETTEENTRY* out) {
  auto palette = LookupAs<Palette>(handle, Kind::Palette);
  if (!palette) return 0;
  UINT size = static_cast<UINT>(palette->entries.size());
  if (!out) return size;
  // A null buffer asks for the entry count, and a start past the end copies nothing.
  if (start >= size) return 0;
  // Example: with 16 entries, start 10 and count 20 copy 6.
  UINT n = std::min(count, size - start);
  std::copy_n(palette->entries.begin() + start, n, out);
  return n;
}

UINT GetNearestPaletteIndex(HPALETTE handle, COLORREF color) {
  auto palette = LookupAs<Palette>(handle, Kind::Palette);
  if (!palette || palette->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // The nearest entry is found by squared RGB distance. Only a strictly smaller distance replaces
  // the best, so ties keep the lowest index. The starting bound exceeds the largest possible
  // distance, 3 * 255 * 255 = 195075.
  int bestDistance = 1 << 30;
  for (UINT i = 0; i < palette->entries.size(); ++i) {
    const auto& e = palette->entries[i];
    int dr = e.peRed - GetRValue(color), dg = e.peGreen - GetGValue(color),
        db = e.peBlue - GetBValue(color);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

// The third argument is ignored. The previous palette is returned, or null if none was selected.
HPALETTE SelectPalette(HDC dc, HPALETTE handle, BOOL) {
  Dc* d = GetDcObject(dc);
  auto palette = LookupAs<Palette>(handle, Kind::Palette);
  if (!d || !palette) return nullptr;
  auto old = d->s.palette;
  d->s.palette = palette;
  if (d->recorder) d->recorder->Select(*palette);
  return reinterpret_cast<HPALETTE>(old.get());
}

UINT RealizePalette(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d) return GDI_ERROR;
  // The realize call is recorded so that playback can repeat it.
  if (d->recorder) d->recorder->Record(emr::REALIZEPALETTE, {});
  // True-colour devices map nothing.
  return 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  Dc* d = GetDcObject(dc);
  auto object = Lookup(handle);
  if (!d || !object) return nullptr;
  // Swaps the slot, records the selection when recording, and returns the previous object's
  // pointer as the old handle.
  auto select = [&](auto& slot, auto typed) -> HGDIOBJ {
    auto old = slot;
    slot = typed;
    if (d->recorder) d->recorder->Select(*object);
    return old.get();
  };
  switch (object->kind) {
    case Kind::Pen:
      return select(d->s.pen, std::static_pointer_cast<Pen>(object));
    case Kind::Brush:
      return select(d->s.brush, std::static_pointer_cast<Brush>(object));
    case Kind::Font:
      return select(d->s.font, std::static_pointer_cast<Font>(object));
    case Kind::Bitmap: {
      // Bitmaps select only into memory DCs and are not recorded.
      if (d->type != DcType::Memory) return nullptr;
      auto old = d->s.bitmap;
      d->s.bitmap = std::static_pointer_cast<Bitmap>(object);
      return old.get();
    }
    case Kind::Region: {
      // Region selection goes through SelectClipRgn, and its region type is returned packed into
      // the handle value.
      int type = SelectClipRgn(dc, static_cast<HRGN>(handle));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(type));
    }
    default:
      return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ handle) {
  auto object = Lookup(handle);
  // Metafiles must be deleted with DeleteEnhMetaFile.
  if (!object || object->kind == Kind::Metafile) return FALSE;
  // Stock objects report success but stay registered.
  if (object->stock) return TRUE;
  ForgetInAllRecorders(object.get());
  Unregister(handle);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ handle) {
  // DC handles are checked first, so a handle known as a DC is always typed as one.
  if (Dc* d = GetDcObject(static_cast<HDC>(handle))) {
    if (d->type == DcType::Metafile) return OBJ_ENHMETADC;
    return d->type == DcType::Memory ? OBJ_MEMDC : OBJ_DC;
  }
  auto object = Lookup(handle);
  if (!object) return 0;
  switch (object->kind) {
    case Kind::Pen:
      return static_cast<Pen&>(*object).extended ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush:
      return OBJ_BRUSH;
    case Kind::Font:
      return OBJ_FONT;
    case Kind::Bitmap:
      return OBJ_BITMAP;
    case Kind::Palette:
      return OBJ_PAL;
    case Kind::Region:
      return OBJ_REGION;
    case Kind::Metafile:
      return OBJ_ENHMETAFILE;
  }
  return 0;
}

namespace {

template <typename T>
int CopyOut(const T& value, int size, void* out) {
  // A null out asks for the size, and a buffer smaller than T copies nothing and returns 0.
  if (!out) return sizeof(T);
  if (size < static_cast<int>(sizeof(T))) return 0;
  std::memcpy(out, &value, sizeof(T));
  return sizeof(T);
}

int GetBitmapObject(const Bitmap& bmp, int size, void* out) {
  BITMAP b{};
  b.bmWidth = bmp.width;
  b.bmHeight = bmp.height;
  // For non-DIB bitmaps, the row width is rounded up to 2 bytes. For example, 10 pixels at 24 bpp
  // give (240 + 15) / 16 * 2 = 30.
  b.bmWidthBytes = bmp.dibSection ? bmp.stride : ((bmp.width * bmp.bpp + 15) / 16) * 2;
  b.bmPlanes = 1;
  b.bmBitsPixel = static_cast<WORD>(bmp.bpp);
  b.bmBits = bmp.dibSection ? bmp.bits : nullptr;
  // A DIBSECTION is returned only for DIB sections when the buffer can hold it. Otherwise just the
  // BITMAP is returned.
  if (bmp.dibSection && out && size >= static_cast<int>(sizeof(DIBSECTION))) {
    DIBSECTION ds{};
    ds.dsBm = b;
    ds.dsBmih = bmp.header;
    std::memcpy(ds.dsBitfields, bmp.masks, sizeof ds.dsBitfields);
    return CopyOut(ds, size, out);
  }
  return CopyOut(b, size, out);
}

}  // namespace

int GetObjectA(HGDIOBJ handle, int size, void* out) {
  auto object = Lookup(handle);
  if (!object) return 0;
  switch (object->kind) {
    case Kind::Pen: {
      const auto& pen = static_cast<Pen&>(*object);
      if (pen.extended) {
        EXTLOGPEN e{};
        e.elpPenStyle = pen.style;
        e.elpWidth = static_cast<DWORD>(pen.width);
        e.elpBrushStyle = pen.brushStyle;
        e.elpColor = pen.color;
        return CopyOut(e, size, out);
      }
      LOGPEN log{pen.style, POINT{pen.width, 0}, pen.color};
      return CopyOut(log, size, out);
    }
    case Kind::Brush: {
      const auto& brush = static_cast<Brush&>(*object);
      // The hatch index travels in lbHatch.
      LOGBRUSH log{brush.style, brush.color, static_cast<std::uintptr_t>(brush.hatch)};
      return CopyOut(log, size, out);
    }
    case Kind::Font: {
      const auto& font = static_cast<Font&>(*object);
      LOGFONTA log{};
      std::memcpy(&log, &font.log, offsetof(LOGFONTA, lfFaceName));
      // The face is converted back to the ANSI code page and cut to fit the narrow field.
      std::u16string face(font.log.lfFaceName);
      std::string ansi = WideToAnsi(face);
      std::strncpy(log.lfFaceName, ansi.c_str(), LF_FACESIZE - 1);
      return CopyOut(log, size, out);
    }
    case Kind::Bitmap:
      return GetBitmapObject(static_cast<Bitmap&>(*object), size, out);
    case Kind::Palette: {
      // For a palette, the answer is its entry count as a WORD.
      WORD count = static_cast<WORD>(static_cast<Palette&>(*object).entries.size());
      return CopyOut(count, size, out);
    }
    default:
      return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  Dc* d = GetDcObject(dc);
  if (!d) return nullptr;
  switch (type) {
    case OBJ_PEN:
      return d->s.pen.get();
    case OBJ_BRUSH:
      return d->s.brush.get();
    case OBJ_FONT:
      return d->s.font.get();
    case OBJ_PAL:
      return d->s.palette.get();
    case OBJ_BITMAP:
      return d->s.bitmap.get();
    default:
      return nullptr;
  }
}

// ---- Regions ----

namespace {

HRGN MakeRegion(const QRegion& r) {
  auto region = std::make_shared<Region>();
  region->region = r;
  return reinterpret_cast<HRGN>(Handle(region));
}

// Orders each coordinate pair, then turns the exclusive right and bottom into QRect's inclusive
// corner. For example, (10, 10, 0, 0) gives x and y from 0 to 9, and equal edges give an empty
// rectangle.
QRect Normalised(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// An empty region is NULLREGION, one rectangle is SIMPLEREGION, and more than one is
// COMPLEXREGION.
int RegionType(const QRegion& r) {
  if (r.isEmpty()) return NULLREGION;
  return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return MakeRegion(QRegion(Normalised(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  return MakeRegion(QRegion(Normalised(left, top, right, bottom), QRegion::Ellipse));
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
  auto region = LookupAs<Region>(handle, Kind::Region);
  if (!region) return FALSE;
  region->region = QRegion(Normalised(left, top, right, bottom));
  return TRUE;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto d = LookupAs<Region>(dest, Kind::Region);
  auto ra = LookupAs<Region>(a, Kind::Region);
  if (!d || !ra) return ERROR;
  // RGN_COPY ignores b and copies a.
  auto rb = mode == RGN_COPY ? ra : LookupAs<Region>(b, Kind::Region);
  if (!rb) return ERROR;
  auto combined = CombineRegions(ra->region, rb->region, mode);
  // A failed combine leaves dest unchanged.
  if (!combined) return ERROR;
  d->region = *combined;
  return RegionType(d->region);
}

int OffsetRgn(HRGN handle, int dx, int dy) {
  auto region = LookupAs<Region>(handle, Kind::Region);
  if (!region) return ERROR;
  region->region.translate(dx, dy);
  return RegionType(region->region);
}

int GetRgnBox(HRGN handle, RECT* out) {
  auto region = LookupAs<Region>(handle, Kind::Region);
  if (!region || !out) return ERROR;
  QRect r = region->region.boundingRect();
  *out = region->region.isEmpty() ? RECT{0, 0, 0, 0}
                                  : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return RegionType(region->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
  auto region = LookupAs<Region>(handle, Kind::Region);
  // An invalid handle also gives FALSE.
  return region && region->region.contains(QPoint(x, y)) ? TRUE : FALSE;
}
