// Lines, curves, shapes, pixels, rectangle fills and paths.
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/gdi/dc.h"
#include "platform/gdi/recorder.h"

using namespace gdi;

namespace {

// Integer-only records, skipped when no recorder is attached.
void Rec(Dc* d, DWORD type, std::initializer_list<int32_t> values) {
  if (d->recorder) d->recorder->Record(type, values);
}

// True when every point fits a signed 16-bit pair. This selects the compact record type.
bool Fits16(const POINT* points, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (points[i].x < -32768 || points[i].x > 32767 || points[i].y < -32768 || points[i].y > 32767)
      return false;
  }
  return true;
}

// The narrowing casts rely on Fits16 having passed whenever `small` is set.
void AddPoints(RecordBody& body, const POINT* points, size_t count, bool small) {
  for (size_t i = 0; i < count; ++i) {
    if (small)
      body.I16(static_cast<int16_t>(points[i].x)).I16(static_cast<int16_t>(points[i].y));
    else
      body.I32(points[i].x).I32(points[i].y);
  }
}

// Record bounds are in device pixels, taken from the logical path after the full transform.
// `stroke` is passed on to ShapeBounds.
QRect DeviceBox(Dc* d, const QPainterPath& logical, bool stroke) {
  QPainterPath device = d->ToDevice().map(logical);
  return d->ShapeBounds(device, stroke);
}

// Poly records: bounds, count, points; the 16-bit form when every point fits.
void RecordPoly(Dc* d, DWORD type32, DWORD type16, const POINT* points, size_t count,
                const QRect& box) {
  // Nothing is built without a recorder. One point outside the 16-bit range makes the whole record
  // use the 32-bit type.
  if (!d->recorder) return;
  bool small = Fits16(points, count);
  RecordBody body;
  body.Rect(box).U32(static_cast<uint32_t>(count));
  AddPoints(body, points, count, small);
  d->recorder->Record(small ? type16 : type32, body);
}

void RecordPolyPoly(Dc* d, DWORD type32, DWORD type16, const POINT* points, const DWORD* counts,
                    size_t polys, size_t total, const QRect& box) {
  // Layout: bounds, polygon count, total point count, one count per polygon, then all points back
  // to back.
  if (!d->recorder) return;
  bool small = Fits16(points, total);
  RecordBody body;
  body.Rect(box).U32(static_cast<uint32_t>(polys)).U32(static_cast<uint32_t>(total));
  for (size_t i = 0; i < polys; ++i) body.U32(counts[i]);
  AddPoints(body, points, total, small);
  d->recorder->Record(small ? type16 : type32, body);
}

QPointF P(const POINT& p) { return QPointF(p.x, p.y); }

QPainterPath Polyline(const POINT* points, size_t count) {
  // Needs count ≥ 1, because points[0] is read unconditionally; callers check counts first.
  QPainterPath path(P(points[0]));
  for (size_t i = 1; i < count; ++i) path.lineTo(P(points[i]));
  return path;
}

// A box as GDI draws it: right and bottom edges excluded.
QRectF Box(int left, int top, int right, int bottom) {
  // Example: (10,10)–(0,0) normalizes to 0..10 and then shrinks to 0..9 on both axes.
  QRectF r = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
  return r.adjusted(0, 0, -1, -1);
}

// Angle (degrees, counter-clockwise) of the ellipse parameter at the ray towards (x, y).
double ParamAngle(const QRectF& box, int x, int y) {
  QPointF c = box.center();
  double a = box.width() / 2, b = box.height() / 2;
  // A box with no width or height gives angle 0.
  if (a <= 0 || b <= 0) return 0;
  // y is negated because device y grows downwards while angles run counter-clockwise. Dividing by
  // the half axes gives the ellipse parameter, not the geometric angle. For a centre of (50,50)
  // with half axes 50 and 25, point (100,50) gives 0° and point (50,0) gives atan2(2,0) = 90°.
  return std::atan2(-(y - c.y()) / b, (x - c.x()) / a) * 180 / std::numbers::pi;
}

// Start angle and sweep of an arc from the ray towards the start to the ray towards the end.
std::pair<double, double> ArcAngles(Dc* d, const QRectF& box, int xs, int ys, int xe, int ye) {
  double start = ParamAngle(box, xs, ys), end = ParamAngle(box, xe, ye);
  double sweep = end - start;
  // Counter-clockwise sweeps end up in (0, 360], clockwise ones in [−360, 0). Equal start and end
  // points therefore give a full ellipse. For example, start 90 and end 0 counter-clockwise: −90
  // becomes 270.
  if (d->s.arcDirection == AD_COUNTERCLOCKWISE) {
    if (sweep <= 0) sweep += 360;
  } else if (sweep >= 0) {
    sweep -= 360;
  }
  return {start, sweep};
}

