#include "shell/thumbnail_image.h"

#include <cstring>
#include <vector>

#include "platform/gdi/qt_dc.h"
#include "platform/win/globalmem.h"
#include "store/symlib_format.h"
#include "support/packed_dib.h"

namespace {

// Beyond this the screen-bitmap route decides, as it does for every other DIB.
constexpr LONG kLargestIndexedSide = 4096;

}  // namespace

QImage ThumbnailToImage(const BYTE* stored, int storedSize, int rawSize) {
  if (stored == nullptr || storedSize == 0 || rawSize == 0) return {};
  std::vector<BYTE> raw;
  if (!UnpackSymbolBlob(stored, storedSize, rawSize, &raw)) return {};
  return PackedDibToImage(raw.data(), raw.size());
}

QImage PackedDibToImage(const BYTE* dib, std::size_t size) {
  QImage image = IndexedDibToImage(dib, size);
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
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  const BYTE* bits = FindDibBits(dib);

  QImage image(width, height, QImage::Format_Indexed8);
  if (image.isNull()) return {};
  // Indices past the table's colours show black, as on a screen bitmap.
  QList<QRgb> table(256, qRgb(0, 0, 0));
  for (std::size_t i = 0; i < colours; ++i) {
    const BYTE* quad = dib + sizeof h + 4 * i;  // blue, green, red, reserved
    table[static_cast<qsizetype>(i)] = qRgb(quad[2], quad[1], quad[0]);
  }
  image.setColorTable(table);
  const bool topDown = h.biHeight < 0;
  for (int y = 0; y < height; ++y) {
    const int from = topDown ? y : height - 1 - y;
    const BYTE* row = bits + stride * static_cast<std::size_t>(from);
    std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(width));
  }
  return image;
}

QImage ScreenBitmapToImage(const BYTE* dib, std::size_t size) {
  if (dib == nullptr || size == 0) return {};
  GlobalBlockOwner block(GlobalAlloc(GHND, size));
  void* bytes = GlobalLock(block.get());
  if (bytes == nullptr) return {};
  std::memcpy(bytes, dib, size);
  GlobalUnlock(block.get());
  HBITMAP bitmap = DibToBitmap(block.get(), nullptr);
  if (bitmap == nullptr) return {};
  QImage image = BitmapToImage(bitmap);
  DeleteObject(bitmap);
  return image;
}
