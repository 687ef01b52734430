// Bitmaps: DIB sections, device bitmaps, transfers between contexts and DIB rows.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/recorder.h"

using namespace gdi;

namespace {

// Header, masks and colour table as the header claims them.
size_t InfoSize(const BITMAPINFOHEADER& h) {
  // Three 4-byte masks are counted only behind a 40-byte header with BI_BITFIELDS; any other
  // header size adds nothing for them. For an 8-bit header whose DibColorCount is 256, the claim
  // is 40 + 0 + 1024 = 1064 bytes.
  size_t masks = (h.biCompression == BI_BITFIELDS && h.biSize == 40) ? 12 : 0;
  return size_t{h.biSize} + masks + DibColorCount(h) * 4;
}

// The bytes `info` really spans when its rows follow it, as in a packed DIB: a claimed table
// that runs into the rows then fails MakeBitmap's check instead of being read past the buffer.
// Rows elsewhere (a buffer of their own never overlaps the header's) leave the claim standing.
size_t InfoExtent(const BITMAPINFO* info, const void* rows) {
  // Example: with the rows 60 bytes past `info` and a claim of 1064, the result is 60. With the
  // rows at or before `info`, the full 1064 stands.
  const size_t claimed = InfoSize(info->bmiHeader);
  const auto start = reinterpret_cast<uintptr_t>(info);
  const auto end = reinterpret_cast<uintptr_t>(rows);
  return end > start ? std::min<size_t>(claimed, end - start) : claimed;
}

HBITMAP Handle(std::shared_ptr<Bitmap> bmp) {
  // The registry takes the shared bitmap, and the returned handle is its entry cast to HBITMAP.
  return reinterpret_cast<HBITMAP>(Register(std::move(bmp)));
}

std::shared_ptr<Bitmap> Blank(int width, int height, int bpp) {
  // Rejects non-positive sizes and more than 2^26 pixels. The product is taken in 64 bits so that
  // 65536 x 65536 can't wrap an int.
  if (width <= 0 || height <= 0 || int64_t{width} * height > (int64_t{1} << 26)) return nullptr;
  // The negative height makes the bitmap top-down.
  BITMAPINFOHEADER h{40, width, -height, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0};
  BYTE info[40 + 8] = {};
  std::memcpy(info, &h, 40);
  // `info` is the header plus two 4-byte table entries. For 1 bpp, the second entry gets 255 in
  // its three colour bytes, and the first stays zero.
  if (bpp == 1) info[44] = info[45] = info[46] = 255;
  auto bmp = MakeBitmap(reinterpret_cast<BITMAPINFO*>(info), sizeof info, nullptr, 0,
                        DIB_RGB_COLORS, true);
  // Blank bitmaps are not DIB sections, so SelectedSection refuses them for colour-table calls.
  if (bmp) bmp->dibSection = false;
  return bmp;
}

void RecordStretchDib(Dc* d, int x, int y, int w, int h, const QImage& image, const QRect& src,
                      DWORD rop, const QRect& box) {
  // Only the source rectangle is copied, converted to 32-bit pixels. Its rows are therefore 4 *
  // width bytes with no padding.
  QImage part = image.copy(src).convertToFormat(QImage::Format_RGB32);
  BITMAPINFOHEADER bih{40, part.width(), -part.height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  uint32_t rowBytes = static_cast<uint32_t>(part.width()) * 4;
  uint32_t bitsSize = rowBytes * static_cast<uint32_t>(part.height());
  bih.biSizeImage = bitsSize;
  RecordBody body;
  // The header is written right after the fixed fields, at offset 80 in the record, and the rows
  // start 40 bytes later.
  uint32_t offBmi = 80;
  body.Rect(box).I32(x).I32(y).I32(0).I32(0).I32(part.width()).I32(part.height());
  // The fields, in order, are: header offset, header size, rows offset, rows size, usage, raster
  // operation.
  body.U32(offBmi).U32(40).U32(offBmi + 40).U32(bitsSize).U32(DIB_RGB_COLORS).U32(rop);
  body.I32(w).I32(h);
  body.Bytes(&bih, 40);
  // Rows are copied one at a time from each scan line. The negative height in `bih` keeps them
  // top-down, in QImage's own order.
  for (int row = 0; row < part.height(); ++row) body.Bytes(part.constScanLine(row), rowBytes);
  d->recorder->Record(emr::STRETCHDIBITS, body);
}

QPainter::CompositionMode ModeFor(DWORD rop) {
  // Operations with no case here, SRCCOPY among them, become a plain source copy.
  switch (rop) {
    case SRCPAINT:
      return QPainter::RasterOp_SourceOrDestination;
    case SRCAND:
      return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT:
      return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
      return QPainter::RasterOp_NotSource;
    case SRCERASE:
      return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCERASE:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    default:
      return QPainter::CompositionMode_Source;
  }
}

}  // namespace

namespace gdi {

namespace {

// `record`: a recording context gets the image as a record; else its bounds only.
BOOL PutImage(Dc* d, int x, int y, int w, int h, const QImage& image, const QRect& source,
              DWORD rop, QPainter::CompositionMode mode, double opacity, bool record) {
  // Negative widths and heights pass, because the rectangle is normalized below; zero is refused.
  if (image.isNull() || source.isEmpty() || w == 0 || h == 0) return FALSE;
  QPainterPath logical;
  logical.addRect(QRectF(x, y, w, h).normalized());
  QRect box = d->ShapeBounds(d->ToDevice().map(logical), false);
  // The record is written before the open-path check. A recording therefore keeps the image even
  // while a path is open, but then no bounds are added and nothing is painted.
  if (d->recorder && record) RecordStretchDib(d, x, y, w, h, image, source, rop, box);
  if (d->pathOpen) return TRUE;
  d->AddBounds(box);
  // Metafile contexts only collect bounds.
  if (d->type == DcType::Metafile) return TRUE;
  // Only the device box is opened for painting. A canvas without a painter still counts as
  // success.
  Canvas canvas(*d, d->RealBox(box));
  QPainter* p = canvas.painter();
  if (!p) return TRUE;
  canvas.SetTransform(d->ToReal());
  p->setCompositionMode(mode);
  p->setOpacity(std::clamp(opacity, 0.0, 1.0));
  // Smooth scaling is used only under the HALFTONE stretch mode.
  p->setRenderHint(QPainter::SmoothPixmapTransform, d->s.stretchMode == HALFTONE);
  p->drawImage(QRectF(x, y, w, h), image, QRectF(source));
  return TRUE;
}

}  // namespace

BOOL DrawImage(Dc* d, int x, int y, int w, int h, const QImage& image, const QRect& source,
               DWORD rop) {
  // Drawn opaque in the raster operation's mode, and recorded.
  return PutImage(d, x, y, w, h, image, source, rop, ModeFor(rop), 1, true);
}

// No record of ours keeps an image's own opacity: a recording gets none.
BOOL BlendImage(Dc* d, int x, int y, int w, int h, const QImage& image, const QRect& source,
                double opacity) {
  // SourceOver keeps the destination under transparent pixels. `record` is false, so a recording
  // only gets the bounds.
  return PutImage(d, x, y, w, h, image, source, SRCCOPY, QPainter::CompositionMode_SourceOver,
                  opacity, false);
}

}  // namespace gdi

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared first so every failure leaves the caller with null.
  if (bits) *bits = nullptr;
  // Any file-mapping section or offset gives null.
  if (!info || section || offset) return nullptr;
  // No rows follow, so the header's own claim gives the info size, and MakeBitmap provides the
  // rows.
  auto bmp = MakeBitmap(info, InfoSize(info->bmiHeader), nullptr, 0, usage, true);
  if (!bmp) return nullptr;
  // The caller receives the bitmap's own pixel buffer, so writes through it change the bitmap
  // directly.
  if (bits) *bits = bmp->bits;
  return Handle(bmp);
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!header) return nullptr;
  // Without CBM_INIT, bits or info, the result is a blank 32-bit bitmap of the header's size. A
  // top-down (negative) height is made positive first.
  if (!(init & CBM_INIT) || !bits || !info)
    return Handle(
        Blank(header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight, 32));
  auto bmp =
      MakeBitmap(info, InfoExtent(info, bits), bits, DibImageSize(info->bmiHeader), usage, false);
  return bmp ? Handle(bmp) : nullptr;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  // The context is only checked for validity; the bitmap is always 32 bpp.
  if (!GetDcObject(dc)) return nullptr;
  return Handle(Blank(width, height, 32));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  // Only one plane at 1 or 32 bits per pixel is accepted.
  if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  auto bmp = Blank(width, height, static_cast<int>(bitsPerPixel));
  if (!bmp) return nullptr;
  if (bits) {
    // Device-bitmap rows are padded to 16 bits.
    size_t rowBytes = ((size_t(width) * bitsPerPixel + 15) / 16) * 2;
    // Example: width 10 at 1 bpp gives (10 + 15) / 16 * 2 = 2 source bytes per row. Each copy is
    // capped at the bitmap's stride.
    for (int y = 0; y < height; ++y)
      std::memcpy(bmp->Row(y), static_cast<const BYTE*>(bits) + y * rowBytes,
                  std::min<size_t>(rowBytes, bmp->stride));
  }
  return Handle(bmp);
}

