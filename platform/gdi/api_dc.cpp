// Device contexts: creation, capabilities, saved states, attributes, coordinates and clipping.
#include <strings.h>

#include <QPaintDevice>
#include <cmath>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/recorder.h"

using namespace gdi;

namespace {

// Appends an integer-only record, and only when a recorder is attached. Without one, every setter
// here changes state and leaves no trace.
void Rec(Dc* d, DWORD type, std::initializer_list<int32_t> values) {
  if (d->recorder) d->recorder->Record(type, values);
}

// Builds the 1×1, 1-bit bitmap that each new memory context starts with. The two-entry colour
// table follows the 40-byte header, so entry 0 at byte 40 is left all zero.
std::shared_ptr<Bitmap> MonochromeBitmap() {
  BITMAPINFOHEADER h{40, 1, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  BYTE info[48] = {};
  std::memcpy(info, &h, 40);
  info[44] = info[45] = info[46] = 255;  // entry 1 white
  return MakeBitmap(reinterpret_cast<BITMAPINFO*>(info), sizeof info, nullptr, 0, DIB_RGB_COLORS,
                    true);
}

}  // namespace

HDC CreateDCA(const char* driver, const char* device, const char*, const void*) {
  // Only the display is accepted, named as the driver or, when the driver is null, as the device.
  // Case is ignored, and any other name gives a null handle.
  bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) ||
                 (!driver && device && strcasecmp(device, "DISPLAY") == 0);
  if (!display) return nullptr;
  auto dc = std::make_unique<Dc>();
  dc->type = DcType::Screen;
  return RegisterDc(std::move(dc));
}

HDC CreateCompatibleDC(HDC like) {
  Dc* other = GetDcObject(like);
  // A non-null handle that doesn't resolve fails. A null handle gives a memory context with the
  // default size and resolution; otherwise size and dpi are copied from the other context, but
  // none of its state is.
  if (like && !other) return nullptr;
  auto dc = std::make_unique<Dc>();
  dc->type = DcType::Memory;
  if (other) {
    dc->width = other->width, dc->height = other->height;
    dc->dpiX = other->dpiX, dc->dpiY = other->dpiY;
  }
  // The context starts with its own 1×1 bitmap rather than none, so DeviceArea sees a 1×1 device
  // until another bitmap replaces it.
  dc->s.bitmap = MonochromeBitmap();
  return RegisterDc(std::move(dc));
}

BOOL DeleteDC(HDC dc) {
  if (!GetDcObject(dc)) return FALSE;
  DestroyDc(dc);
  return TRUE;
}

HDC GetDC(HWND window) {
  // Only the desktop (a null window) is handled; a real window handle gets null.
  if (window) return nullptr;
  return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
}

int ReleaseDC(HWND, HDC dc) {
  Dc* d = GetDcObject(dc);
  // Memory and metafile contexts are refused, so ReleaseDC can't destroy a context made by
  // CreateCompatibleDC.
  if (!d || d->type != DcType::Screen) return 0;
  DestroyDc(dc);
  return 1;
}

int GetDeviceCaps(HDC dc, int index) {
  Dc* d = GetDcObject(dc);
  if (!d) return 0;
  switch (index) {
    case DRIVERVERSION:
      return 0x4000;
    case TECHNOLOGY:
      return d->type == DcType::Metafile ? DT_METAFILE : DT_RASDISPLAY;
    case HORZSIZE:
      // Physical size in millimetres from pixels and dpi. For example, 1920 pixels at 96 dpi gives
      // 1920 × 25.4 / 96 = 508.
      return ClampCoordinate(std::round(d->width * 25.4 / d->dpiX));
    case VERTSIZE:
      return ClampCoordinate(std::round(d->height * 25.4 / d->dpiY));
    case HORZRES:
      return d->width;
    case VERTRES:
      return d->height;
    case BITSPIXEL:
      return d->bitsPixel;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return 0x7E99;  // bitblt, stretch, DIBs, ... no palette device
    case LOGPIXELSX:
      return d->dpiX;
    case LOGPIXELSY:
      return d->dpiY;
    case SIZEPALETTE:
    case NUMRESERVED:
      return 0;
    case COLORRES:
      return 24;
    default:
      return 0;
  }
}

