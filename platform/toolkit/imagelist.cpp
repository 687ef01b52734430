/*
 * Keeps a list of same-size pixmaps, filled either at once by Add or lazily through an image
 * maker. Prepared scales each image to the list's size, clears the mask colour to transparent and
 * stores it as a pixmap. With a maker, every slot starts pending: Pixmap makes one on demand, and
 * MakeImagesUntil makes them outward from the focus index until a deadline. At most keep images
 * are held, those farthest from the focus dropped first.
 */
#include "platform/toolkit/imagelist.h"

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int grow) {
  if (cx <= 0 || cy <= 0) return FALSE;
  DeleteImageList();
  // Reserves initial plus grow slots, with negative counts taken as zero.
  images_.reserve(static_cast<size_t>(std::max(initial, 0) + std::max(grow, 0)));
  cx_ = cx;
  cy_ = cy;
  created_ = true;
  return TRUE;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  ResourceImage bitmap;
  // A bitmap narrower than one image is refused.
  if (cx <= 0 || !AfxLoadBitmap(bitmapId, bitmap) || bitmap.width < cx) return FALSE;
  if (!Create(cx, bitmap.height, ILC_MASK | ILC_COLOR24, bitmap.width / cx, grow)) return FALSE;
  QImage strip = FromResourceImage(bitmap);
  // A strip 100 pixels wide cut at 16 gives six images; the last four columns are dropped.
  for (int x = 0; x + cx <= strip.width(); x += cx) Add(strip.copy(x, 0, cx, strip.height()), mask);
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  bool was = created_;
  images_.clear();
  make_ = nullptr;
  made_.clear();
  slots_.clear();
  created_ = false;
  return was;
}

QPixmap CImageList::Prepared(const QImage& image, COLORREF mask) const {
  QImage fitted = image.size() == QSize(cx_, cy_)
                      ? image
                      : image.scaled(cx_, cy_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage masked = mask == CLR_NONE ? fitted : MaskColour(fitted, mask);
  // Indexed images become true colour here, as any other image does in the pixmap.
  if (masked.format() == QImage::Format_Indexed8)
    masked = masked.convertToFormat(QImage::Format_ARGB32);
  return QPixmap::fromImage(masked);
}

int CImageList::Add(const QImage& image, COLORREF mask) {
  // Refused with -1 when the list is not created, the image is null or a maker is set.
  if (!created_ || image.isNull() || make_) return -1;
  images_.push_back(Prepared(image, mask));
  return GetImageCount() - 1;
}

BOOL CImageList::SetImageMaker(int count, ImageMaker make, COLORREF mask, int keep) {
  // A maker needs a created, empty list, a positive keep and a callable maker.
  if (!created_ || !images_.empty() || count < 0 || keep <= 0 || !make) return FALSE;
  images_.assign(static_cast<size_t>(count), QPixmap());
  slots_.assign(static_cast<size_t>(count), Slot::kPending);
  make_ = std::move(make);
  makeMask_ = mask;
  keep_ = static_cast<size_t>(keep);
  focus_ = 0;
  nextDistance_ = 0;
  return TRUE;
}

void CImageList::SetFocus(int index) {
  if (!make_ || index == focus_) return;
  // With ten images, SetFocus(15) clamps to 9. The distance restarts at zero so idle making
  // rebuilds outward from the new focus.
  focus_ = std::clamp(index, 0, std::max(GetImageCount() - 1, 0));
  nextDistance_ = 0;
}

void CImageList::Make(int index) const {
  QImage image = make_(index);
  if (image.isNull()) {
    // A null result marks the slot empty, so it is never asked for again.
    slots_[index] = Slot::kEmpty;
    return;
  }
  images_[index] = Prepared(image, makeMask_);
  slots_[index] = Slot::kHeld;
  made_.insert(index);
  DropFarthest(index);
}

void CImageList::DropFarthest(int kept) const {
  while (made_.size() > keep_) {
    int low = *made_.begin(), high = *made_.rbegin();
    int farthest = Distance(high) >= Distance(low) ? high : low;
    // The image just made is never dropped; the other end of the held set goes instead.
    if (farthest == kept) farthest = farthest == high ? low : high;
    images_[farthest] = QPixmap();
    slots_[farthest] = Slot::kPending;
    made_.erase(farthest);
  }
}

BOOL CImageList::MakeImagesUntil(const QDeadlineTimer& deadline) {
  if (!make_) return FALSE;
  const int count = GetImageCount();
  while (nextDistance_ < count) {
    // Once the list is full, images no nearer than the farthest one held would only replace it.
    if (made_.size() >= keep_) {
      int farthest = std::max(Distance(*made_.begin()), Distance(*made_.rbegin()));
      if (nextDistance_ >= farthest) return FALSE;
    }
    // At distance zero both indices are the focus; the second finds its slot no longer pending and
    // is skipped.
    for (int index : {focus_ + nextDistance_, focus_ - nextDistance_}) {
      if (index >= 0 && index < count && slots_[index] == Slot::kPending) Make(index);
    }
    ++nextDistance_;
    // TRUE means the deadline hit with distances left, so the caller should call again.
    if (deadline.hasExpired()) return nextDistance_ < count;
  }
  return FALSE;
}

const QPixmap& CImageList::Pixmap(int index) const {
  // Pixmap does no range check; GetImage and ExtractIcon check before calling it.
  if (make_ && slots_[index] == Slot::kPending) Make(index);
  return images_[index];
}

QImage CImageList::GetImage(int index) const {
  return index >= 0 && index < GetImageCount() ? Pixmap(index).toImage() : QImage();
}

QIcon CImageList::ExtractIcon(int index) const {
  if (index < 0 || index >= GetImageCount()) return QIcon();
  const QPixmap& pixmap = Pixmap(index);
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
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
  QRgb key = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  if (image.format() == QImage::Format_Indexed8) {
    // The colour table says it for every pixel at once.
    QImage out = image;
    QList<QRgb> table = out.colorTable();
    for (QRgb& entry : table) {
      // The match ignores the alpha byte, and entries that are already transparent are left alone.
      if ((entry & 0x00FFFFFF) == (key & 0x00FFFFFF) && qAlpha(entry) != 0) entry = 0;
    }
    out.setColorTable(table);
    return out;
  }
  // Images of any other format become ARGB32 before the per-pixel pass.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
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
