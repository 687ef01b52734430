// Reading a packed DIB: a 40-byte BITMAPINFOHEADER, its colour table, then the pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/bitmap_info.h"
#include "platform/gdi/gdi.h"
#include "platform/win/globalmem.h"
#include "platform/win/types.h"

// Colour-table entries: biClrUsed's low 16 bits when set, else 2, 16 or 256 for 1, 4 and 8
// bits and 0 for deeper pixels.
WORD GetDibColorCount(const void* packedDib);
// GetDibColorCount x 4.
DWORD GetDibPaletteSize(const void* packedDib);
// The first pixel byte: the block + biSize + the colour table.
const BYTE* FindDibBits(const void* packedDib);
BYTE* FindDibBits(void* packedDib);

// Whether `size` bytes hold the whole packed DIB its header describes: the header, the masks of
// a BI_BITFIELDS DIB, the colour table counted by the whole biClrUsed (as the graphics layer
// reads it) and every pixel row. A colour count beyond 16 bits is refused: FindDibBits counts
// only its low 16 bits, so no reading of such a DIB finds both its table and its pixels.
bool PackedDibFits(const void* packedDib, size_t size);

// A logical palette from the DIB's colour table; for a 24-bit DIB without one an 8 x 8 x 4 colour
// cube (red fastest). Null for null, for other DIBs and on failure. The caller deletes it.
HPALETTE CreateDibPalette(const void* packedDib);
// A device bitmap (like the screen) of the packed DIB in the block, realising `palette` when
// given. Null for a null block, one that can't be locked, or a DIB its block can't hold. The
// caller deletes the bitmap; the block and palette stay the caller's.
HBITMAP DibToBitmap(HGLOBAL block, HPALETTE palette);
