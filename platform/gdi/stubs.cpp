// Entry points not built yet: each fails the way Windows reports failure.
#include "platform/gdi/gdi.h"

// Every entry point in this file ignores its arguments and writes nothing through its pointers. An
// out-parameter keeps whatever the caller put there, so a caller must test the return value before
// reading one.
HDC CreateDCA(const char*, const char*, const char*, const void*) { return nullptr; }
HDC CreateCompatibleDC(HDC) { return nullptr; }
BOOL DeleteDC(HDC) { return 0; }
HDC GetDC(HWND) { return nullptr; }
BOOL RestoreDC(HDC, int) { return 0; }
BOOL GdiFlush() { return 0; }
// A null stock object means no valid handle can come from this file, so SelectObject and
// DeleteObject only ever see handles made elsewhere.
HGDIOBJ GetStockObject(int) { return nullptr; }
HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }
BOOL DeleteObject(HGDIOBJ) { return 0; }
DWORD GetObjectType(HGDIOBJ) { return 0; }
HGDIOBJ GetCurrentObject(HDC, UINT) { return nullptr; }
// Each object creator returns a null handle. A caller that checks for null takes its failure path
// at creation, before any drawing call.
HPEN CreatePen(int, int, COLORREF) { return nullptr; }
HPEN CreatePenIndirect(const LOGPEN*) { return nullptr; }
HPEN ExtCreatePen(DWORD, DWORD, const LOGBRUSH*, DWORD, const DWORD*) { return nullptr; }
HBRUSH CreateSolidBrush(COLORREF) { return nullptr; }
HBRUSH CreateHatchBrush(int, COLORREF) { return nullptr; }
HBRUSH CreateBrushIndirect(const LOGBRUSH*) { return nullptr; }
HBRUSH CreatePatternBrush(HBITMAP) { return nullptr; }
HBRUSH CreateDIBPatternBrushPt(const void*, UINT) { return nullptr; }
HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  const char*) {
  return nullptr;
}
HFONT CreateFontIndirectA(const LOGFONTA*) { return nullptr; }
HFONT CreateFontIndirectW(const LOGFONTW*) { return nullptr; }
// The color calls return CLR_INVALID, the value Windows uses for a failed color call. 0 can't
// serve, because it is black, a valid color.
COLORREF SetTextColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF GetTextColor(HDC) { return CLR_INVALID; }
COLORREF SetBkColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF GetBkColor(HDC) { return CLR_INVALID; }
UINT SetTextAlign(HDC, UINT) { return 0; }
UINT GetTextAlign(HDC) { return 0; }
BOOL SetMiterLimit(HDC, float, float*) { return 0; }
COLORREF SetDCBrushColor(HDC, COLORREF) { return CLR_INVALID; }
COLORREF SetDCPenColor(HDC, COLORREF) { return CLR_INVALID; }
// The mapping-mode calls return FALSE and leave their POINT or SIZE out-parameters unwritten.
BOOL SetWindowOrgEx(HDC, int, int, POINT*) { return 0; }
BOOL GetWindowOrgEx(HDC, POINT*) { return 0; }
BOOL SetWindowExtEx(HDC, int, int, SIZE*) { return 0; }
BOOL GetWindowExtEx(HDC, SIZE*) { return 0; }
BOOL SetViewportOrgEx(HDC, int, int, POINT*) { return 0; }
BOOL GetViewportOrgEx(HDC, POINT*) { return 0; }
BOOL SetViewportExtEx(HDC, int, int, SIZE*) { return 0; }
BOOL GetViewportExtEx(HDC, SIZE*) { return 0; }
BOOL OffsetWindowOrgEx(HDC, int, int, POINT*) { return 0; }
BOOL OffsetViewportOrgEx(HDC, int, int, POINT*) { return 0; }
BOOL ScaleWindowExtEx(HDC, int, int, int, int, SIZE*) { return 0; }
BOOL ScaleViewportExtEx(HDC, int, int, int, int, SIZE*) { return 0; }
BOOL SetWorldTransform(HDC, const XFORM*) { return 0; }
BOOL ModifyWorldTransform(HDC, const XFORM*, DWORD) { return 0; }
BOOL GetWorldTransform(HDC, XFORM*) { return 0; }
// The points passed in stay in their original coordinates, since no conversion is made.
BOOL LPtoDP(HDC, POINT*, int) { return 0; }
BOOL DPtoLP(HDC, POINT*, int) { return 0; }
BOOL MoveToEx(HDC, int, int, POINT*) { return 0; }
BOOL GetCurrentPositionEx(HDC, POINT*) { return 0; }
BOOL LineTo(HDC, int, int) { return 0; }
BOOL Polyline(HDC, const POINT*, int) { return 0; }
BOOL PolylineTo(HDC, const POINT*, DWORD) { return 0; }
BOOL PolyPolyline(HDC, const POINT*, const DWORD*, DWORD) { return 0; }
BOOL Polygon(HDC, const POINT*, int) { return 0; }
BOOL PolyPolygon(HDC, const POINT*, const INT*, int) { return 0; }
BOOL PolyBezier(HDC, const POINT*, DWORD) { return 0; }
BOOL PolyBezierTo(HDC, const POINT*, DWORD) { return 0; }
BOOL Rectangle(HDC, int, int, int, int) { return 0; }
BOOL RoundRect(HDC, int, int, int, int, int, int) { return 0; }
BOOL Ellipse(HDC, int, int, int, int) { return 0; }
BOOL Arc(HDC, int, int, int, int, int, int, int, int) { return 0; }
BOOL ArcTo(HDC, int, int, int, int, int, int, int, int) { return 0; }
BOOL AngleArc(HDC, int, int, DWORD, float, float) { return 0; }
BOOL Pie(HDC, int, int, int, int, int, int, int, int) { return 0; }
BOOL Chord(HDC, int, int, int, int, int, int, int, int) { return 0; }
// SetPixel and GetPixel fail with CLR_INVALID. SetPixelV, which reports only success or failure,
// returns FALSE.
COLORREF SetPixel(HDC, int, int, COLORREF) { return CLR_INVALID; }
BOOL SetPixelV(HDC, int, int, COLORREF) { return 0; }
COLORREF GetPixel(HDC, int, int) { return CLR_INVALID; }
BOOL InvertRect(HDC, const RECT*) { return 0; }
BOOL PatBlt(HDC, int, int, int, int, DWORD) { return 0; }
BOOL TextOutA(HDC, int, int, const char*, int) { return 0; }
BOOL TextOutW(HDC, int, int, const WCHAR*, int) { return 0; }
BOOL ExtTextOutA(HDC, int, int, UINT, const RECT*, const char*, UINT, const INT*) { return 0; }
BOOL ExtTextOutW(HDC, int, int, UINT, const RECT*, const WCHAR*, UINT, const INT*) { return 0; }
// The measuring calls leave the SIZE or TEXTMETRICA untouched, so a caller that ignores the FALSE
// reads stale values.
BOOL GetTextExtentPoint32A(HDC, const char*, int, SIZE*) { return 0; }
BOOL GetTextExtentPoint32W(HDC, const WCHAR*, int, SIZE*) { return 0; }
BOOL GetTextMetricsA(HDC, TEXTMETRICA*) { return 0; }
BOOL BeginPath(HDC) { return 0; }
BOOL EndPath(HDC) { return 0; }
BOOL AbortPath(HDC) { return 0; }
BOOL CloseFigure(HDC) { return 0; }
BOOL FillPath(HDC) { return 0; }
BOOL StrokePath(HDC) { return 0; }
BOOL StrokeAndFillPath(HDC) { return 0; }
BOOL SelectClipPath(HDC, int) { return 0; }
HRGN CreateRectRgn(int, int, int, int) { return nullptr; }
HRGN CreateRectRgnIndirect(const RECT*) { return nullptr; }
HRGN CreateEllipticRgn(int, int, int, int) { return nullptr; }
BOOL SetRectRgn(HRGN, int, int, int, int) { return 0; }
BOOL PtInRegion(HRGN, int, int) { return 0; }
BOOL FillRgn(HDC, HRGN, HBRUSH) { return 0; }
// CreateDIBSection doesn't write its bits pointer, so the caller's pointer keeps its earlier value
// next to the null bitmap.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) { return nullptr; }
HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, DWORD, const void*, const BITMAPINFO*, UINT) {
  return nullptr;
}
HBITMAP CreateCompatibleBitmap(HDC, int, int) { return nullptr; }
HBITMAP CreateBitmap(int, int, UINT, UINT, const void*) { return nullptr; }
BOOL BitBlt(HDC, int, int, int, int, HDC, int, int, DWORD) { return 0; }
BOOL StretchBlt(HDC, int, int, int, int, HDC, int, int, int, int, DWORD) { return 0; }
// The color-table and palette-entry calls report 0 entries handled.
UINT GetDIBColorTable(HDC, UINT, UINT, RGBQUAD*) { return 0; }
UINT SetDIBColorTable(HDC, UINT, UINT, const RGBQUAD*) { return 0; }
HPALETTE CreatePalette(const LOGPALETTE*) { return nullptr; }
HPALETTE SelectPalette(HDC, HPALETTE, BOOL) { return nullptr; }
UINT RealizePalette(HDC) { return 0; }
UINT GetPaletteEntries(HPALETTE, UINT, UINT, PALETTEENTRY*) { return 0; }
UINT GetNearestPaletteIndex(HPALETTE, COLORREF) { return 0; }
// Recording an enhanced metafile fails at its first step with a null HDC, so CloseEnhMetaFile and
// the rest see no metafile from this file.
HDC CreateEnhMetaFileA(HDC, const char*, const RECT*, const char*) { return nullptr; }
HENHMETAFILE CloseEnhMetaFile(HDC) { return nullptr; }
// A caller that asks for the size first gets 0 bytes and must treat that as failure.
UINT GetEnhMetaFileBits(HENHMETAFILE, UINT, BYTE*) { return 0; }
HENHMETAFILE SetEnhMetaFileBits(UINT, const BYTE*) { return nullptr; }
UINT GetEnhMetaFileHeader(HENHMETAFILE, UINT, ENHMETAHEADER*) { return 0; }
BOOL DeleteEnhMetaFile(HENHMETAFILE) { return 0; }
BOOL PlayEnhMetaFile(HDC, HENHMETAFILE, const RECT*) { return 0; }
