/*
 * Paints the preview pane through a GDI device context made over the Qt painter. The first paint
 * after SetSymbol draws the title band and the details only, then queues another paint at once;
 * that paint and every later one until the next SetSymbol also play the picture. Every value is
 * read from the store while painting, with the indices checked through ShowsSymbol.
 */
#include "shell/preview_pane.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/qt_dc.h"
#include "platform/toolkit/visualmanager.h"
#include "store/library_store.h"
#include "store/symlib_format.h"

namespace {

constexpr int kBandHeight = 20;
constexpr int kRowHeight = 20;
constexpr int kTextIndent = 4;
// The value column starts at least this far after the label's start, and in any case this
// far after the widest label.
constexpr int kValueOffset = 80;
constexpr int kLabelGap = 6;
constexpr const char* kLabels[] = {"Symbol Name:",  "Part ID:",       "Hyperlink:", "Description:",
                                   "Symbol Scale:", "Active Libary:", "Symbols:"};
constexpr int kPictureMargin = 10;
constexpr COLORREF kLabelColour = RGB(0, 0, 0);
constexpr COLORREF kValueColour = RGB(0, 128, 0);
constexpr COLORREF kLinkColour = RGB(0, 0, 128);

// Measured at the font the rows are drawn in, so that no value runs into its label.
int ValueOffset(HDC dc) {
  int widest = 0;
  for (const char* label : kLabels) {
    SIZE size{};
    if (GetTextExtentPoint32A(dc, label, static_cast<int>(std::strlen(label)), &size))
      widest = std::max(widest, static_cast<int>(size.cx));
  }
  // With a widest label of 90 pixels the values start 96 pixels in; with a widest of 60 they start
  // at 80.
  return std::max(kValueOffset, widest + kLabelGap);
}

// One row: the label at x in black and the value valueOffset further right in its own colour; the
// text colour is left set afterwards.
struct RowPen {
  HDC dc;
  int x;
  int valueOffset;
  void Draw(int y, const char* label, const char* value, COLORREF colour) const {
    SetTextColor(dc, kLabelColour);
    TextOutA(dc, x, y, label, static_cast<int>(std::strlen(label)));
    SetTextColor(dc, colour);
    TextOutA(dc, x + valueOffset, y, value, static_cast<int>(std::strlen(value)));
  }
};

}  // namespace

std::string FormatSymbolScale(double scale) {
  char text[32];
  // A scale of 0 or less prints as 1.000000; 2.5 prints as 2.500000.
  std::snprintf(text, sizeof text, "%2.6f", scale <= 0 ? 1.0 : scale);
  return text;
}

bool FitPictureRect(const RECT& client, double w, double h, RECT* target) {
  int side = (client.bottom - client.top) - 40;
  if (side <= 0 || !(w > 0 || h > 0)) return false;
  // A zero extent gives an infinite factor; the other direction decides.
  double fx = w > 0 ? side / w : HUGE_VAL;
  double fy = h > 0 ? side / h : HUGE_VAL;
  // The smaller factor keeps both sides inside the square. In a 300 x 240 client the side is 200;
  // a 100 x 50 picture gets factors 2 and 4, so it fills 200 x 100 at x 90 and is pushed down 50
  // from y 30 to 80.
  double f = fx < fy ? fx : fy;
  int fittedW = static_cast<int>(w * f);
  int fittedH = static_cast<int>(h * f);
  int x = client.right - side - kPictureMargin;
  int y = client.top + 30;
  // Only the shorter direction has room left over, and half of it goes on each side.
  if (fittedW < side) x += (side - fittedW) / 2;
  if (fittedH < side) y += (side - fittedH) / 2;
  *target = RECT{x, y, x + fittedW, y + fittedH};
  return true;
}

CPreviewPane::CPreviewPane(QWidget* parent) : CView(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  setPalette(palette);
}

void CPreviewPane::SetSymbol(CLibraryStore* newStore, int newLibrary, int newSymbol) {
  store = newStore;
  library = newLibrary;
  symbol = newSymbol;
  // A new symbol starts again with a details-only paint, so its picture waits for the queued
  // second paint.
  pictureDue_ = false;
  update();
}

void CPreviewPane::OnDraw(QPainter* painter) {
  HDC dc = CreatePainterDC(painter);
  if (dc == nullptr) return;
  Draw(dc, RECT{0, 0, width(), height()}, pictureDue_);
  DeleteDC(dc);
  if (!pictureDue_) {
    pictureDue_ = true;
    // The zero-delay shot runs once this paint has gone back to the event loop, so the details are
    // on screen first.
    QTimer::singleShot(0, this, [this] { update(); });
  }
}