namespace {

// The source rectangle of a transfer in device pixels of the source context.
QRect SourceRect(Dc* src, int x, int y, int w, int h) {
  // The logical rectangle is normalized and mapped into the source's device pixels before
  // rounding.
  QRectF r = src->ToDevice().mapRect(QRectF(x, y, w, h).normalized());
  return ToIntRect(r, 0).adjusted(0, 0, -1, -1);
}

BOOL Blt(HDC dest, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
  Dc* d = GetDcObject(dest);
  if (!d) return FALSE;
  // These operations use no source, so `src` isn't looked up for them.
  if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT)
    return PatBlt(dest, x, y, w, h, rop);
  Dc* s = GetDcObject(src);
  if (!s) return FALSE;
  Bitmap* bmp = s->Surface();
  if (!bmp) return FALSE;
  // The source is clipped to the bitmap; an empty result fails.
  QRect source = SourceRect(s, xs, ys, ws, hs).intersected(QRect(0, 0, bmp->width, bmp->height));
  if (source.isEmpty()) return FALSE;
  QImage image = bmp->Read(source);
  // `image` holds only the clipped part, so its source rectangle starts at the origin.
  return DrawImage(d, x, y, w, h, image, QRect(QPoint(0, 0), source.size()), rop);
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  // StretchBlt with the source size equal to the destination's.
  return Blt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
  return Blt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  Dc* d = GetDcObject(dc);
  if (!d || !bits || !info) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Decoded before usage is checked; DIB_PAL_COLORS then returns 0.
  QImage image = DibToImage(info, InfoExtent(info, bits), bits, DibImageSize(h));
  if (image.isNull() || usage != DIB_RGB_COLORS) return 0;
  // Source rows count from the bottom of a bottom-up DIB.
  int top = h.biHeight > 0 ? image.height() - ySrc - srcHeight : ySrc;
  QRect source(xSrc, top, srcWidth, srcHeight);
  if (srcWidth < 0 || srcHeight < 0) source = source.normalized();
  // A negative source width mirrors the image and moves the rectangle to match. In a 100-wide
  // image, columns 10..29 become left 100 - 29 - 1 = 70.
  if (srcWidth < 0)
    image = image.mirrored(true, false), source.moveLeft(image.width() - source.right() - 1);
  if (srcHeight < 0)
    image = image.mirrored(false, true), source.moveTop(image.height() - source.bottom() - 1);
  if (!DrawImage(d, x, y, width, height, image, source, rop)) return 0;
  // On success the count of source scan lines is returned.
  return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
  // Only a transfer starting at scan 0 works, and `scanLines` must cover every row. Sizes above
  // INT_MAX are refused before the int casts.
  if (!info || startScan != 0) return 0;
  LONG rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  if (scanLines < static_cast<UINT>(rows) || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return 0;
  // Forwarded unscaled as a SRCCOPY. StretchDIBits then counts ySrc from the bottom of a bottom-up
  // DIB.
  return StretchDIBits(dc, x, y, static_cast<int>(width), static_cast<int>(height), xSrc, ySrc,
                       static_cast<int>(width), static_cast<int>(height), bits, info, usage,
                       SRCCOPY);
}

namespace {

// The colour table GetDIBits gives for an indexed depth the bitmap doesn't have itself.
std::vector<RGBQUAD> DefaultTable(int bpp) {
  std::vector<RGBQUAD> table;
  if (bpp == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  if (bpp == 4) {
    static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The entries are stored as blue, green, red, reserved, which is RGBQUAD order.
    for (const auto& c : vga) table.push_back(RGBQUAD{c[2], c[1], c[0], 0});
    return table;
  }
  // 8 bits: a 6 x 6 x 6 cube and a grey ramp.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table.push_back(RGBQUAD{BYTE(b * 51), BYTE(g * 51), BYTE(r * 51), 0});
  // The cube gives 216 entries, and the ramp fills the last 40. With i from 0 to 39, v = i * 255 /
  // 39 runs 0, 6, 13, … 255.
  for (int i = 0; table.size() < 256; ++i) {
    BYTE v = static_cast<BYTE>(i * 255 / 39);
    table.push_back(RGBQUAD{v, v, v, 0});
  }
  return table;
}

}  // namespace

int GetDIBits(HDC dc, HBITMAP handle, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info,
              UINT usage) {
  auto bmp = LookupAs<Bitmap>(handle, Kind::Bitmap);
  if (!GetDcObject(dc) || !bmp || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40) return 0;
  // A bit count of 0 is a query: the header is filled from the bitmap and 1 is returned. Example:
  // width 10 at 24 bpp pads rows to (240 + 31) / 32 * 4 = 32 bytes.
  if (h.biBitCount == 0) {
    h.biWidth = bmp->width;
    h.biHeight = bmp->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bmp->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((bmp->width * bmp->bpp + 31) / 32) * 4 * bmp->height);
    return 1;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  // The caller's sign chooses the orientation of the returned rows.
  bool topDown = h.biHeight < 0;
  h.biWidth = bmp->width;
  h.biHeight = topDown ? -bmp->height : bmp->height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(((bmp->width * bpp + 31) / 32) * 4 * bmp->height);
  // `out` is a view over the caller's buffer in the requested format. Pixels reach it converted
  // through SetPixelAt.
  Bitmap out;
  out.width = bmp->width;
  out.height = bmp->height;
  out.bpp = bpp;
  out.topDown = topDown;
  out.stride = ((bmp->width * bpp + 31) / 32) * 4;
  // 16 bits gets 5 bits per channel; the other depths get 8.
  out.masks[0] = bpp == 16 ? 0x7C00 : 0xFF0000;
  out.masks[1] = bpp == 16 ? 0x03E0 : 0xFF00;
  out.masks[2] = bpp == 16 ? 0x001F : 0xFF;
  if (bpp <= 8) {
    // The bitmap's own table is used at equal depth, else a default one. It is resized to 2^bpp
    // entries, all written into bmiColors, so `info` must have room for them.
    out.table = bmp->bpp == bpp ? bmp->table : DefaultTable(bpp);
    out.table.resize(size_t{1} << bpp);
    std::memcpy(info->bmiColors, out.table.data(), out.table.size() * 4);
    h.biClrUsed = 0;
  }
  // Without a buffer, only the header and table are filled, and the full height is returned.
  if (!bits) return static_cast<int>(bmp->height);
  if (startScan >= static_cast<UINT>(bmp->height)) return 0;
  // Example: height 100, startScan 90 and scanLines 50 give 10 lines.
  UINT lines = std::min<UINT>(scanLines, static_cast<UINT>(bmp->height) - startScan);
  // Scan lines count from the bottom row of a bottom-up DIB; the buffer holds only `lines`.
  out.height = static_cast<int>(lines);
  out.bits = static_cast<BYTE*>(bits);
  for (int j = 0; j < out.height; ++j) {
    // Example: bottom-up, height 100, startScan 10 and 20 lines read source rows 100 - 10 - 20 + j
    // = 70..89.
    int row = topDown ? static_cast<int>(startScan) + j
                      : bmp->height - static_cast<int>(startScan) - out.height + j;
    for (int x = 0; x < bmp->width; ++x) out.SetPixelAt(x, j, bmp->PixelAt(x, row));
  }
  return static_cast<int>(lines);
}

namespace {

Bitmap* SelectedSection(HDC dc) {
  Dc* d = GetDcObject(dc);
  // Only a memory context holding a DIB section qualifies.
  if (!d || d->type != DcType::Memory || !d->s.bitmap || !d->s.bitmap->dibSection) return nullptr;
  return d->s.bitmap.get();
}

}  // namespace

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* out) {
  Bitmap* bmp = SelectedSection(dc);
  if (!bmp || !out || start >= bmp->table.size()) return 0;
  // A count past the table's end is cut to the entries that remain.
  UINT n = std::min<UINT>(count, static_cast<UINT>(bmp->table.size()) - start);
  std::memcpy(out, bmp->table.data() + start, n * 4);
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  Bitmap* bmp = SelectedSection(dc);
  if (!bmp || !colors || start >= bmp->table.size()) return 0;
  UINT n = std::min<UINT>(count, static_cast<UINT>(bmp->table.size()) - start);
  std::memcpy(bmp->table.data() + start, colors, n * 4);
  // Cached nearest-colour lookups were built on the old table, so they are dropped.
  bmp->nearestCache.clear();
  return n;
}
