/*
 * Draws a strip that the frame stacks above its client area: a background, an optional raised
 * border, a bitmap and one line of bold text, with colours read from the visual manager at each
 * paint. Create records the id and height, switches the font to bold and hands the widget to the
 * frame. The setters only store state and ask for a repaint. SetText and SetBitmap also ask for a
 * new layout, because sizeHint depends on the font height and the bitmap height.
 */
#include "platform/toolkit/captionbar.h"

#include <QPainter>

#include "platform/toolkit/frame.h"
#include "platform/toolkit/imagelist.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/visualmanager.h"

namespace {

// Gap at the strip's left and right ends and between the bitmap and the text; with no fixed
// height, also the space above and below the content.
constexpr int kMargin = 4;

// Builds a QColor from the red, green and blue parts of a COLORREF.
QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

// The fixed vertical policy makes layouts use sizeHint's height as the strip's height, while the
// width stretches with the frame.
CBCGPCaptionBar::CBCGPCaptionBar() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

BOOL CBCGPCaptionBar::Create(DWORD style, CBCGPFrameWnd* parent, UINT id, int height, BOOL) {
  // A null parent fails before any state changes; the last argument is ignored.
  if (parent == nullptr) return FALSE;
  id_ = id;
  height_ = height;
  setObjectName(QString("Caption-%1").arg(id));
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  parent->AddTopStrip(this);
  // The widget is shown only when the style carries WS_VISIBLE, which is what IsVisible reports
  // back.
  setVisible(style & WS_VISIBLE);
  return TRUE;
}

void CBCGPCaptionBar::SetFlatBorder(BOOL flat) {
  flat_ = flat;
  update();
}

void CBCGPCaptionBar::SetText(const char* text, BarElementAlignment align) {
  text_ = QStringFromAnsi(text ? text : "");
  textAlign_ = align;
  updateGeometry();
  update();
}

void CBCGPCaptionBar::SetBitmap(const QImage& bitmap, COLORREF transparent, BOOL stretch,
                                BarElementAlignment align) {
  // A null image clears the bitmap; otherwise the transparent colour is masked out once here, so
  // painting draws the stored image as is.
  bitmap_ = bitmap.isNull() ? QImage() : CImageList::MaskColour(bitmap, transparent);
  stretch_ = stretch;
  bitmapAlign_ = align;
  updateGeometry();
  update();
}

BOOL CBCGPCaptionBar::SetBitmap(UINT bitmapId, COLORREF transparent, BOOL stretch,
                                BarElementAlignment align) {
  ResourceImage image;
  // A failed load returns FALSE and leaves the current bitmap in place.
  if (!AfxLoadBitmap(bitmapId, image)) return FALSE;
  SetBitmap(CImageList::FromResourceImage(image), transparent, stretch, align);
  return TRUE;
}

QSize CBCGPCaptionBar::sizeHint() const {
  int content = std::max(fontMetrics().height(), bitmap_.isNull() ? 0 : bitmap_.height());
  // With no fixed height, the strip is the taller of a text line and the bitmap, plus a margin
  // above and below; e.g. 16-pixel text and a 20-pixel bitmap give 20 + 8 = 28. The width of 200
  // is only a hint, since the horizontal policy expands.
  return {200, height_ > 0 ? height_ : content + 2 * kMargin};
}

void CBCGPCaptionBar::paintEvent(QPaintEvent*) {
  CBCGPVisualManager* look = CBCGPVisualManager::GetInstance();
  QPainter painter(this);
  QRect area = rect();
  painter.fillRect(area, Colour(look->GetCaptionBarColor()));
  if (!flat_) {
    painter.setPen(Colour(look->GetBarHighlightColor()));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(Colour(look->GetBarShadowColor()));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
  }
  QRect inner = area.adjusted(kMargin, 0, -kMargin, 0);
  if (!bitmap_.isNull()) {
    // Stretching sets the bitmap's height to the full strip height but keeps its own width.
    QSize size = stretch_ ? QSize(bitmap_.width(), inner.height()) : bitmap_.size();
    // QRect::right is inclusive, hence the +1 for right alignment; e.g. inner.right 195 and width
    // 20 give x 176, so the bitmap's last column is 195.
    int x = bitmapAlign_ == ALIGN_RIGHT    ? inner.right() - size.width() + 1
            : bitmapAlign_ == ALIGN_CENTER ? inner.center().x() - size.width() / 2
                                           : inner.left();
    QRect place(QPoint(x, inner.top() + (inner.height() - size.height()) / 2), size);
    painter.drawImage(place, bitmap_);
    // The text keeps clear of the bitmap on its side.
    if (bitmapAlign_ == textAlign_ && bitmapAlign_ == ALIGN_RIGHT) {
      // The text area is narrowed only when text and bitmap share the left or right side.
      inner.setRight(place.left() - kMargin);
    } else if (bitmapAlign_ == textAlign_ && bitmapAlign_ == ALIGN_LEFT) {
      inner.setLeft(place.right() + kMargin);
    }
  }
  painter.setPen(Colour(look->GetCaptionBarTextColor()));
  int align = textAlign_ == ALIGN_RIGHT    ? Qt::AlignRight
              : textAlign_ == ALIGN_CENTER ? Qt::AlignHCenter
                                           : Qt::AlignLeft;
  // Text too wide for what is left of the strip is cut with an ellipsis on the right, kept to one
  // line and centred vertically.
  painter.drawText(inner, align | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text_, Qt::ElideRight, inner.width()));
}
