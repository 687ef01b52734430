// CDib: an off-screen DIB section with a memory context of its own, so that the drawing
// components can render into it and the pixels can be taken out as a packed DIB (the raw
// thumbnail format of a library: header, colour table, bottom-up rows).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/win/globalmem.h"

class CDib {
 public:
  CDib(int width, int height, SHORT bitsPerPixel);
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Header, colour table and rows in a new movable, zeroed block owned by the caller; NULL when
  // the object has no pixels or the block can't be had.
  HGLOBAL CreatePackedDib();

  // Replaces *width and *height by the box holding a width x height box turned by the angle
  // (tenths of a degree), in 16.16 fixed point.
  void GetRotatedSize(int angleTenths, int* width, int* height);
  // StretchDIBits of the whole packed DIB into the target rectangle.
  int StretchPackedDib(HDC dc, const void* packedDib, const RECT* target);
  // Plays the metafile into this (24-bit) bitmap and draws it turned by the angle (degrees),
  // centred on the area, leaving the key colour out.
  void DrawRotatedMetafile(HDC target, HENHMETAFILE metafile, int angle, const RECT* area);
  void CopyFromDC(HDC source, const RECT* r);
  void CopyToDC(HDC target, const RECT* r);
  // A packed DIB of a device bitmap at its own depth; NULL for a NULL bitmap or no memory.
  HGLOBAL BitmapToPackedDib(HBITMAP bitmap, HPALETTE palette);

  int bitsPerPixel = 0;
  RGBQUAD colorTable[256] = {};
  HDC memoryDC = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  BYTE* bits = nullptr;
  HBITMAP bitmap = nullptr;
  BITMAPINFO* info = nullptr;
};