enum class ArcKind { Arc, ArcTo, Pie, Chord };

BOOL DrawArc(HDC dc, ArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  QRectF box = Box(l, t, r, b);
  auto [start, sweep] = ArcAngles(d, box, xs, ys, xe, ye);
  QPainterPath path;
  if (kind == ArcKind::Pie) {
    // A pie runs from the centre along the arc and back to the centre.
    path.moveTo(box.center());
    path.arcTo(box, start, sweep);
    path.closeSubpath();
  } else if (kind == ArcKind::ArcTo) {
    // Starting at the current position makes arcTo add a straight line to the arc's start.
    path.moveTo(d->s.position.x, d->s.position.y);
    path.arcTo(box, start, sweep);
  } else {
    // Arc and Chord start on the arc itself, with no joining line. A chord closes with a straight
    // line back to the start.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    if (kind == ArcKind::Chord) path.closeSubpath();
  }
  bool closed = kind == ArcKind::Pie || kind == ArcKind::Chord;
  // Indexed by ArcKind's value, so this order must match the enum's.
  static const DWORD types[4] = {emr::ARC, emr::ARCTO, emr::PIE, emr::CHORD};
  if (d->recorder) {
    QRect bounds = DeviceBox(d, path, true);
    RecordBody body;
    // The raw logical arguments are recorded as given, not the computed angles.
    body.I32(l).I32(t).I32(r).I32(b).I32(xs).I32(ys).I32(xe).I32(ye);
    (void)bounds;
    d->recorder->Record(types[static_cast<int>(kind)], body);
  }
  d->DrawPath(path, closed, true);
  if (kind == ArcKind::ArcTo) {
    QPointF endPoint = path.currentPosition();
    // Only ArcTo moves the current position, to the arc's end rounded to whole units.
    d->s.position = {ClampCoordinate(std::round(endPoint.x())),
                     ClampCoordinate(std::round(endPoint.y()))};
  }
  return TRUE;
}

}  // namespace

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  if (old) *old = d->s.position;
  d->s.position = {x, y};
  Rec(d, emr::MOVETOEX, {x, y});
  // In an open path the point is stored already mapped to device coordinates, so later transform
  // changes don't move it.
  if (d->pathOpen) d->path.moveTo(d->ToDevice().map(QPointF(x, y)));
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* out) {
  Dc* d = GetDcObject(dc);
  if (!d || !out) return FALSE;
  *out = d->s.position;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  Rec(d, emr::LINETO, {x, y});
  // The segment starts at the current position held in the state.
  QPainterPath path(P(d->s.position));
  path.lineTo(x, y);
  if (d->pathOpen) {
    // If the path is still empty, the current position becomes its first point, so the segment
    // isn't lost.
    if (d->path.elementCount() == 0) d->path.moveTo(d->ToDevice().map(P(d->s.position)));
    d->path.lineTo(d->ToDevice().map(QPointF(x, y)));
  } else {
    d->DrawPath(path, false, true);
  }
  // The position moves in both branches.
  d->s.position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  Dc* d = GetDcObject(dc);
  // Needs at least two points. It neither reads nor moves the current position.
  if (!d || !points || count < 2) return FALSE;
  QPainterPath path = Polyline(points, count);
  RecordPoly(d, emr::POLYLINE, emr::POLYLINE16, points, count, DeviceBox(d, path, true));
  d->DrawPath(path, false, true);
  return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  Dc* d = GetDcObject(dc);
  if (!d || !points || count < 1) return FALSE;
  // Drawing starts from the current position, but the record holds only the given points.
  QPainterPath path(P(d->s.position));
  for (DWORD i = 0; i < count; ++i) path.lineTo(P(points[i]));
  RecordPoly(d, emr::POLYLINETO, emr::POLYLINETO16, points, count, DeviceBox(d, path, true));
  if (d->pathOpen) {
    QPainterPath device = d->ToDevice().map(path);
    // Element 0 is the current position. It opens a subpath only in an empty path; otherwise the
    // lines continue the current figure.
    if (d->path.elementCount() == 0) d->path.moveTo(device.elementAt(0));
    for (int i = 1; i < device.elementCount(); ++i) d->path.lineTo(device.elementAt(i));
  } else {
    d->DrawPath(path, false, true);
  }
  // The earlier count ≥ 1 check keeps count − 1 in range.
  d->s.position = points[count - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines) {
  Dc* d = GetDcObject(dc);
  if (!d || !points || !counts || polylines == 0) return FALSE;
  QPainterPath path;
  size_t total = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    // Checked inside the loop, so a bad count stops the call before anything is recorded or drawn.
    if (counts[i] < 2) return FALSE;
    path.addPath(Polyline(points + total, counts[i]));
    // Points are consumed in order: counts {3, 2} use points 0–2 and then 3–4, for a total of 5.
    total += counts[i];
  }
  RecordPolyPoly(d, emr::POLYPOLYLINE, emr::POLYPOLYLINE16, points, counts, polylines, total,
                 DeviceBox(d, path, true));
  d->DrawPath(path, false, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  Dc* d = GetDcObject(dc);
  if (!d || !points || count < 2) return FALSE;
  QPainterPath path = Polyline(points, count);
  path.closeSubpath();
  RecordPoly(d, emr::POLYGON, emr::POLYGON16, points, count, DeviceBox(d, path, true));
  d->DrawPath(path, true, true);
  return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  Dc* d = GetDcObject(dc);
  if (!d || !points || !counts || polygons <= 0) return FALSE;
  QPainterPath path;
  std::vector<DWORD> sizes;
  size_t total = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    QPainterPath figure = Polyline(points + total, counts[i]);
    figure.closeSubpath();
    path.addPath(figure);
    // INT counts are copied to DWORD for the shared record writer.
    sizes.push_back(static_cast<DWORD>(counts[i]));
    total += counts[i];
  }
  RecordPolyPoly(d, emr::POLYPOLYGON, emr::POLYPOLYGON16, points, sizes.data(), sizes.size(), total,
                 DeviceBox(d, path, true));
  d->DrawPath(path, true, true);
  return TRUE;
}

