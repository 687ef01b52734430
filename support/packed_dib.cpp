/*
 * Locates the colour table and pixel rows of a packed DIB from its header, and checks that a block
 * of a given size holds them; DibToBitmap runs that check before FindDibBits.
 */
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
  // Only the low 16 bits count: a biClrUsed of 0x10002 gives 2.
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

bool PackedDibFits(const void* packedDib, size_t size) {
  if (packedDib == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  const BITMAPINFOHEADER h = ReadHeader(packedDib);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biBitCount == 0 || h.biClrUsed > 0xFFFF)
    return false;
  const uint64_t colors =
      h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount <= 8 ? uint64_t{1} << h.biBitCount : 0);
  const uint64_t masks = h.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
  const uint64_t head = uint64_t{h.biSize} + masks + colors * sizeof(RGBQUAD);
  if (head > size) return false;
  // Rows are padded to whole 4-byte words: 10 pixels at 24 bits take (240 + 31) / 32 * 4 = 32
  // bytes. Width and bit count are both positive here, so the stride divided by below is never
  // zero.
  const uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  // A negative height marks top-down rows; it is widened before negation so the most negative
  // value stays representable.
  const uint64_t rows = h.biHeight < 0 ? uint64_t(-int64_t{h.biHeight}) : uint64_t(h.biHeight);
  // Divided rather than multiplied: a forged width and height may overflow any product.
  return rows <= (size - head) / stride;
}
