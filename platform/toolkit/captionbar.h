// The caption bar: a strip at the top of the frame's client area with a text and a bitmap.
//
// It paints with the current look's caption colours; the bitmap's transparent colour lets the
// strip show through. Create puts it above the frame's client (the splitter).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/toolkit/window.h"

class CBCGPFrameWnd;

enum BarElementAlignment { ALIGN_INVALID = -1, ALIGN_LEFT = 0, ALIGN_RIGHT, ALIGN_CENTER };

class CBCGPCaptionBar : public QWidget {
 public:
  CBCGPCaptionBar();

  // height -1: the toolkit's default, tall enough for the text and the bitmap.
  BOOL Create(DWORD style, CBCGPFrameWnd* parent, UINT id, int height = -1,
              BOOL messageBarMode = FALSE);
  void SetFlatBorder(BOOL flat = TRUE);
  BOOL IsFlatBorder() const { return flat_; }
  void SetText(const char* text, BarElementAlignment align = ALIGN_LEFT);
  QString GetText() const { return text_; }
  BarElementAlignment GetTextAlignment() const { return textAlign_; }
  void SetBitmap(const QImage& bitmap, COLORREF transparent, BOOL stretch = FALSE,
                 BarElementAlignment align = ALIGN_LEFT);
  // Bitmap by resource id; FALSE when there is none.
  BOOL SetBitmap(UINT bitmapId, COLORREF transparent, BOOL stretch = FALSE,
                 BarElementAlignment align = ALIGN_LEFT);
  // The bitmap as painted: the transparent colour already taken out.
  QImage GetBitmap() const { return bitmap_; }
  UINT GetDlgCtrlID() const { return id_; }
  // The WS_VISIBLE style bit: not hidden, whether or not the frame shows yet.
  BOOL IsVisible() const { return !isHidden(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UINT id_ = 0;
  int height_ = -1;
  BOOL flat_ = FALSE;
  QString text_;
  BarElementAlignment textAlign_ = ALIGN_LEFT;
  QImage bitmap_;
  BOOL stretch_ = FALSE;
  BarElementAlignment bitmapAlign_ = ALIGN_LEFT;
};