// Indices come from the frame untested; nothing outside the store is read.
bool CPreviewPane::ShowsSymbol() const {
  return store != nullptr && library >= 0 && library < store->GetLibraryCount() && symbol >= 0 &&
         symbol < store->GetSymbolCount(library);
}

void CPreviewPane::Draw(HDC dc, const RECT& client, bool withPicture) {
  CBCGPVisualManager* look = CBCGPVisualManager::GetInstance();
  RECT band{client.left, client.top, client.right, client.top + kBandHeight};
  HBRUSH face = CreateSolidBrush(look->GetBarFaceColor());
  FillRect(dc, &band, face);
  DeleteObject(face);

  // Mode, colour and font are saved here and restored at the end, so the caller's context is left
  // as it came.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColour = SetTextColor(dc, look->GetBarTextColor());
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));

  // The title stops a band's height plus the indent short of the right edge; a longer title ends
  // in an ellipsis.
  RECT title{band.left + kTextIndent, band.top, band.right - (kBandHeight + kTextIndent),
             band.bottom};
  DrawTextA(dc, "Symbol Details", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);

  if (store != nullptr && store->GetLibraryCount() > 0) {
    DrawDetails(dc, client);
    if (withPicture) DrawPicture(dc, client);
  }

  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void CPreviewPane::DrawDetails(HDC dc, const RECT& client) {
  int x = client.left + kTextIndent;
  int y = client.top + kBandHeight + 10;
  bool known = ShowsSymbol();
  // Each getter is called only when ShowsSymbol held; otherwise the row shows its label with an
  // empty value.
  auto text = [&](const char* (CLibraryStore::*get)(int, int) const) {
    return known ? (store->*get)(library, symbol) : "";
  };
  std::string scale = known ? FormatSymbolScale(store->GetSymbolScale(library, symbol)) : "";
  const RowPen row{dc, x, ValueOffset(dc)};
  row.Draw(y, kLabels[0], text(&CLibraryStore::GetSymbolName), kValueColour);
  row.Draw(y += kRowHeight, kLabels[1], text(&CLibraryStore::GetSymbolPartId), kValueColour);
  row.Draw(y += kRowHeight, kLabels[2], text(&CLibraryStore::GetSymbolHyperlink), kLinkColour);
  row.Draw(y += kRowHeight, kLabels[3], text(&CLibraryStore::GetSymbolDescription), kValueColour);
  row.Draw(y += kRowHeight, kLabels[4], scale.c_str(), kValueColour);
  y += kRowHeight;

  // The library rows need only a valid library, so they show even when the symbol index is out of
  // range.
  bool libraryKnown = library >= 0 && library < store->GetLibraryCount();
  // The rows start at y 30 and end at 130, so the two library rows at the bottom show only in a
  // client taller than 190.
  if (libraryKnown && y < client.bottom - 3 * kRowHeight) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", store->GetSymbolCount(library));
    row.Draw(client.bottom - 2 * kRowHeight, kLabels[5], store->GetLibraryDescription(library),
             kValueColour);
    row.Draw(client.bottom - kRowHeight, kLabels[6], count, kValueColour);
  }
}

void CPreviewPane::DrawPicture(HDC dc, const RECT& client) {
  if (!ShowsSymbol()) return;
  int storedSize = 0, rawSize = 0;
  // The store keeps the bytes it read on the symbol's record, so a successful file read happens
  // once per symbol; a null result draws nothing.
  const BYTE* stored = store->GetPicture(library, symbol, &storedSize, &rawSize);
  if (stored == nullptr) return;
  std::vector<BYTE> raw;
  if (!UnpackSymbolBlob(stored, storedSize, rawSize, &raw)) return;
  // The metafile is rebuilt from the unpacked bytes and deleted on every paint.
  HENHMETAFILE picture = SetEnhMetaFileBits(static_cast<UINT>(raw.size()), raw.data());
  if (picture == nullptr) return;

  ENHMETAHEADER header{};
  GetEnhMetaFileHeader(picture, sizeof header, &header);
  RECT target;
  if (FitPictureRect(client, header.rclBounds.right - header.rclBounds.left,
                     header.rclBounds.bottom - header.rclBounds.top, &target))
    PlayEnhMetaFile(dc, picture, &target);
  DeleteEnhMetaFile(picture);
}
