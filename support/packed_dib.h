// Reading a packed DIB: a 40-byte BITMAPINFOHEADER, its colour table, then the pixel rows.
#pragma once

#include <cstdint>

#include "platform/gdi/bitmap_info.h"
#include "platform/win/types.h"

// Colour-table entries: biClrUsed's low 16 bits when set, else 2, 16 or 256 for 1, 4 and 8
// bits and 0 for deeper pixels.
WORD GetDibColorCount(const void* packedDib);
// GetDibColorCount x 4.
DWORD GetDibPaletteSize(const void* packedDib);
// The first pixel byte: the block + biSize + the colour table.
const BYTE* FindDibBits(const void* packedDib);
BYTE* FindDibBits(void* packedDib);
