// A memory context on an 8-bit grey DIB section, the kind of screen surface the fuzz targets draw
// on.
#pragma once

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

inline HDC GraySectionDc(LONG width, LONG height) {
  std::vector<BYTE> info(40 + 1024);
  BITMAPINFOHEADER h{40, width, height, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
  std::memcpy(info.data(), &h, 40);
  for (int i = 0; i < 256; ++i) info[40 + 4 * i] = info[41 + 4 * i] = info[42 + 4 * i] = BYTE(i);
  HDC memory = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(info.data()),
                                     DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(memory, section);
  return memory;
}
