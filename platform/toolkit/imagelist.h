// Image lists: equal-sized images by index, as the list views and bars show them.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <vector>

#include "platform/toolkit/resource.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;

class CImageList {
 public:
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Cuts bitmap bitmapId into images cx wide; pixels of the mask colour become transparent.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL DeleteImageList();
  BOOL IsCreated() const { return created_; }

  // Adds one image (scaled to the list's size when it differs); pixels of the mask colour
  // become transparent unless it is CLR_NONE. Returns its index, or -1.
  int Add(const QImage& image, COLORREF mask = CLR_NONE);
  int GetImageCount() const { return static_cast<int>(images_.size()); }
  QImage GetImage(int index) const;
  QIcon ExtractIcon(int index) const;
  SIZE GetImageSize() const { return {cx_, cy_}; }

  static QImage FromResourceImage(const ResourceImage& image);
  // The image with every pixel of colour made transparent.
  static QImage MaskColour(const QImage& image, COLORREF colour);

 private:
  bool created_ = false;
  int cx_ = 0, cy_ = 0;
  // Held as pixmaps: an icon then shares its pixels instead of converting a copy per item.
  std::vector<QPixmap> images_;
};
