// The device context behind an HDC: its attributes, coordinate spaces and the canvas that turns
// shapes into pixels.
//
// Coordinate spaces: logical → (world, then page mapping) → device → (base) → real device.
// "device" is what the context's own calls and metafile records call device units; `base` is
// identity except while a metafile plays into the context, when it maps the metafile's device
// space onto the target's. `outerClip` (real device units) is the target's clip during a play.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/objects.h"

namespace gdi {

class Recorder;

// Coordinates far outside any device are pinned, so that integer arithmetic on them is safe.
int ClampCoordinate(double v);
// The pixels a rectangle touches, pinned, grown by `margin` on every side.
QRect ToIntRect(const QRectF& r, int margin);

struct State {
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Palette> palette;
  std::shared_ptr<Bitmap> bitmap;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int rop2 = R2_COPYPEN;
  int fillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int arcDirection = AD_COUNTERCLOCKWISE;
  float miterLimit = 10.0f;
  COLORREF dcBrush = RGB(255, 255, 255);
  COLORREF dcPen = RGB(0, 0, 0);
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  POINT viewportOrg{0, 0};
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  QTransform world;
  std::optional<QRegion> clip;  // device units
  POINT position{0, 0};
};

enum class DcType { Screen, Memory, Painter, Metafile };

struct Dc {
  DcType type = DcType::Memory;
  State s;
  std::vector<State> saved;
  // The device.
  int width = 1920;
  int height = 1080;
  int dpiX = 96;
  int dpiY = 96;
  int bitsPixel = 32;
  QPainter* painter = nullptr;  // DcType::Painter
  QTransform painterBase;
  std::unique_ptr<Recorder> recorder;  // DcType::Metafile
  // The path bracket (device units).
  bool pathOpen = false;
  bool pathReady = false;
  QPainterPath path;
  // Metafile play.
  QTransform base;
  std::optional<QRegion> outerClip;

  Dc();
  ~Dc();

  QTransform Page() const;
  QTransform ToDevice() const { return s.world * Page(); }
  QTransform ToReal() const { return ToDevice() * base; }

  // Shapes in logical units, drawn with the selected pen and brush (or added to the open path).
  void DrawPath(const QPainterPath& logical, bool fill, bool stroke);
  // The same for a shape already in device units (the path bracket's figures).
  void DrawDevicePath(const QPainterPath& device, bool fill, bool stroke);
  // Fills with `brush` (no pen), as FillRect and FillRgn do; `shape` in device units.
  void FillDevice(const QPainterPath& device, const Brush& brush);
  // The device-unit box a shape covers (inclusive pixels), pen included.
  QRect ShapeBounds(const QPainterPath& device, bool stroke) const;
  // The real-device box a canvas needs for a device-unit box, with a margin.
  QRect RealBox(const QRect& deviceBox) const {
    return ToIntRect(base.mapRect(QRectF(deviceBox)), 2);
  }
  // Reports drawn bounds to a recording context.
  void AddBounds(const QRect& deviceBox);
  // The effective clip in real device units (nullopt: none).
  std::optional<QRegion> RealClip() const;
  // The pixels a raster context draws into (the screen's surface made on demand).
  Bitmap* Surface();
  // Pen width in device (or real device) pixels, at least 1.
  double PenDeviceWidth(bool real) const;
  // The selected pen for a painter working in logical (or, with `deviceUnits`, device) units.
  QPen MakePen(bool deviceUnits = false) const;
  QBrush MakeBrush(const Brush& brush) const;
  void Paint(const QPainterPath& shape, const QPainterPath& device, const QTransform& toReal,
             bool fill, bool stroke, bool deviceUnits);
  void ResetPath() {
    pathOpen = pathReady = false;
    path = QPainterPath();
  }
};

Dc* GetDcObject(HDC dc);
HDC RegisterDc(std::unique_ptr<Dc> dc);
void DestroyDc(HDC dc);

// A painter on the pixels a context draws into, bounded by `realBox` (real device units; the
// bitmap back end converts only that part), with the context's clip set. Writes back on
// destruction. painter() is null when there is nothing to draw on.
class Canvas {
 public:
  Canvas(Dc& dc, const QRect& realBox);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  QPainter* painter() { return active_ ? painter_ : nullptr; }
  // The real device units it can draw on (empty when inactive): work per pixel stays inside.
  QRect Area() const;
  // Sets the painter's transform from real device units onwards.
  void SetTransform(const QTransform& toReal);
  // Applies the context's ROP2; false when nothing should be drawn.
  bool ApplyRop2(int rop2, QColor* color);

 private:
  bool active_ = false;
  QPainter own_;
  QPainter* painter_ = &own_;
  QTransform deviceToPainter_;
  Bitmap* bitmap_ = nullptr;
  QRect rect_;
  QImage image_;
  QImage before_;
};

QColor ResolveColor(const Dc& dc, COLORREF color);

// ExtTextOut on UTF-16 text (`dx`, when given, has one advance per character).
BOOL TextOutWide(Dc* dc, int x, int y, UINT options, const RECT* rect, const std::u16string& text,
                 const INT* dx);

// Draws `image` (a 32-bit picture) into the logical rectangle (x, y, w, h) of `dc` from its
// source rectangle, with the raster operation; records EMR_STRETCHDIBITS on a metafile context.
BOOL DrawImage(Dc* dc, int x, int y, int w, int h, const QImage& image, const QRect& source,
               DWORD rop);
// Draws `image` (premultiplied where it has its own alpha) over what is there, at `opacity`.
// A recording context gets its bounds only.
BOOL BlendImage(Dc* dc, int x, int y, int w, int h, const QImage& image, const QRect& source,
                double opacity);

}  // namespace gdi