int SaveDC(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d) return 0;
  // The record goes out before the push. The returned depth is the level RestoreDC takes, so the
  // first save returns 1.
  Rec(d, emr::SAVEDC, {});
  d->saved.push_back(d->s);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  int depth = static_cast<int>(d->saved.size());
  // Negative levels count back from the top: with three saved states, −1 means 3 and −3 means 1.
  // Zero and anything beyond the depth fail without recording.
  int target = level < 0 ? depth + 1 + level : level;
  if (target < 1 || target > depth) return FALSE;
  // The level is recorded as given, relative or absolute, not as the resolved target.
  Rec(d, emr::RESTOREDC, {level});
  d->s = d->saved[target - 1];
  // Restoring level n also discards it and every later save. After RestoreDC(dc, 2) only save 1
  // remains, and the next SaveDC returns 2.
  d->saved.resize(target - 1);
  return TRUE;
}

BOOL GdiFlush() { return TRUE; }

// ---- Attributes ----

namespace {

template <typename T>
T Attr(HDC dc, T State::*field, T value, DWORD record, T failure) {
  Dc* d = GetDcObject(dc);
  if (!d) return failure;
  T old = d->s.*field;
  d->s.*field = value;
  if (record) Rec(d, record, {static_cast<int32_t>(value)});
  return old;
}

template <typename T>
T Get(HDC dc, T State::*field, T failure) {
  Dc* d = GetDcObject(dc);
  return d ? d->s.*field : failure;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF c) {
  return Attr(dc, &State::text, c, emr::SETTEXTCOLOR, CLR_INVALID);
}
COLORREF GetTextColor(HDC dc) { return Get(dc, &State::text, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF c) {
  return Attr(dc, &State::bk, c, emr::SETBKCOLOR, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return Get(dc, &State::bk, CLR_INVALID); }
int SetBkMode(HDC dc, int mode) {
  // Invalid modes are rejected before any state changes, so 0 is returned both for a bad mode and
  // for a bad handle.
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  return Attr(dc, &State::bkMode, mode, emr::SETBKMODE, 0);
}
int GetBkMode(HDC dc) { return Get(dc, &State::bkMode, 0); }
UINT SetTextAlign(HDC dc, UINT align) {
  return Attr(dc, &State::align, align, emr::SETTEXTALIGN, GDI_ERROR);
}
UINT GetTextAlign(HDC dc) { return Get(dc, &State::align, GDI_ERROR); }
int SetROP2(HDC dc, int rop2) {
  // Only the contiguous range R2_BLACK..R2_WHITE is accepted.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return Attr(dc, &State::rop2, rop2, emr::SETROP2, 0);
}
int GetROP2(HDC dc) { return Get(dc, &State::rop2, 0); }
int SetPolyFillMode(HDC dc, int mode) {
  if (mode != ALTERNATE && mode != WINDING) return 0;
  return Attr(dc, &State::fillMode, mode, emr::SETPOLYFILLMODE, 0);
}
int GetPolyFillMode(HDC dc) { return Get(dc, &State::fillMode, 0); }
int SetStretchBltMode(HDC dc, int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return Attr(dc, &State::stretchMode, mode, emr::SETSTRETCHBLTMODE, 0);
}
int SetArcDirection(HDC dc, int direction) {
  if (direction != AD_CLOCKWISE && direction != AD_COUNTERCLOCKWISE) return 0;
  return Attr(dc, &State::arcDirection, direction, emr::SETARCDIRECTION, 0);
}
int GetArcDirection(HDC dc) { return Get(dc, &State::arcDirection, 0); }

BOOL SetMiterLimit(HDC dc, float limit, float* old) {
  Dc* d = GetDcObject(dc);
  // The negated comparison also rejects NaN, since NaN fails every comparison.
  if (!d || !(limit >= 1.0f)) return FALSE;
  if (old) *old = d->s.miterLimit;
  d->s.miterLimit = limit;
  // The payload is a float, so it goes through RecordBody rather than the integer Rec helper.
  if (d->recorder) d->recorder->Record(emr::SETMITERLIMIT, RecordBody().F32(limit));
  return TRUE;
}

COLORREF SetDCBrushColor(HDC dc, COLORREF c) {
  return Attr(dc, &State::dcBrush, c, 0, CLR_INVALID);
}
COLORREF SetDCPenColor(HDC dc, COLORREF c) { return Attr(dc, &State::dcPen, c, 0, CLR_INVALID); }

// ---- Coordinates ----

namespace {

// Extents a metric mode fixes: the device's size in the mode's units against its pixels.
void FixMetricExtents(Dc* d) {
  double unitsPerMm = 0;
  switch (d->s.mapMode) {
    case MM_LOMETRIC:
      unitsPerMm = 10;
      break;
    case MM_HIMETRIC:
      unitsPerMm = 100;
      break;
    case MM_LOENGLISH:
      unitsPerMm = 100 / 25.4;
      break;
    case MM_HIENGLISH:
      unitsPerMm = 1000 / 25.4;
      break;
    case MM_TWIPS:
      unitsPerMm = 1440 / 25.4;
      break;
    // Text, isotropic and anisotropic modes leave the extents untouched here.
    default:
      return;
  }
  // Worked example for MM_LOMETRIC, 1920 pixels at 96 dpi: 508 mm × 10 gives a window cx of 5080
  // against a viewport cx of 1920.
  d->s.windowExt = {ClampCoordinate(std::round(d->width * 25.4 / d->dpiX * unitsPerMm)),
                    ClampCoordinate(std::round(d->height * 25.4 / d->dpiY * unitsPerMm))};
  // The viewport y is negative so that logical y grows upwards.
  d->s.viewportExt = {d->width, -d->height};
}

// MM_ISOTROPIC keeps one scale: the viewport extent shrinks in the direction that would grow,
// keeping its own sign (a y-up picture has both y extents negative).
void FixIsotropic(Dc* d) {
  if (d->s.mapMode != MM_ISOTROPIC) return;
  SIZE& w = d->s.windowExt;
  SIZE& v = d->s.viewportExt;
  // Any zero extent skips the fix, which avoids dividing by zero.
  if (!w.cx || !w.cy || !v.cx || !v.cy) return;
  double xs = std::fabs(double(v.cx) / w.cx), ys = std::fabs(double(v.cy) / w.cy);
  // Example: a window of 100×100 against a viewport of 400×−200 gives xs 4 and ys 2. The viewport
  // cx shrinks to 100 × 2 = 200, giving 200×−200. Equal scales leave both untouched.
  if (xs > ys) {
    LONG cx = ClampCoordinate(std::round(std::fabs(double(w.cx)) * ys));
    v.cx = v.cx < 0 ? -cx : cx;
  } else if (ys > xs) {
    LONG cy = ClampCoordinate(std::round(std::fabs(double(w.cy)) * xs));
    v.cy = v.cy < 0 ? -cy : cy;
  }
}

template <typename T>
BOOL SetPair(HDC dc, T State::*field, LONG a, LONG b, T* old, DWORD record, bool extent) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  if (old) *old = d->s.*field;
  if (extent) {
    if (a == 0 || b == 0) return FALSE;
    if (d->s.mapMode != MM_ISOTROPIC && d->s.mapMode != MM_ANISOTROPIC) return TRUE;
  }
  d->s.*field = T{a, b};
  // In isotropic mode the viewport extent may shrink straight away, so reading it back can give
  // less than was set.
  if (extent) FixIsotropic(d);
  // The requested pair is recorded, not the adjusted extents.
  Rec(d, record, {a, b});
  return TRUE;
}

template <typename T>
BOOL GetPair(HDC dc, T State::*field, T* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !out) return FALSE;
  *out = d->s.*field;
  return TRUE;
}

}  // namespace

int SetMapMode(HDC dc, int mode) {
  Dc* d = GetDcObject(dc);
  // Modes outside MM_TEXT..MM_ANISOTROPIC return 0, as a bad handle does.
  if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  int old = d->s.mapMode;
  d->s.mapMode = mode;
  if (mode == MM_TEXT) {
    // MM_TEXT maps one logical unit to one pixel.
    d->s.windowExt = {1, 1};
    d->s.viewportExt = {1, 1};
  } else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
    FixMetricExtents(d);
  } else if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
    FixMetricExtents(d);  // the extents the previous mode left stay
  }
  // This runs for every mode but acts only under MM_ISOTROPIC, where extents carried over from the
  // previous mode are brought to one common scale.
  FixIsotropic(d);
  Rec(d, emr::SETMAPMODE, {mode});
  return old;
}
int GetMapMode(HDC dc) { return Get(dc, &State::mapMode, 0); }

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetPair(dc, &State::windowOrg, x, y, old, emr::SETWINDOWORGEX, false);
}
BOOL GetWindowOrgEx(HDC dc, POINT* out) { return GetPair(dc, &State::windowOrg, out); }
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
  return SetPair(dc, &State::windowExt, x, y, old, emr::SETWINDOWEXTEX, true);
}
BOOL GetWindowExtEx(HDC dc, SIZE* out) { return GetPair(dc, &State::windowExt, out); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  return SetPair(dc, &State::viewportOrg, x, y, old, emr::SETVIEWPORTORGEX, false);
}
BOOL GetViewportOrgEx(HDC dc, POINT* out) { return GetPair(dc, &State::viewportOrg, out); }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  return SetPair(dc, &State::viewportExt, x, y, old, emr::SETVIEWPORTEXTEX, true);
}
BOOL GetViewportExtEx(HDC dc, SIZE* out) { return GetPair(dc, &State::viewportExt, out); }

BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  POINT o = d->s.windowOrg;
  // The sum is taken in double and clamped, so a large offset saturates instead of overflowing an
  // int. The set goes through SetWindowOrgEx, so the record is an absolute SETWINDOWORGEX.
  return SetWindowOrgEx(dc, ClampCoordinate(double(o.x) + dx), ClampCoordinate(double(o.y) + dy),
                        old);
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  POINT o = d->s.viewportOrg;
  // Same as the window case: clamped sum, recorded as an absolute SETVIEWPORTORGEX.
  return SetViewportOrgEx(dc, ClampCoordinate(double(o.x) + dx), ClampCoordinate(double(o.y) + dy),
                          old);
}

namespace {

// Multiplies each axis of an extent by num/denom in 64-bit, truncating toward zero: 100 × 3 / 2 =
// 150, while 1 × 1 / 2 = 0 fails. Zero denominators fail before `old` is written. Outside the two
// scalable modes the call succeeds without change.
BOOL ScaleExtent(HDC dc, SIZE State::*field, int xNum, int xDenom, int yNum, int yDenom, SIZE* old,
                 DWORD record) {
  Dc* d = GetDcObject(dc);
  if (!d || !xDenom || !yDenom) return FALSE;
  if (old) *old = d->s.*field;
  if (d->s.mapMode != MM_ISOTROPIC && d->s.mapMode != MM_ANISOTROPIC) return TRUE;
  SIZE e = d->s.*field;
  LONG cx = static_cast<LONG>(int64_t{e.cx} * xNum / xDenom);
  LONG cy = static_cast<LONG>(int64_t{e.cy} * yNum / yDenom);
  if (!cx || !cy) return FALSE;
  d->s.*field = {cx, cy};
  FixIsotropic(d);
  // The four factors are recorded, not the resulting extent.
  Rec(d, record, {xNum, xDenom, yNum, yDenom});
  return TRUE;
}

}  // namespace

