#include "support/packed_dib.h"

#include <cstring>

namespace {

BITMAPINFOHEADER ReadHeader(const void* packedDib) {
  BITMAPINFOHEADER header;
  std::memcpy(&header, packedDib, sizeof header);
  return header;
}

}  // namespace

WORD GetDibColorCount(const void* packedDib) {
  BITMAPINFOHEADER header = ReadHeader(packedDib);
  if (header.biClrUsed != 0) return static_cast<WORD>(header.biClrUsed & 0xFFFF);
  switch (header.biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

DWORD GetDibPaletteSize(const void* packedDib) {
  return static_cast<DWORD>(GetDibColorCount(packedDib)) * sizeof(RGBQUAD);
}

const BYTE* FindDibBits(const void* packedDib) {
  return static_cast<const BYTE*>(packedDib) + ReadHeader(packedDib).biSize +
         GetDibPaletteSize(packedDib);
}

BYTE* FindDibBits(void* packedDib) {
  return const_cast<BYTE*>(FindDibBits(static_cast<const void*>(packedDib)));
}
