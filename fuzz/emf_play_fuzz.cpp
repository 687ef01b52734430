// Plays arbitrary bytes as an enhanced metafile onto a small 8-bit DIB section. The header is
// checked by SetEnhMetaFileBits like any reader; the records go to the player.
#include <cstddef>
#include <cstdint>

#include "gray_section.h"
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
  static HDC dc = GraySectionDc(48, 48);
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