namespace {

// Points are consumed three at a time as control, control, end. A leftover shorter than a triple
// is ignored.
QPainterPath Beziers(QPointF start, const POINT* points, size_t count) {
  QPainterPath path(start);
  for (size_t i = 0; i + 2 < count; i += 3)
    path.cubicTo(P(points[i]), P(points[i + 1]), P(points[i + 2]));
  return path;
}

}  // namespace

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count) {
  Dc* d = GetDcObject(dc);
  // Needs 3n+1 points, the first being the start: 7 points make two curves.
  if (!d || !points || count < 4 || count % 3 != 1) return FALSE;
  QPainterPath path = Beziers(P(points[0]), points + 1, count - 1);
  RecordPoly(d, emr::POLYBEZIER, emr::POLYBEZIER16, points, count, DeviceBox(d, path, true));
  d->DrawPath(path, false, true);
  return TRUE;
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count) {
  Dc* d = GetDcObject(dc);
  // Needs 3n points continuing from the current position: 6 points make two curves and leave the
  // position at the sixth.
  if (!d || !points || count < 3 || count % 3 != 0) return FALSE;
  QPainterPath path = Beziers(P(d->s.position), points, count);
  RecordPoly(d, emr::POLYBEZIERTO, emr::POLYBEZIERTO16, points, count, DeviceBox(d, path, true));
  if (d->pathOpen) {
    QPainterPath device = d->ToDevice().map(path);
    if (d->path.elementCount() == 0) d->path.moveTo(device.elementAt(0));
    // connectPath joins without a moveTo, so the curves continue the figure already open.
    d->path.connectPath(device);
  } else {
    d->DrawPath(path, false, true);
  }
  d->s.position = points[count - 1];
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  Rec(d, emr::RECTANGLE, {left, top, right, bottom});
  QPainterPath path;
  path.addRect(Box(left, top, right, bottom));
  d->DrawPath(path, true, true);
  return TRUE;
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  Rec(d, emr::ROUNDRECT, {left, top, right, bottom, width, height});
  QPainterPath path;
  // The corner width and height are diameters; they are halved to radii and their signs ignored.
  path.addRoundedRect(Box(left, top, right, bottom), std::abs(width) / 2.0, std::abs(height) / 2.0);
  d->DrawPath(path, true, true);
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  Rec(d, emr::ELLIPSE, {left, top, right, bottom});
  QPainterPath path;
  path.addEllipse(Box(left, top, right, bottom));
  d->DrawPath(path, true, true);
  return TRUE;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, ArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL ArcTo(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, ArcKind::ArcTo, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, ArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawArc(dc, ArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle) {
  Dc* d = GetDcObject(dc);
  // The radius must fit a signed 32-bit value and both angles must be finite. Otherwise nothing is
  // recorded or drawn.
  if (!d || radius > 0x7FFFFFFF || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
    return FALSE;
  if (d->recorder) {
    RecordBody body;
    body.I32(x).I32(y).U32(radius).F32(startAngle).F32(sweepAngle);
    d->recorder->Record(emr::ANGLEARC, body);
  }
  double r = radius;
  QRectF box(x - r, y - r, 2 * r, 2 * r);
  QPainterPath path(P(d->s.position));
  // Angles are in degrees counter-clockwise, and a negative sweep goes clockwise. Starting at the
  // current position adds a straight line to the arc's start.
  path.arcTo(box, startAngle, sweepAngle);
  d->DrawPath(path, false, true);
  QPointF end = path.currentPosition();
  // The current position moves to the arc's end.
  d->s.position = {ClampCoordinate(std::round(end.x())), ClampCoordinate(std::round(end.y()))};
  return TRUE;
}

// ---- Pixels ----

namespace {

bool DevicePixel(Dc* d, int x, int y, QPoint* real) {
  // The mapped point is rejected when non-finite or beyond ±1e9 before clamping. Flooring makes
  // 2.7 land on pixel 2.
  QPointF p = d->ToReal().map(QPointF(x, y));
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::fabs(p.x()) > 1e9 ||
      std::fabs(p.y()) > 1e9)
    return false;
  *real = QPoint(ClampCoordinate(std::floor(p.x())), ClampCoordinate(std::floor(p.y())));
  return true;
}

}  // namespace

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Dc* d = GetDcObject(dc);
  if (!d) return CLR_INVALID;
  Rec(d, emr::SETPIXELV, {x, y, static_cast<int32_t>(color)});
  QPointF device = d->ToDevice().map(QPointF(x, y));
  // Bounds accumulate in device pixels even when nothing can be painted, as on metafiles.
  d->AddBounds(QRect(ClampCoordinate(std::floor(device.x())),
                     ClampCoordinate(std::floor(device.y())), 1, 1));
  QPoint real;
  // Metafiles and unreachable points return the requested colour unchanged.
  if (d->type == DcType::Metafile || !DevicePixel(d, x, y, &real)) return color;
  {
    Canvas canvas(*d, QRect(real, QSize(1, 1)));
    if (QPainter* p = canvas.painter())
      p->fillRect(QRect(real, QSize(1, 1)), ResolveColor(*d, color));
  }
  // The pixel is read back. When that fails, for example on a screen context, which GetPixel never
  // reads, the requested colour is returned.
  return GetPixel(dc, x, y) == CLR_INVALID ? color : GetPixel(dc, x, y);
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
  // Fails for a bad handle, or when CLR_INVALID itself is passed as the colour.
  return SetPixel(dc, x, y, color) == CLR_INVALID ? FALSE : TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  Dc* d = GetDcObject(dc);
  if (!d) return CLR_INVALID;
  // Only memory contexts can be read; screen and metafile contexts give CLR_INVALID.
  Bitmap* bmp = d->type == DcType::Memory ? d->Surface() : nullptr;
  QPoint real;
  if (!bmp || !DevicePixel(d, x, y, &real)) return CLR_INVALID;
  if (real.x() < 0 || real.y() < 0 || real.x() >= bmp->width || real.y() >= bmp->height)
    return CLR_INVALID;
  // Pixels outside the bitmap or outside the clip read as CLR_INVALID.
  if (auto clip = d->RealClip(); clip && !clip->contains(real)) return CLR_INVALID;
  return FromRgb(bmp->PixelAt(real.x(), real.y()));
}

// ---- Rectangle fills ----

namespace {

// System colours for brushes given as COLOR_* + 1.
std::shared_ptr<Brush> SystemColorBrush(std::uintptr_t value) {
  static const COLORREF colors[31] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
      RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
      RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
      RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
      RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};
  // Handle value n picks colors[n−1], so value 6 uses the sixth entry. Zero and values above 31
  // give no brush.
  if (value < 1 || value > 31) return nullptr;
  auto brush = std::make_shared<Brush>();
  brush->color = colors[value - 1];
  return brush;
}

std::shared_ptr<Brush> BrushFrom(HBRUSH handle) {
  // A registered brush handle wins; anything else is tried as a system colour value.
  if (auto brush = LookupAs<Brush>(handle, Kind::Brush)) return brush;
  return SystemColorBrush(reinterpret_cast<std::uintptr_t>(handle));
}

void RecordPatBlt(Dc* d, int x, int y, int w, int h, DWORD rop, const QRect& box) {
  RecordBody body;
  // Destination bounds, rectangle and raster code come first, then a zero source origin, an
  // identity source transform and empty source fields.
  body.Rect(box).I32(x).I32(y).I32(w).I32(h).U32(rop).I32(0).I32(0);
  body.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0);  // source transform
  body.U32(0).U32(DIB_RGB_COLORS).U32(0).U32(0).U32(0).U32(0);
  d->recorder->Record(emr::BITBLT, body);
}