BOOL ScaleWindowExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return ScaleExtent(dc, &State::windowExt, xNum, xDenom, yNum, yDenom, old, emr::SCALEWINDOWEXTEX);
}

BOOL ScaleViewportExtEx(HDC dc, int xNum, int xDenom, int yNum, int yDenom, SIZE* old) {
  return ScaleExtent(dc, &State::viewportExt, xNum, xDenom, yNum, yDenom, old,
                     emr::SCALEVIEWPORTEXTEX);
}

int SetGraphicsMode(HDC dc, int mode) {
  Dc* d = GetDcObject(dc);
  if (!d || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int old = d->s.graphicsMode;
  // Leaving the advanced mode needs the identity transform, as on Windows.
  if (mode == GM_COMPATIBLE && !d->s.world.isIdentity()) return 0;
  d->s.graphicsMode = mode;
  return old;
}
int GetGraphicsMode(HDC dc) { return Get(dc, &State::graphicsMode, 0); }

namespace {

QTransform FromXform(const XFORM& x) {
  // XFORM fields go to m11, m12, m21, m22, dx, dy in order, so points are treated as row vectors.
  return QTransform(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
}

XFORM ToXform(const QTransform& t) {
  return XFORM{float(t.m11()), float(t.m12()), float(t.m21()),
               float(t.m22()), float(t.dx()),  float(t.dy())};
}

RecordBody XformBody(const XFORM& x) {
  RecordBody body;
  body.F32(x.eM11).F32(x.eM12).F32(x.eM21).F32(x.eM22).F32(x.eDx).F32(x.eDy);
  return body;
}

// Rejects any non-finite entry or a zero determinant, so the world transform kept in the state is
// always invertible.
bool Usable(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) &&
         std::isfinite(t.m22()) && std::isfinite(t.dx()) && std::isfinite(t.dy()) &&
         t.determinant() != 0;
}

}  // namespace

BOOL SetWorldTransform(HDC dc, const XFORM* xform) {
  Dc* d = GetDcObject(dc);
  // Only allowed in GM_ADVANCED. A rejected transform leaves the previous one in place.
  if (!d || !xform || d->s.graphicsMode != GM_ADVANCED) return FALSE;
  QTransform t = FromXform(*xform);
  if (!Usable(t)) return FALSE;
  d->s.world = t;
  if (d->recorder) d->recorder->Record(emr::SETWORLDTRANSFORM, XformBody(*xform));
  return TRUE;
}

BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode) {
  Dc* d = GetDcObject(dc);
  if (!d || d->s.graphicsMode != GM_ADVANCED) return FALSE;
  QTransform t;
  switch (mode) {
    case MWT_IDENTITY:
      break;
    case MWT_LEFTMULTIPLY:
    case MWT_RIGHTMULTIPLY:
    case MWT_SET: {
      if (!xform) return FALSE;
      QTransform x = FromXform(*xform);
      // In Qt's row-vector convention x * world applies x first. MWT_LEFTMULTIPLY therefore puts
      // the given transform before the current one, and MWT_RIGHTMULTIPLY puts it after.
      t = mode == MWT_LEFTMULTIPLY    ? x * d->s.world
          : mode == MWT_RIGHTMULTIPLY ? d->s.world * x
                                      : x;
      break;
    }
    default:
      return FALSE;
  }
  // The check runs after combining, so two valid transforms whose product is singular are refused
  // and the state stays as it was.
  if (!Usable(t)) return FALSE;
  d->s.world = t;
  if (d->recorder) {
    // MWT_IDENTITY may pass a null xform. The record then carries the identity matrix, followed by
    // the mode.
    RecordBody body = XformBody(xform ? *xform : ToXform(QTransform()));
    d->recorder->Record(emr::MODIFYWORLDTRANSFORM, body.U32(mode));
  }
  return TRUE;
}

