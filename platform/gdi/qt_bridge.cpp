/*
 * Wraps an active QPainter in a registered device context sized to its paint device, and exposes a
 * bitmap's pixels as a QImage.
 */
#include <QPaintDevice>
#include <QPainter>

#include "platform/gdi/dc.h"
#include "platform/gdi/qt_dc.h"

using namespace gdi;

HDC CreatePainterDC(QPainter* painter) {
  if (!painter || !painter->isActive()) return nullptr;
  auto dc = std::make_unique<Dc>();
  dc->type = DcType::Painter;
  dc->painter = painter;
  // The painter's transform at creation is stored as the context's base.
  dc->painterBase = painter->worldTransform();
  if (QPaintDevice* device = painter->device()) {
    dc->width = device->width();
    dc->height = device->height();
  }
  return RegisterDc(std::move(dc));
}

QImage BitmapToImage(HBITMAP handle) {
  auto bmp = LookupAs<Bitmap>(handle, Kind::Bitmap);
  return bmp ? bmp->ToImage() : QImage();
}