// PatBlt's work with a given brush; `rop` is PATCOPY, BLACKNESS, WHITENESS or DSTINVERT.
BOOL FillLogicalRect(Dc* d, int left, int top, int right, int bottom, const Brush& brush,
                     DWORD rop) {
  QPainterPath logical;
  logical.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
  QPainterPath device = d->ToDevice().map(logical);
  if (d->recorder) {
    QRect box = d->ShapeBounds(device, false);
    // A brush with no handle, such as a system colour brush, exists only for this call, so the
    // recorder forgets it afterwards.
    bool temporary = !HandleOf(&brush) && rop == PATCOPY;
    auto old = d->s.brush;
    // The recorded selection switches to the fill brush around the blit and back afterwards, so
    // replay keeps the same selected brush as the context.
    if (rop == PATCOPY && &brush != old.get()) d->recorder->Select(brush);
    RecordPatBlt(d, left, top, right - left, bottom - top, rop, box);
    if (rop == PATCOPY && &brush != old.get()) d->recorder->Select(*old);
    if (temporary) d->recorder->Forget(&brush);
  }
  if (rop == PATCOPY) {
    d->FillDevice(device, brush);
    return TRUE;
  }
  // BLACKNESS and WHITENESS fill with solid black or white; DSTINVERT goes on to the inversion
  // below.
  Brush solid;
  solid.color = rop == WHITENESS ? RGB(255, 255, 255) : RGB(0, 0, 0);
  if (rop != DSTINVERT) {
    d->FillDevice(device, solid);
    return TRUE;
  }
  // Inversion draws nothing on metafiles or while a path is open.
  if (d->type == DcType::Metafile || d->pathOpen) return TRUE;
  QRect box = d->ShapeBounds(device, false);
  d->AddBounds(box);
  Canvas canvas(*d, d->RealBox(box));
  if (QPainter* p = canvas.painter()) {
    canvas.SetTransform(d->base);
    // RasterOp_NotDestination ignores the fill colour and inverts each destination pixel under the
    // shape.
    p->setCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillPath(device, Qt::black);
  }
  return TRUE;
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH handle) {
  Dc* d = GetDcObject(dc);
  auto brush = BrushFrom(handle);
  if (!d || !rect || !brush) return 0;
  return FillLogicalRect(d, rect->left, rect->top, rect->right, rect->bottom, *brush, PATCOPY);
}

