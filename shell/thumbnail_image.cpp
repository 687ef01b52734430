/*
 * Turns a symbol's stored thumbnail into a Qt image or draws it straight into a device context.
 * ThumbnailToImage unpacks the stored bytes to a packed DIB and hands it to PackedDibToImage,
 * which decodes an 8-bit DIB itself and sends anything it refuses to ScreenBitmapToImage.
 * DrawThumbnailCentred does its own unpacking and checks and draws through StretchDIBits.
 */
#include "shell/thumbnail_image.h"

#include <cstring>
#include <vector>

#include "platform/gdi/bitmap_info.h"
#include "platform/gdi/qt_dc.h"
#include "platform/win/globalmem.h"
#include "store/symlib_format.h"
#include "support/packed_dib.h"

namespace {

// Beyond this the screen-bitmap route decides, as it does for every other DIB.
constexpr LONG kLargestIndexedSide = 4096;

// Whether the bytes hold a whole packed DIB of a kind the dialog draws: a plain header, a sane
// size and 1 to 32 bits a pixel.
bool IsDrawableDib(const std::vector<BYTE>& dib) {
  if (!PackedDibFits(dib.data(), dib.size())) return false;
  const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
  if (header->biSize != sizeof(BITMAPINFOHEADER) || header->biCompression != BI_RGB) return false;
  // A negative height marks a top-down DIB, so both signs are bounded.
  if (header->biWidth > 4096 || header->biHeight > 4096 || header->biHeight < -4096) return false;
  WORD bits = header->biBitCount;
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

QImage ThumbnailToImage(const BYTE* stored, int storedSize, int rawSize) {
  if (stored == nullptr || storedSize == 0 || rawSize == 0) return {};
  std::vector<BYTE> raw;
  if (!UnpackThumbnailBlob(stored, storedSize, rawSize, &raw)) return {};
  return PackedDibToImage(raw.data(), raw.size());
}

QImage PackedDibToImage(const BYTE* dib, std::size_t size) {
  QImage image = IndexedDibToImage(dib, size);
  // A null indexed image means the DIB was not one it decodes, so the screen-bitmap route then
  // tries it.
  return image.isNull() ? ScreenBitmapToImage(dib, size) : image;
}

QImage IndexedDibToImage(const BYTE* dib, std::size_t size) {
  if (!PackedDibFits(dib, size)) return {};
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  if (h.biSize != sizeof h || h.biBitCount != 8 || h.biCompression != BI_RGB) return {};
  if (h.biClrUsed > 256 || h.biWidth > kLargestIndexedSide) return {};
  if (h.biHeight > kLargestIndexedSide || h.biHeight < -kLargestIndexedSide) return {};
  const int width = h.biWidth;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const std::size_t colours = GetDibColorCount(dib);
  // Rows are padded to four bytes: a width of 10 gives a stride of 12.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  const BYTE* bits = FindDibBits(dib);

  QImage image(width, height, QImage::Format_Indexed8);
  if (image.isNull()) return {};
  // Indices past the table's colours show black, as on a screen bitmap.
  QList<QRgb> table(256, qRgb(0, 0, 0));
  for (std::size_t i = 0; i < colours; ++i) {
    // The colour table follows the 40-byte header directly.
    const BYTE* quad = dib + sizeof h + 4 * i;  // blue, green, red, reserved
    table[static_cast<qsizetype>(i)] = qRgb(quad[2], quad[1], quad[0]);
  }
  image.setColorTable(table);
  const bool topDown = h.biHeight < 0;
  for (int y = 0; y < height; ++y) {
    // A bottom-up DIB stores its last row first: with height 3, scanline 0 takes stored row 2.
    const int from = topDown ? y : height - 1 - y;
    const BYTE* row = bits + stride * static_cast<std::size_t>(from);
    std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(width));
  }
  return image;
}

QImage ScreenBitmapToImage(const BYTE* dib, std::size_t size) {
  if (dib == nullptr || size == 0) return {};
  // DibToBitmap takes a global memory handle, so the bytes are copied into a movable block that
  // the owner frees on every return.
  GlobalBlockOwner block(GlobalAlloc(GHND, size));
  void* bytes = GlobalLock(block.get());
  if (bytes == nullptr) return {};
  std::memcpy(bytes, dib, size);
  GlobalUnlock(block.get());
  HBITMAP bitmap = DibToBitmap(block.get(), nullptr);
  if (bitmap == nullptr) return {};
  QImage image = BitmapToImage(bitmap);
  // The device bitmap is deleted once it has been read back.
  DeleteObject(bitmap);
  return image;
}

bool DrawThumbnailCentred(HDC dc, const RECT& item, const BYTE* stored, int storedSize,
                          int rawSize) {
  std::vector<BYTE> dib;
  if (stored == nullptr || !UnpackThumbnailBlob(stored, storedSize, rawSize, &dib) ||
      !IsDrawableDib(dib))
    return false;
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  int width = info->bmiHeader.biWidth;
  int height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  // Centred one to one, not scaled: a 64-pixel-wide thumbnail in a 100-pixel item starts at x 18,
  // and one wider than the item gets a negative x.
  int x = ((item.right - item.left) - width) / 2;
  int y = ((item.bottom - item.top) - height) / 2;
  // StretchDIBits returns 0 on failure, which becomes false.
  return StretchDIBits(dc, x, y, width, height, 0, 0, width, height, FindDibBits(dib.data()), info,
                       DIB_RGB_COLORS, SRCCOPY) != 0;
}