BOOL GetWorldTransform(HDC dc, XFORM* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !out) return FALSE;
  *out = ToXform(d->s.world);
  return TRUE;
}

namespace {

// Maps points in place through the full logical-to-device transform, or its inverse for DPtoLP,
// rounding and clamping each result. A count of 0 succeeds without touching anything. A singular
// transform makes DPtoLP fail with the points unchanged.
BOOL MapPoints(HDC dc, POINT* points, int count, bool inverse) {
  Dc* d = GetDcObject(dc);
  if (!d || !points || count < 0) return FALSE;
  QTransform t = d->ToDevice();
  if (inverse) {
    bool invertible = false;
    t = t.inverted(&invertible);
    if (!invertible) return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    QPointF p = t.map(QPointF(points[i].x, points[i].y));
    points[i] = {ClampCoordinate(std::round(p.x())), ClampCoordinate(std::round(p.y()))};
  }
  return TRUE;
}

}  // namespace

BOOL LPtoDP(HDC dc, POINT* points, int count) { return MapPoints(dc, points, count, false); }
BOOL DPtoLP(HDC dc, POINT* points, int count) { return MapPoints(dc, points, count, true); }

// ---- Clipping ----

namespace {

int ClipType(const Dc* d) {
  // No clip region means the whole device, reported as a single rectangle.
  if (!d->s.clip) return SIMPLEREGION;
  if (d->s.clip->isEmpty()) return NULLREGION;
  return d->s.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// A memory context's device is its bitmap.
QRegion DeviceArea(const Dc* d) {
  if (d->type == DcType::Memory && d->s.bitmap)
    return QRegion(0, 0, d->s.bitmap->width, d->s.bitmap->height);
  // Other contexts use the size stored on the context.
  return QRegion(0, 0, d->width, d->height);
}

QRegion LogicalRectToDevice(const Dc* d, int left, int top, int right, int bottom) {
  // Swapped corners are normalized first. Only the bounding box of the mapped rectangle is kept,
  // so under a rotated world transform the clip covers the rotated rectangle's bounds.
  QRectF r = d->ToDevice().mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
  return QRegion(
      QRect(QPoint(ClampCoordinate(std::round(r.left())), ClampCoordinate(std::round(r.top()))),
            QPoint(ClampCoordinate(std::round(r.right())) - 1,
                   ClampCoordinate(std::round(r.bottom())) - 1)));
}

}  // namespace

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = GetDcObject(dc);
  if (!d) return ERROR;
  QRegion r = LogicalRectToDevice(d, left, top, right, bottom);
  // The first intersection takes the rectangle itself as the clip, without limiting it to the
  // device area.
  d->s.clip = d->s.clip ? d->s.clip->intersected(r) : r;
  Rec(d, emr::INTERSECTCLIPRECT, {left, top, right, bottom});
  return ClipType(d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = GetDcObject(dc);
  if (!d) return ERROR;
  QRegion r = LogicalRectToDevice(d, left, top, right, bottom);
  // Excluding needs an area to subtract from, so with no clip the device area is used. The result
  // then counts as an explicit clip.
  d->s.clip = (d->s.clip ? *d->s.clip : DeviceArea(d)).subtracted(r);
  Rec(d, emr::EXCLUDECLIPRECT, {left, top, right, bottom});
  return ClipType(d);
}

int ExtSelectClipRgn(HDC dc, HRGN handle, int mode) {
  Dc* d = GetDcObject(dc);
  if (!d) return ERROR;
  auto region = LookupAs<Region>(handle, Kind::Region);
  if (!region) {
    // A null handle is valid only with RGN_COPY, where it removes the clip. Any other handle that
    // isn't a region is an error, and the clip stays unchanged.
    if (mode != RGN_COPY || handle) return ERROR;
    d->s.clip.reset();
  } else {
    // With no clip set, the device area is the first operand, so RGN_AND with a region limits
    // drawing to both.
    QRegion current = d->s.clip ? *d->s.clip : DeviceArea(d);
    auto combined = CombineRegions(current, region->region, mode);
    if (!combined) return ERROR;
    d->s.clip = *combined;
  }
  // Recording happens only after the state change succeeded, so a failed combination records
  // nothing.
  if (d->recorder) {
    // RegionData: header (32 bytes) and its rectangles.
    RecordBody body;
    std::vector<QRect> rects;
    if (region) rects.assign(region->region.begin(), region->region.end());
    // The data size is a 32-byte header plus 16 bytes per rectangle, so 3 rectangles give 80. It
    // is 0, with no data after the mode, when the clip was removed.
    uint32_t rgnBytes = region ? 32 + 16 * static_cast<uint32_t>(rects.size()) : 0;
    body.U32(rgnBytes).U32(static_cast<uint32_t>(mode));
    if (region) {
      QRect b = region->region.boundingRect();
      // The header holds its own size, type 1, the rectangle count and the data size, then the
      // bounds. All edges are written exclusive, hence the +1 on QRect's inclusive right and
      // bottom.
      body.U32(32).U32(1).U32(static_cast<uint32_t>(rects.size())).U32(16 * rects.size());
      body.I32(b.left()).I32(b.top()).I32(b.right() + 1).I32(b.bottom() + 1);
      for (const QRect& r : rects)
        body.I32(r.left()).I32(r.top()).I32(r.right() + 1).I32(r.bottom() + 1);
    }
    d->recorder->Record(emr::EXTSELECTCLIPRGN, body);
  }
  return ClipType(d);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int OffsetClipRgn(HDC dc, int dx, int dy) {
  Dc* d = GetDcObject(dc);
  if (!d) return ERROR;
  if (d->s.clip) {
    // The offset is in logical units. Mapping both the offset and the origin and taking the
    // difference cancels the translation part, so under a 2× scale (5, 5) moves the clip by 10
    // device pixels.
    QPointF v = d->ToDevice().map(QPointF(dx, dy)) - d->ToDevice().map(QPointF(0, 0));
    d->s.clip->translate(ClampCoordinate(std::round(v.x())), ClampCoordinate(std::round(v.y())));
  }
  // Recorded even when there is no clip to move.
  Rec(d, emr::OFFSETCLIPRGN, {dx, dy});
  return ClipType(d);
}

int GetClipBox(HDC dc, RECT* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !out) return ERROR;
  QRegion area = d->s.clip ? *d->s.clip : DeviceArea(d);
  // An empty area yields an all-zero box and NULLREGION.
  if (area.isEmpty()) {
    *out = {0, 0, 0, 0};
    return NULLREGION;
  }
  QRect b = area.boundingRect();
  bool invertible = false;
  QTransform back = d->ToDevice().inverted(&invertible);
  // The box is mapped back to logical coordinates, built from width and height so right and bottom
  // come out exclusive: pixels 0..9 give right 10. Without an inverse, the device box is used as
  // it is.
  QRectF r =
      invertible ? back.mapRect(QRectF(b.left(), b.top(), b.width(), b.height())) : QRectF(b);
  *out = {ClampCoordinate(std::round(r.left())), ClampCoordinate(std::round(r.top())),
          ClampCoordinate(std::round(r.right())), ClampCoordinate(std::round(r.bottom()))};
  return ClipType(d);
}

int GetClipRgn(HDC dc, HRGN handle) {
  Dc* d = GetDcObject(dc);
  auto region = LookupAs<Region>(handle, Kind::Region);
  // Returns −1 for a bad context or region handle. Returns 0 when there is no clip, leaving the
  // region untouched; otherwise the region receives a copy of the device-space clip.
  if (!d || !region) return -1;
  if (!d->s.clip) return 0;
  region->region = *d->s.clip;
  return 1;
}