int FrameRect(HDC dc, const RECT* r, HBRUSH handle) {
  Dc* d = GetDcObject(dc);
  auto brush = BrushFrom(handle);
  if (!d || !r || !brush) return 0;
  // Empty or inverted rectangles succeed without drawing or recording.
  if (r->right <= r->left || r->bottom <= r->top) return TRUE;
  // Four one-unit strips form the top, bottom, left and right edges, each recorded as its own
  // blit. The corners are filled twice.
  FillLogicalRect(d, r->left, r->top, r->right, r->top + 1, *brush, PATCOPY);
  FillLogicalRect(d, r->left, r->bottom - 1, r->right, r->bottom, *brush, PATCOPY);
  FillLogicalRect(d, r->left, r->top, r->left + 1, r->bottom, *brush, PATCOPY);
  FillLogicalRect(d, r->right - 1, r->top, r->right, r->bottom, *brush, PATCOPY);
  return TRUE;
}

BOOL InvertRect(HDC dc, const RECT* r) {
  Dc* d = GetDcObject(dc);
  if (!d || !r) return FALSE;
  // The default Brush is a placeholder: with DSTINVERT its colour isn't used and no selection is
  // recorded.
  return FillLogicalRect(d, r->left, r->top, r->right, r->bottom, Brush(), DSTINVERT);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  if (rop != PATCOPY && rop != BLACKNESS && rop != WHITENESS && rop != DSTINVERT) return FALSE;
  // Uses the selected brush. A negative size is normalized, so x 10 with width −5 covers 5..10.
  return FillLogicalRect(d, x, y, x + width, y + height, *d->s.brush, rop);
}

