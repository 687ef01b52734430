// The preview pane: a title band, the details of one symbol, its library's name and symbol
// count when there is room, and the symbol's picture fitted into a square at the right. It
// reads everything from the store at paint time; SetSymbol only records what to show.
#pragma once

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/toolkit/frame.h"

class CLibraryStore;

// The scale as the pane shows it ("%2.6f"; 0 or less shows as 1).
std::string FormatSymbolScale(double scale);

// Where a picture whose bounds are w x h is played: fitted into the square of side `side` at
// the client's right, proportions kept, centred in the shorter direction. False when there is
// nothing to fit (no square, or bounds without width and height).
bool FitPictureRect(const RECT& client, double w, double h, RECT* target);

class CPreviewPane : public CView {
 public:
  explicit CPreviewPane(QWidget* parent = nullptr);

  void SetSymbol(CLibraryStore* store, int library, int symbol);
  // Paints the pane through a device context whose client rectangle is `client`; without
  // `withPicture` the details only.
  void Draw(HDC dc, const RECT& client, bool withPicture = true);

  int GetLibrary() const { return library; }
  int GetSymbol() const { return symbol; }

 protected:
  void OnDraw(QPainter* painter) override;

 private:
  void DrawDetails(HDC dc, const RECT& client);
  void DrawPicture(HDC dc, const RECT& client);
  bool ShowsSymbol() const;

  // A symbol's first picture is read from a copy of its whole library: the pane paints its
  // details first and the picture right after, so that the window shows before that read.
  bool pictureDue_ = false;
  int library = -1;
  int symbol = -1;
  CLibraryStore* store = nullptr;
};
