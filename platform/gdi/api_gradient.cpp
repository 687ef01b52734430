// Gradient fills: rectangles shaded across or down, triangles between their corners.
#include <QLinearGradient>
#include <algorithm>
#include <cmath>

#include "platform/gdi/dc.h"
#include "platform/gdi/recorder.h"

using namespace gdi;

namespace {

// A triangle's shading is worked out pixel by pixel, on the part of it that can be drawn; a
// call's triangles share this many pixels, and those past it are one colour.
constexpr qint64 kMaxShadedPixels = qint64{4096} * 4096;

// Implements GradientFill for a device context. The call checks its arguments and indices, records
// the vertices and index mesh when the context has a recorder, and then paints each mesh item
// through one Canvas. Rectangle items go to FillRectangle, which gives the two corner colours to a
// horizontal or vertical linear gradient. Triangle items go to FillTriangle, which shades pixel by
// pixel with barycentric weights. All triangles in one call draw on a shared allowance of
// kMaxShadedPixels, and a triangle whose clipped box exceeds what remains is filled flat with the
// average of its corner colours. ColourOf keeps the high byte of each 16-bit channel.
QColor ColourOf(const TRIVERTEX& v) { return QColor(v.Red >> 8, v.Green >> 8, v.Blue >> 8); }

void RecordGradient(Dc* d, const TRIVERTEX* vertices, ULONG vertexCount, const ULONG* indices,
                    size_t indexCount, ULONG meshCount, ULONG mode, const QRect& box) {
  RecordBody body;
  // The record holds the box, vertex count, mesh count and mode, then each vertex as x, y and four
  // 16-bit channels, then every index in call order.
  body.Rect(box).U32(vertexCount).U32(meshCount).U32(mode);
  for (ULONG i = 0; i < vertexCount; ++i) {
    const TRIVERTEX& v = vertices[i];
    body.I32(v.x).I32(v.y).U16(v.Red).U16(v.Green).U16(v.Blue).U16(v.Alpha);
  }
  for (size_t i = 0; i < indexCount; ++i) body.U32(indices[i]);
  d->recorder->Record(emr::GRADIENTFILL, body);
}

void FillRectangle(Dc* d, Canvas& canvas, const TRIVERTEX& a, const TRIVERTEX& b, ULONG mode) {
  QPainter* p = canvas.painter();
  canvas.SetTransform(d->ToReal());
  // Only the axis chosen by mode is used: GRADIENT_FILL_RECT_H runs from a.x to b.x, and any other
  // rectangle mode runs from a.y to b.y, so colour changes in one direction only.
  QLinearGradient gradient = mode == GRADIENT_FILL_RECT_H ? QLinearGradient(a.x, 0, b.x, 0)
                                                          : QLinearGradient(0, a.y, 0, b.y);
  gradient.setColorAt(0, ColourOf(a));
  gradient.setColorAt(1, ColourOf(b));
  // normalized() lets either vertex be the top-left corner, while the gradient still starts at
  // vertex a's coordinate.
  p->fillRect(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized(), QBrush(gradient));
}

void FillTriangle(Dc* d, Canvas& canvas, const TRIVERTEX* v[3], qint64* shadedLeft) {
  QPainter* p = canvas.painter();
  const QTransform toReal = d->ToReal();
  QPointF at[3];
  for (int i = 0; i < 3; ++i) at[i] = toReal.map(QPointF(v[i]->x, v[i]->y));
  // This is twice the signed area in device pixels. Its sign follows the winding, and dividing by
  // it below keeps the weights positive inside a triangle of either winding.
  const double area = (at[1].x() - at[0].x()) * (at[2].y() - at[0].y()) -
                      (at[2].x() - at[0].x()) * (at[1].y() - at[0].y());
  // Degenerate or non-finite triangles draw nothing and use none of the allowance.
  if (area == 0 || !std::isfinite(area)) return;
  const QRect box =
      ToIntRect(QPolygonF({at[0], at[1], at[2]}).boundingRect(), 0).intersected(canvas.Area());
  if (box.isEmpty()) return;
  // The points are already mapped to device space, so painting uses the identity transform.
  canvas.SetTransform(QTransform());
  const qint64 pixels = qint64{box.width()} * box.height();
  // Example: with 16,777,216 pixels left, a 5000 x 4000 box (20,000,000 pixels) is filled flat,
  // and the allowance stays whole for later triangles.
  if (pixels > *shadedLeft) {
    const QColor c0 = ColourOf(*v[0]), c1 = ColourOf(*v[1]), c2 = ColourOf(*v[2]);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor((c0.red() + c1.red() + c2.red()) / 3,
                       (c0.green() + c1.green() + c2.green()) / 3,
                       (c0.blue() + c1.blue() + c2.blue()) / 3));
    p->drawPolygon(QPolygonF({at[0], at[1], at[2]}));
    return;
  }
  *shadedLeft -= pixels;
  QImage shade(box.size(), QImage::Format_ARGB32);
  shade.fill(Qt::transparent);
  for (int y = 0; y < box.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(shade.scanLine(y));
    const double py = box.top() + y + 0.5;
    for (int x = 0; x < box.width(); ++x) {
      const double px = box.left() + x + 0.5;
      // Barycentric weights of the pixel's centre.
      const double w0 =
          ((at[1].x() - px) * (at[2].y() - py) - (at[2].x() - px) * (at[1].y() - py)) / area;
      const double w1 =
          ((at[2].x() - px) * (at[0].y() - py) - (at[0].x() - px) * (at[2].y() - py)) / area;
      const double w2 = 1 - w0 - w1;
      // Pixels whose centre lies outside the triangle stay transparent in the image.
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      auto mix = [&](WORD TRIVERTEX::*channel) {
        return std::clamp(
            static_cast<int>(
                (w0 * (v[0]->*channel) + w1 * (v[1]->*channel) + w2 * (v[2]->*channel)) / 256),
            0, 255);
      };
      row[x] = qRgb(mix(&TRIVERTEX::Red), mix(&TRIVERTEX::Green), mix(&TRIVERTEX::Blue));
    }
  }
  p->drawImage(box.topLeft(), shade);
}

}  // namespace

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                  ULONG meshCount, ULONG mode) {
  Dc* d = GetDcObject(dc);
  // Rectangle modes use two indices per item and the triangle mode uses three.
  if (!d || !vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE) return FALSE;
  if (vertexCount > (1u << 20) || meshCount > (1u << 20)) return FALSE;
  const size_t perMesh = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  const auto* indices = static_cast<const ULONG*>(mesh);
  const size_t indexCount = perMesh * meshCount;
  // Every index is checked before anything is recorded or drawn, so one bad index fails the whole
  // call.
  for (size_t i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) return FALSE;
  QPolygonF corners;
  for (ULONG i = 0; i < vertexCount; ++i) corners << QPointF(vertices[i].x, vertices[i].y);
  // The box covers every vertex, used or not, mapped to device coordinates. With no vertices it is
  // empty.
  QRect box = vertexCount ? ToIntRect(d->ToDevice().map(corners).boundingRect(), 0) : QRect();
  if (d->recorder)
    RecordGradient(d, vertices, vertexCount, indices, indexCount, meshCount, mode, box);
  // Recording still happens while a path is open or with no items. In those cases nothing is
  // drawn, the bounds are left alone, and the call still succeeds.
  if (d->pathOpen || meshCount == 0) return TRUE;
  d->AddBounds(box);
  // A metafile context only records and accumulates bounds.
  if (d->type == DcType::Metafile) return TRUE;
  Canvas canvas(*d, d->RealBox(box));
  if (!canvas.painter()) return TRUE;
  qint64 shadedLeft = kMaxShadedPixels;
  for (ULONG m = 0; m < meshCount; ++m) {
    const ULONG* item = indices + perMesh * m;
    if (mode == GRADIENT_FILL_TRIANGLE) {
      const TRIVERTEX* v[3] = {&vertices[item[0]], &vertices[item[1]], &vertices[item[2]]};
      FillTriangle(d, canvas, v, &shadedLeft);
    } else {
      FillRectangle(d, canvas, vertices[item[0]], vertices[item[1]], mode);
    }
  }
  return TRUE;
}
