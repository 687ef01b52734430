#include "shell/thumbnail_image.h"

#include <cstring>
#include <vector>

#include "platform/gdi/qt_dc.h"
#include "platform/win/globalmem.h"
#include "store/symlib_format.h"
#include "support/packed_dib.h"

QImage ThumbnailToImage(const BYTE* stored, int storedSize, int rawSize) {
  if (stored == nullptr || storedSize == 0 || rawSize == 0) return {};
  std::vector<BYTE> raw;
  if (!UnpackSymbolBlob(stored, storedSize, rawSize, &raw)) return {};
  GlobalBlockOwner block(GlobalAlloc(GHND, raw.size()));
  void* bytes = GlobalLock(block.get());
  if (bytes == nullptr) return {};
  std::memcpy(bytes, raw.data(), raw.size());
  GlobalUnlock(block.get());
  HBITMAP bitmap = DibToBitmap(block.get(), nullptr);
  if (bitmap == nullptr) return {};
  QImage image = BitmapToImage(bitmap);
  DeleteObject(bitmap);
  return image;
}
