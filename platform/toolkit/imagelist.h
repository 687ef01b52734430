// Image lists: equal-sized images by index, as the list views and bars show them. A list may
// also make its images only when they are first needed (SetImageMaker), holding a bounded
// number of them: those nearest the place the user looks at.
#pragma once

#include <QDeadlineTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <set>
#include <vector>

#include "platform/toolkit/resource.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class CImageList {
 public:
  using ImageMaker = std::function<QImage(int index)>;

  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Cuts bitmap bitmapId into images cx wide; pixels of the mask colour become transparent.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL DeleteImageList();
  BOOL IsCreated() const { return created_; }

  // Adds one image (scaled to the list's size when it differs); pixels of the mask colour
  // become transparent unless it is CLR_NONE. Returns its index, or -1.
  int Add(const QImage& image, COLORREF mask = CLR_NONE);
  // Makes the created, empty list count images long; image i is make(i), fitted and masked as
  // Add does, made when first asked for. At most `keep` made images are held, those nearest
  // the focus; one dropped is made again when asked for. A null image made stays empty.
  BOOL SetImageMaker(int count, ImageMaker make, COLORREF mask, int keep);
  // The index the user looks at: what is held is what lies nearest it.
  void SetFocus(int index);
  // Makes the images not yet made nearest the focus until the deadline; FALSE once every
  // image worth holding is made.
  BOOL MakeImagesUntil(const QDeadlineTimer& deadline);
  int GetMadeImageCount() const { return static_cast<int>(made_.size()); }

  int GetImageCount() const { return static_cast<int>(images_.size()); }
  QImage GetImage(int index) const;
  QIcon ExtractIcon(int index) const;
  SIZE GetImageSize() const { return {cx_, cy_}; }

  static QImage FromResourceImage(const ResourceImage& image);
  // The image with every pixel of colour made transparent.
  static QImage MaskColour(const QImage& image, COLORREF colour);

 private:
  QPixmap Prepared(const QImage& image, COLORREF mask) const;
  const QPixmap& Pixmap(int index) const;
  void Make(int index) const;
  // Drops the made images farthest from the focus, never `kept`, until `keep_` remain.
  void DropFarthest(int kept) const;
  int Distance(int index) const { return index > focus_ ? index - focus_ : focus_ - index; }

  bool created_ = false;
  int cx_ = 0, cy_ = 0;
  // Held as pixmaps: an icon then shares its pixels instead of converting a copy per item.
  mutable std::vector<QPixmap> images_;
  ImageMaker make_;
  COLORREF makeMask_ = CLR_NONE;
  size_t keep_ = 0;
  int focus_ = 0;
  int nextDistance_ = 0;  // MakeImagesUntil has made every image nearer the focus than this
  enum class Slot : unsigned char { kPending, kHeld, kEmpty };
  mutable std::set<int> made_;       // the held images
  mutable std::vector<Slot> slots_;  // with a maker only
};