BOOL FillRgn(HDC dc, HRGN handle, HBRUSH brushHandle) {
  Dc* d = GetDcObject(dc);
  auto region = LookupAs<Region>(handle, Kind::Region);
  auto brush = BrushFrom(brushHandle);
  if (!d || !region || !brush) return FALSE;
  // Region rectangles are inclusive, so +1 gives exclusive edges. Each rectangle becomes a
  // separate blit record, and its coordinates are treated as logical.
  for (const QRect& r : region->region)
    FillLogicalRect(d, r.left(), r.top(), r.right() + 1, r.bottom() + 1, *brush, PATCOPY);
  return TRUE;
}

// ---- Paths ----

BOOL BeginPath(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  Rec(d, emr::BEGINPATH, {});
  // Any earlier path, open or finished, is discarded before collecting a new one.
  d->ResetPath();
  d->pathOpen = true;
  return TRUE;
}

BOOL EndPath(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d || !d->pathOpen) return FALSE;
  Rec(d, emr::ENDPATH, {});
  d->pathOpen = false;
  // Drawing calls stop adding to the path, which fill, stroke and clip calls can now use.
  d->pathReady = true;
  return TRUE;
}

BOOL AbortPath(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d) return FALSE;
  Rec(d, emr::ABORTPATH, {});
  d->ResetPath();
  return TRUE;
}

BOOL CloseFigure(HDC dc) {
  Dc* d = GetDcObject(dc);
  if (!d || !d->pathOpen) return FALSE;
  Rec(d, emr::CLOSEFIGURE, {});
  d->path.closeSubpath();
  return TRUE;
}

namespace {

BOOL UsePath(HDC dc, DWORD record, bool fill, bool stroke) {
  Dc* d = GetDcObject(dc);
  // Needs a path finished by EndPath.
  if (!d || !d->pathReady) return FALSE;
  if (d->recorder) {
    // The stored path is already in device coordinates, so its bounds need no transform.
    QRect box = d->ShapeBounds(d->path, stroke);
    RecordBody body;
    body.Rect(box);
    d->recorder->Record(record, body);
  }
  // The path is copied out before ResetPath, so drawing uses it as it was ended.
  QPainterPath path = d->path;
  d->ResetPath();
  d->DrawDevicePath(path, fill, stroke);
  return TRUE;
}

}  // namespace

BOOL FillPath(HDC dc) { return UsePath(dc, emr::FILLPATH, true, false); }
BOOL StrokePath(HDC dc) { return UsePath(dc, emr::STROKEPATH, false, true); }
BOOL StrokeAndFillPath(HDC dc) { return UsePath(dc, emr::STROKEANDFILLPATH, true, true); }

BOOL SelectClipPath(HDC dc, int mode) {
  Dc* d = GetDcObject(dc);
  // Modes outside RGN_AND..RGN_COPY fail before anything is recorded.
  if (!d || !d->pathReady || mode < RGN_AND || mode > RGN_COPY) return FALSE;
  Rec(d, emr::SELECTCLIPPATH, {mode});
  // Bounded first: a region is built scan line by scan line.
  QPainterPath limit;
  // The box spans the signed 16-bit range.
  limit.addRect(QRectF(-32768, -32768, 65536, 65536));
  QPainterPath path = d->path.intersected(limit);
  // The path is flattened to a polygon, approximating curves. The context's fill mode chooses the
  // rule for overlapping areas.
  QRegion area(path.toFillPolygon().toPolygon(),
               d->s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  // The path is reset before combining, so a failed combination still uses it up.
  d->ResetPath();
  // With no clip, the starting area is the context's stored width and height.
  QRegion current = d->s.clip ? *d->s.clip : QRegion(0, 0, d->width, d->height);
  auto combined = CombineRegions(current, area, mode);
  if (!combined) return FALSE;
  d->s.clip = *combined;
  return TRUE;
}
