// Plays arbitrary bytes as an enhanced metafile onto a small 8-bit DIB section. The header is
// checked by SetEnhMetaFileBits like any reader; the records go to the player.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/common/gui_app.h"

// Fontconfig keeps caches for the life of the process; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// Text is drawn through fonts, which need the GUI application.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OffscreenGuiApp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HDC dc = [] {
    std::vector<BYTE> info(40 + 1024);
    BITMAPINFOHEADER h{40, 48, 48, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    std::memcpy(info.data(), &h, 40);
    for (int i = 0; i < 256; ++i) info[40 + 4 * i] = info[41 + 4 * i] = info[42 + 4 * i] = BYTE(i);
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(info.data()),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(memory, section);
    return memory;
  }();
  if (size > (1u << 20)) return 0;
  HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(size), data);
  if (!mf) return 0;
  ENHMETAHEADER header;
  GetEnhMetaFileHeader(mf, sizeof header, &header);
  RECT target{0, 0, 48, 48};
  PlayEnhMetaFile(dc, mf, &target);
  DeleteEnhMetaFile(mf);
  return 0;
}
