/*
 * Keeps the table from handles to device contexts and turns a context's state into Qt drawing:
 * logical coordinates into device and real pixels, and pens, brushes and palette colours into Qt
 * objects. Paint and FillDevice compute a device bounding box and give it to the recorder. They
 * stop there for metafile contexts; otherwise they draw through a Canvas over that box. A Canvas
 * either borrows the context's external QPainter, saving and restoring its state, or reads the box
 * from the bitmap surface into an image and writes it back when destroyed, so each drawing step
 * takes effect only as its Canvas goes out of scope. While a path is open, DrawPath adds to the
 * path instead of painting.
 */
#include "platform/gdi/dc.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/gdi/recorder.h"

namespace gdi {
namespace {

// The map is heap-allocated and never freed, so lookups stay valid during static destruction. It
// owns every registered context.
std::unordered_map<const void*, std::unique_ptr<Dc>>& Dcs() {
  static auto* dcs = new std::unordered_map<const void*, std::unique_ptr<Dc>>;
  return *dcs;
}

// Where the screen context draws when there is no window behind it.
std::shared_ptr<Bitmap> ScreenSurface(int width, int height) {
  // The surface is made once: the first caller's width and height size it for every later screen
  // context.
  static std::shared_ptr<Bitmap> screen = [&] {
    auto bmp = std::make_shared<Bitmap>();
    bmp->width = width;
    bmp->height = height;
    bmp->bpp = 32;
    bmp->topDown = true;
    bmp->stride = width * 4;
    bmp->masks[0] = 0xFF0000, bmp->masks[1] = 0xFF00, bmp->masks[2] = 0xFF;
    bmp->storage.reset(new BYTE[size_t(bmp->stride) * height]());
    bmp->bits = bmp->storage.get();
    return bmp;
  }();
  return screen;
}

}  // namespace

int ClampCoordinate(double v) {
  constexpr double kLimit = 1 << 28;
  // v == v is false only for NaN, which becomes 0. The clamp to ±2^28 keeps infinities and huge
  // values inside int range.
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

QRect ToIntRect(const QRectF& r, int margin) {
  // QRect's corner form is inclusive, so flooring left and ceiling right covers every touched
  // pixel. Example: (1.2, 1.7)–(3.1, 3.0) with no margin spans pixels 1–4 by 1–3.
  return QRect(QPoint(ClampCoordinate(std::floor(r.left())) - margin,
                      ClampCoordinate(std::floor(r.top())) - margin),
               QPoint(ClampCoordinate(std::ceil(r.right())) + margin,
                      ClampCoordinate(std::ceil(r.bottom())) + margin));
}

Dc::Dc() {
  s.pen = std::static_pointer_cast<Pen>(StockObject(BLACK_PEN));
  s.brush = std::static_pointer_cast<Brush>(StockObject(WHITE_BRUSH));
  s.font = std::static_pointer_cast<Font>(StockObject(SYSTEM_FONT));
  s.palette = std::static_pointer_cast<Palette>(StockObject(DEFAULT_PALETTE));
}

Dc::~Dc() = default;

Dc* GetDcObject(HDC dc) {
  if (!dc) return nullptr;
  auto it = Dcs().find(dc);
  return it == Dcs().end() ? nullptr : it->second.get();
}

HDC RegisterDc(std::unique_ptr<Dc> dc) {
  // The handle is the object's address; erasing it in DestroyDc deletes the context.
  auto* handle = reinterpret_cast<HDC>(dc.get());
  Dcs()[handle] = std::move(dc);
  return handle;
}

void DestroyDc(HDC dc) { Dcs().erase(dc); }

QTransform Dc::Page() const {
  double sx = 1, sy = 1;
  // MM_TEXT or a zero window extent leaves scale 1. Example: window extent 1000, viewport extent
  // 500, window origin 100 and viewport origin 0 give sx = 0.5 and an offset of -50, so logical
  // 100 maps to 0.
  if (s.mapMode != MM_TEXT && s.windowExt.cx != 0 && s.windowExt.cy != 0) {
    sx = double(s.viewportExt.cx) / s.windowExt.cx;
    sy = double(s.viewportExt.cy) / s.windowExt.cy;
  }
  return QTransform(sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx,
                    s.viewportOrg.y - s.windowOrg.y * sy);
}

Bitmap* Dc::Surface() {
  // Screen contexts share one lazily made surface, and memory contexts use their selected bitmap.
  // Other contexts have no surface.
  if (type == DcType::Screen) {
    if (!s.bitmap) s.bitmap = ScreenSurface(width, height);
    return s.bitmap.get();
  }
  if (type == DcType::Memory) return s.bitmap.get();
  return nullptr;
}

double Dc::PenDeviceWidth(bool real) const {
  // Widths of 1 or less count as one pixel. Larger widths are the mapped length of a horizontal
  // pen vector.
  if (!s.pen || s.pen->width <= 1) return 1;
  QTransform t = real ? ToReal() : ToDevice();
  QPointF v = t.map(QPointF(s.pen->width, 0)) - t.map(QPointF(0, 0));
  return std::max(1.0, std::hypot(v.x(), v.y()));
}

QColor ResolveColor(const Dc& dc, COLORREF color) {
  // A high byte of 1 selects a palette index in the low 16 bits, giving black when out of range.
  // Any other colour keeps only its low three bytes.
  if ((color >> 24) == 1 && dc.s.palette) {
    size_t index = color & 0xFFFF;
    if (index < dc.s.palette->entries.size()) {
      const auto& e = dc.s.palette->entries[index];
      return QColor(e.peRed, e.peGreen, e.peBlue);
    }
    return QColor(0, 0, 0);
  }
  return ToQColor(color & 0xFFFFFF);
}

QPen Dc::MakePen(bool deviceUnits) const {
  const Pen& p = *s.pen;
  QColor color = ResolveColor(*this, p.stockIndex == DC_PEN ? s.dcPen : p.color);
  double deviceWidth = PenDeviceWidth(false);
  // Pens at most 1.5 real pixels wide become Qt's zero-width cosmetic pens, one pixel wide
  // whatever the transform.
  bool cosmetic = PenDeviceWidth(true) <= 1.5;
  QPen pen(color, cosmetic ? 0.0 : deviceUnits ? deviceWidth : double(p.width));
  UINT base = p.baseStyle();
  // Styled lines exist only for one-pixel pens, except pens made by ExtCreatePen.
  if (cosmetic || p.extended) {
    switch (base) {
      case PS_DASH:
        pen.setDashPattern({18, 6});
        break;
      case PS_DOT:
      case PS_ALTERNATE:
        pen.setDashPattern({3, 3});
        break;
      case PS_DASHDOT:
        pen.setDashPattern({9, 6, 3, 6});
        break;
      case PS_DASHDOTDOT:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
      case PS_USERSTYLE: {
        QList<qreal> dashes;
        for (DWORD d : p.userStyle) dashes.append(std::max<DWORD>(d, 1));
        // Zero dashes become 1, and an odd list repeats its last entry: {4, 2, 6} becomes {4, 2,
        // 6, 6}.
        if (dashes.size() % 2) dashes.append(dashes.back());
        if (!dashes.isEmpty()) pen.setDashPattern(dashes);
        break;
      }
      default:
        break;
    }
  }
  Qt::PenCapStyle cap = Qt::RoundCap;
  Qt::PenJoinStyle join = Qt::RoundJoin;
  if (p.extended && (p.style & PS_TYPE_MASK) == PS_GEOMETRIC) {
    UINT c = p.style & PS_ENDCAP_MASK, j = p.style & PS_JOIN_MASK;
    cap = c == PS_ENDCAP_SQUARE ? Qt::SquareCap : c == PS_ENDCAP_FLAT ? Qt::FlatCap : Qt::RoundCap;
    join = j == PS_JOIN_BEVEL ? Qt::BevelJoin : j == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin;
  }
  if (!cosmetic && base != PS_SOLID && base != PS_INSIDEFRAME && !p.extended) cap = Qt::RoundCap;
  pen.setCapStyle(cap);
  pen.setJoinStyle(join);
  pen.setMiterLimit(s.miterLimit);
  return pen;
}

QBrush Dc::MakeBrush(const Brush& b) const {
  QColor color = ResolveColor(*this, b.stockIndex == DC_BRUSH ? s.dcBrush : b.color);
  switch (b.style) {
    case BS_NULL:
      return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
      static const Qt::BrushStyle hatches[6] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
      // Out-of-range hatch indices fall back to horizontal.
      return QBrush(color, hatches[b.hatch >= 0 && b.hatch < 6 ? b.hatch : 0]);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
      if (!b.pattern.isNull()) return QBrush(b.pattern);
      return QBrush(color);
    default:
      return QBrush(color);
  }
}

// A stroke box grows by half the pen's device width beyond one pixel and floors every edge. A fill
// box ends at ceil − 1, inclusive, and keeps at least one pixel. Example: a fill of (0, 0)–(10, 5)
// gives pixels 0–9 by 0–4.
QRect Dc::ShapeBounds(const QPainterPath& device, bool stroke) const {
  QRectF r = device.boundingRect();
  QRect box;
  if (stroke) {
    double grow = 0;
    if (s.pen && s.pen->width > 1) {
      QPointF v = ToDevice().map(QPointF(s.pen->width, 0)) - ToDevice().map(QPointF(0, 0));
      grow = std::max(0.0, (std::hypot(v.x(), v.y()) - 1) / 2);
    }
    QRectF g = r.adjusted(-grow, -grow, grow, grow);
    box = QRect(
        QPoint(ClampCoordinate(std::floor(g.left())), ClampCoordinate(std::floor(g.top()))),
        QPoint(ClampCoordinate(std::floor(g.right())), ClampCoordinate(std::floor(g.bottom()))));
  } else {
    box = QRect(QPoint(ClampCoordinate(std::floor(r.left())), ClampCoordinate(std::floor(r.top()))),
                QPoint(ClampCoordinate(std::ceil(r.right())) - 1,
                       ClampCoordinate(std::ceil(r.bottom())) - 1));
    if (box.right() < box.left()) box.setRight(box.left());
    if (box.bottom() < box.top()) box.setBottom(box.top());
  }
  return box;
}

void Dc::AddBounds(const QRect& deviceBox) {
  if (recorder) recorder->AddBounds(deviceBox);
}

std::optional<QRegion> Dc::RealClip() const {
  std::optional<QRegion> clip;
  // The clip region is kept in device units and mapped by base into real pixels. nullopt means
  // unclipped.
  if (s.clip) clip = base.isIdentity() ? *s.clip : base.map(*s.clip);
  if (outerClip) clip = clip ? clip->intersected(*outerClip) : *outerClip;
  return clip;
}

void Dc::DrawPath(const QPainterPath& logical, bool fill, bool stroke) {
  QPainterPath device = ToDevice().map(logical);
  // Path shapes are kept in device units, while painting uses logical ones.
  if (pathOpen) {
    path.addPath(device);
    return;
  }
  Paint(logical, device, ToReal(), fill, stroke, false);
}

void Dc::DrawDevicePath(const QPainterPath& device, bool fill, bool stroke) {
  // The shape is already in device units, so base alone reaches real pixels, and pen widths are
  // taken in device units.
  Paint(device, device, base, fill, stroke, true);
}

void Dc::Paint(const QPainterPath& shapeIn, const QPainterPath& device, const QTransform& toReal,
               bool fill, bool stroke, bool deviceUnits) {
  bool doFill = fill && s.brush && s.brush->style != BS_NULL;
  bool doStroke = stroke && s.pen && s.pen->baseStyle() != PS_NULL;
  if (!doFill && !doStroke) return;
  QRect box = ShapeBounds(device, doStroke);
  if (doFill) box = box.united(ShapeBounds(device, false));
  AddBounds(box);
  if (type == DcType::Metafile) return;
  Canvas canvas(*this, RealBox(box));
  QPainter* p = canvas.painter();
  if (!p) return;
  canvas.SetTransform(toReal);
  QPainterPath shape = shapeIn;
  shape.setFillRule(s.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  if (doFill) {
    QColor unused;
    // Under a hatched brush, an opaque background is painted first in the background colour.
    if (s.brush->style == BS_HATCHED && s.bkMode == OPAQUE)
      p->fillPath(shape, ResolveColor(*this, s.bk));
    // The fill colour from ApplyRop2 is not used; only its composition mode applies, and R2_NOP
    // skips the fill.
    if (canvas.ApplyRop2(s.rop2, &unused)) p->fillPath(shape, MakeBrush(*s.brush));
  }
  if (doStroke) {
    QPen pen = MakePen(deviceUnits);
    QColor color = pen.color();
    if (canvas.ApplyRop2(s.rop2, &color)) {
      pen.setColor(color);
      p->strokePath(shape, pen);
    }
  }
}

void Dc::FillDevice(const QPainterPath& device, const Brush& brush) {
  if (brush.style == BS_NULL) return;
  if (pathOpen) return;
  QRect box = ShapeBounds(device, false);
  AddBounds(box);
  if (type == DcType::Metafile) return;
  Canvas canvas(*this, RealBox(box));
  QPainter* p = canvas.painter();
  if (!p) return;
  canvas.SetTransform(base);
  p->fillPath(device, MakeBrush(brush));
}

// ---- Canvas ----

Canvas::Canvas(Dc& dc, const QRect& realBox) {
  if (dc.type == DcType::Painter) {
    if (!dc.painter || !dc.painter->isActive()) return;
    painter_ = dc.painter;
    painter_->save();
    deviceToPainter_ = dc.painterBase;
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
  } else {
    bitmap_ = dc.Surface();
    if (!bitmap_) return;
    // The box is cut to the surface, and an empty cut leaves the canvas inactive.
    rect_ = realBox.intersected(QRect(0, 0, bitmap_->width, bitmap_->height));
    if (rect_.isEmpty()) return;
    image_ = bitmap_->Read(rect_);
    if (image_.isNull()) return;
    // before_ keeps the unpainted pixels, which the destructor passes to Write for surfaces of 8
    // bits or less.
    before_ = image_;
    if (!own_.begin(&image_)) return;
    // Device pixels shift by the box's corner into image coordinates.
    deviceToPainter_ = QTransform::fromTranslate(-rect_.left(), -rect_.top());
    own_.setRenderHint(QPainter::Antialiasing, false);
    own_.setRenderHint(QPainter::TextAntialiasing, false);
  }
  active_ = true;
  painter_->setTransform(deviceToPainter_);
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (auto clip = dc.RealClip()) painter_->setClipRegion(*clip, Qt::IntersectClip);
}

Canvas::~Canvas() {
  if (!active_) return;
  if (painter_ != &own_) {
    painter_->restore();
    return;
  }
  own_.end();
  bitmap_->Write(rect_, image_, bitmap_->bpp <= 8 ? &before_ : nullptr);
}

QRect Canvas::Area() const {
  if (!active_) return {};
  if (painter_ == &own_) return rect_;
  const QPaintDevice* device = painter_->device();
  if (device == nullptr) return {};
  // For a borrowed painter, the area is the paint device's rectangle mapped back into device
  // pixels and grown by one pixel.
  const QRectF area =
      deviceToPainter_.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
  return ToIntRect(area, 1);
}

void Canvas::SetTransform(const QTransform& toReal) {
  // Transforms passed here map into device pixels first; deviceToPainter_ then maps those to the
  // painter.
  if (active_) painter_->setTransform(toReal * deviceToPainter_);
}

// Returns false only for R2_NOP, which means skip drawing. R2_BLACK and R2_WHITE replace the
// colour under normal composition, and R2_COPYPEN and unknown codes also keep source-over.
bool Canvas::ApplyRop2(int rop2, QColor* color) {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  switch (rop2) {
    case R2_NOP:
      return false;
    case R2_BLACK:
      *color = Qt::black;
      break;
    case R2_WHITE:
      *color = Qt::white;
      break;
    case R2_NOT:
      mode = QPainter::RasterOp_NotDestination;
      break;
    case R2_XORPEN:
      mode = QPainter::RasterOp_SourceXorDestination;
      break;
    case R2_NOTXORPEN:
      mode = QPainter::RasterOp_NotSourceXorDestination;
      break;
    case R2_MASKPEN:
      mode = QPainter::RasterOp_SourceAndDestination;
      break;
    case R2_MERGEPEN:
      mode = QPainter::RasterOp_SourceOrDestination;
      break;
    case R2_NOTCOPYPEN:
      mode = QPainter::RasterOp_NotSource;
      break;
    case R2_NOTMASKPEN:
      mode = QPainter::RasterOp_NotSourceOrNotDestination;
      break;
    case R2_NOTMERGEPEN:
      mode = QPainter::RasterOp_NotSourceAndNotDestination;
      break;
    case R2_MASKPENNOT:
      mode = QPainter::RasterOp_SourceAndNotDestination;
      break;
    case R2_MASKNOTPEN:
      mode = QPainter::RasterOp_NotSourceAndDestination;
      break;
    case R2_MERGENOTPEN:
      mode = QPainter::RasterOp_NotSourceOrDestination;
      break;
    case R2_MERGEPENNOT:
      mode = QPainter::RasterOp_SourceOrNotDestination;
      break;
    default:
      break;
  }
  painter_->setCompositionMode(mode);
  return true;
}

}  // namespace gdi
