#include "platform/toolkit/imagelist.h"

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int grow) {
  if (cx <= 0 || cy <= 0) return FALSE;
  images_.clear();
  images_.reserve(static_cast<size_t>(std::max(initial, 0) + std::max(grow, 0)));
  cx_ = cx;
  cy_ = cy;
  created_ = true;
  return TRUE;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  ResourceImage bitmap;
  if (cx <= 0 || !AfxLoadBitmap(bitmapId, bitmap) || bitmap.width < cx) return FALSE;
  if (!Create(cx, bitmap.height, ILC_MASK | ILC_COLOR24, bitmap.width / cx, grow)) return FALSE;
  QImage strip = FromResourceImage(bitmap);
  for (int x = 0; x + cx <= strip.width(); x += cx) Add(strip.copy(x, 0, cx, strip.height()), mask);
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  bool was = created_;
  images_.clear();
  created_ = false;
  return was;
}

int CImageList::Add(const QImage& image, COLORREF mask) {
  if (!created_ || image.isNull()) return -1;
  QImage fitted = image.size() == QSize(cx_, cy_)
                      ? image
                      : image.scaled(cx_, cy_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images_.push_back(QPixmap::fromImage(mask == CLR_NONE ? fitted : MaskColour(fitted, mask)));
  return GetImageCount() - 1;
}

QImage CImageList::GetImage(int index) const {
  return index >= 0 && index < GetImageCount() ? images_[index].toImage() : QImage();
}

QIcon CImageList::ExtractIcon(int index) const {
  return index >= 0 && index < GetImageCount() ? QIcon(images_[index]) : QIcon();
}

QImage CImageList::FromResourceImage(const ResourceImage& image) {
  QImage out(image.width, image.height, QImage::Format_ARGB32);
  for (int y = 0; y < image.height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    for (int x = 0; x < image.width; ++x) line[x] = image.pixels[y * image.width + x];
  }
  return out;
}

QImage CImageList::MaskColour(const QImage& image, COLORREF colour) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  QRgb key = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  const int width = out.width();
  const int height = out.height();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF) && qAlpha(line[x]) != 0) line[x] = 0;
    }
  }
  return out;
}
