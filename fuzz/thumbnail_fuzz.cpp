// Draws arbitrary bytes as a symbol's stored thumbnail by both routes: the symbol view's (unpack,
// device bitmap, image) and the properties dialog's (unpack, check, StretchDIBits one to one).
// The first byte picks the stored form: 0 the body stored raw, 1 the body compressed here, 2 the
// body as a compressed stream whose raw size the next two bytes add to its own length.
//
// Kept corpus (corpus/thumbnail): thumbnail-* are a 48 x 48 thumbnail in each form;
// forged-colour-count-* are the raw thumbnails whose biClrUsed beyond 16 bits made the dialog
// read past the end of the bitmap.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gray_section.h"
#include "platform/gdi/gdi.h"
#include "shell/thumbnail_image.h"
#include "tests/common/gui_app.h"

// Fontconfig keeps caches for the life of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Bitmaps are made for the screen, which needs the GUI application.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OffscreenGuiApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HDC dc = GraySectionDc(66, 56);  // the dialog's item, on an 8-bit screen
  if (size < 3 || size > (1u << 20)) return 0;
  const std::uint8_t form = data[0] % 3;
  const std::vector<BYTE> body(data + 3, data + size);
  std::vector<BYTE> stored = body;
  LONG rawSize = static_cast<LONG>(body.size());
  if (form == 1) {
    uLongf packed = compressBound(static_cast<uLong>(body.size()));
    stored.resize(packed);
    if (compress(stored.data(), &packed, body.data(), static_cast<uLong>(body.size())) != Z_OK)
      return 0;
    stored.resize(packed);
  } else if (form == 2) {
    rawSize += data[1] | data[2] << 8;
  }
  const LONG storedSize = static_cast<LONG>(stored.size());
  ThumbnailToImage(stored.data(), storedSize, rawSize);
  const RECT item{0, 0, 66, 56};
  DrawThumbnailCentred(dc, item, stored.data(), storedSize, rawSize);
  return 0;
}
