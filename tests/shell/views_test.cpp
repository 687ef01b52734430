/*
 * Drives the shell's symbol list view and preview pane against a library written to disk by
 * WriteShellLibrary. The Views fixture writes six symbols, Sym0 to Sym5, into a library described
 * as Doors and loads it into a CLibraryStore. It makes HostWindow the application's main window,
 * so selections, property requests and popup menus the views raise land in the recording vectors
 * of HostWindow and TestApp. Thumbnail tests compare what the view's image list shows with the
 * screen-bitmap decoding. Preview tests paint the pane through a QPainter-backed DC and look for
 * coloured ink at fixed places.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstring>

#include "platform/gdi/qt_dc.h"
#include "platform/toolkit/visualmanager.h"
#include "platform/toolkit/winapp.h"
#include "shell/child_view.h"
#include "shell/preview_pane.h"
#include "shell/thumbnail_image.h"
#include "shell/view_host.h"
#include "store/library_store.h"
#include "store/symlib_format.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/store/library_builder.h"

namespace {

// The main window and application as the views reach them.
class HostWindow : public QWidget, public CSymbolViewHost {
 public:
  // Each call appends the symbol index, so tests see both which symbols were reported and how
  // often.
  void SelectSymbol(int symbol) override { selected.push_back(symbol); }
  void ShowSymbolProperties(int symbol) override { properties.push_back(symbol); }
  std::vector<int> selected, properties;
};

class TestApp : public CWinApp, public CPopupMenuService {
 public:
  // Records the menu id and position and returns TRUE without showing any menu.
  BOOL ShowPopupMenu(UINT menuId, int x, int y, QWidget*) override {
    popups.push_back({static_cast<int>(menuId), x, y});
    return TRUE;
  }
  std::vector<std::vector<int>> popups;
};

class Views : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<ShellSymbol> symbols;
    for (int i = 0; i < 6; ++i) {
      ShellSymbol symbol;
      symbol.name = "Sym" + std::to_string(i);
      symbols.push_back(symbol);
    }
    // Symbol 2 is the one the preview tests show; its scale of 2.5 sets it apart from the default.
    symbols[2].scale = 2.5;
    ASSERT_TRUE(WriteShellLibrary(folder.File("a.kvsl"), "Doors", symbols));
    ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
    ASSERT_TRUE(store.LoadSymbols(0));
    // The views reach the host through m_pMainWnd; TearDown clears it because host, declared after
    // app, is destroyed before it.
    app.m_pMainWnd = &host;
  }
  void TearDown() override { app.m_pMainWnd = nullptr; }

  TestFolder folder;
  CLibraryStore store;
  TestApp app;
  HostWindow host;
};

TEST_F(Views, FillSkipsDeletedSymbolsButKeepsTheirImageSlots) {
  store.SetSymbolDeleted(0, 1, TRUE);
  store.SetSymbolDeleted(0, 3, TRUE);
  CChildView view;
  view.FillSymbols(&store, 0);
  // The image list keeps one slot per symbol, deleted or not, so image indices are symbol indices,
  // while the list holds only the four live ones.
  EXPECT_EQ(view.GetImageList().GetImageCount(), 6);
  CSymbolListCtrl* list = view.GetListCtrl();
  ASSERT_EQ(list->count(), 4);
  const int expected[] = {0, 2, 4, 5};
  for (int item = 0; item < 4; ++item) EXPECT_EQ(view.GetItemSymbolIndex(item), expected[item]);
  EXPECT_EQ(list->item(2)->text().toStdString(), "Sym4");
  EXPECT_TRUE(list->item(0)->isSelected());
  // Items past the end, or negative ones, map to -1.
  EXPECT_EQ(view.GetItemSymbolIndex(4), -1);
  EXPECT_EQ(view.GetItemSymbolIndex(-1), -1);

  // The thumbnail shows its red square in the middle and white at the edge.
  QImage thumbnail = view.GetImageList().GetImage(4);
  // Pixel (24, 24) lies inside the default square [8, 40), and (2, 2) lies outside it.
  EXPECT_EQ(thumbnail.pixelColor(24, 24), QColor(255, 0, 0));
  EXPECT_EQ(thumbnail.pixelColor(2, 2), QColor(255, 255, 255));
}

TEST_F(Views, ThumbnailWhoseColourTableOutrunsItsBytesShowsWhite) {
  std::vector<ShellSymbol> symbols;
  for (std::vector<BYTE>& dib : ForgedColourCountThumbnails())
    symbols.push_back({.name = "Forged" + std::to_string(symbols.size()), .rawThumbnail = dib});
  ASSERT_TRUE(WriteShellLibrary(folder.File("forged.kvsl"), "Forged", symbols));
  CLibraryStore forged;
  ASSERT_TRUE(forged.ScanFolder(folder.path().c_str()));
  // The folder also holds a.kvsl from SetUp, so the scan finds two libraries in an order the test
  // does not assume; it picks the one described as Forged.
  const int library = std::string(forged.GetLibraryDescription(0)) == "Forged" ? 0 : 1;
  ASSERT_TRUE(forged.LoadSymbols(library));
  ASSERT_EQ(forged.GetSymbolCount(library), 4);
  CChildView view;
  view.FillSymbols(&forged, library);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(forged.GetSymbolName(library, i));
    int storedSize = 0, rawSize = 0;
    const BYTE* stored = forged.GetThumbnail(library, i, &storedSize, &rawSize);
    EXPECT_EQ(storedSize, rawSize);  // kept raw
    // None of the forged headers decodes, and the view falls back to a plain white image.
    EXPECT_TRUE(ThumbnailToImage(stored, storedSize, rawSize).isNull());
    QImage image = view.GetImageList().GetImage(i).convertToFormat(QImage::Format_RGB32);
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
  }
}

// A store of one library of those symbols, written into folder and loaded.
bool LoadOneLibrary(TestFolder& folder, const std::vector<ShellSymbol>& symbols,
                    CLibraryStore* store) {
  return WriteShellLibrary(folder.File("one.kvsl"), "One", symbols) &&
         store->ScanFolder(folder.path().c_str()) && store->LoadSymbols(0);
}

// What the view showed when it made every thumbnail up front through a screen bitmap.
QImage ThumbnailAsScreenBitmap(const CLibraryStore& store, int symbol) {
  int storedSize = 0, rawSize = 0;
  const BYTE* stored = store.GetThumbnail(0, symbol, &storedSize, &rawSize);
  std::vector<BYTE> raw;
  QImage image;
  // A missing thumbnail, one that fails to unpack, and one the screen bitmap can't decode all end
  // as a 48 x 48 white square.
  if (stored != nullptr && UnpackSymbolBlob(stored, storedSize, rawSize, &raw))
    image = ScreenBitmapToImage(raw.data(), raw.size());
  if (image.isNull()) {
    image = QImage(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  // Pixels of the mask grey become see-through; the round trip through QPixmap is part of the
  // compared result.
  return QPixmap::fromImage(CImageList::MaskColour(image, RGB(192, 192, 192))).toImage();
}

TEST_F(Views, ThumbnailsDecodedOnDemandAreThoseTheScreenBitmapsShowed) {
  std::vector<ShellSymbol> symbols(7);
  // Index 1 is red, 2 blue, 192 the mask grey, 255 the same white as the background, and 37 a ramp
  // grey; symbol 5 gets no thumbnail and symbol 6 a damaged one.
  const BYTE colours[] = {1, 2, 192, 255, 37, 1, 1};
  for (int i = 0; i < 7; ++i) {
    symbols[i].name = "T" + std::to_string(i);
    symbols[i].colour = colours[i];
    // The square's corner moves from (2, 2) for T0 to (8, 8) for T6, so no two symbols share rows.
    symbols[i].squareFrom = 2 + i;
  }
  symbols[5].withThumbnail = false;
  symbols[6].damagedThumbnail = true;
  TestFolder other;
  CLibraryStore thumbnails;
  ASSERT_TRUE(LoadOneLibrary(other, symbols, &thumbnails));
  CChildView view;
  view.FillSymbols(&thumbnails, 0);
  ASSERT_EQ(view.GetImageList().GetImageCount(), 7);
  for (int i = 0; i < 7; ++i) {
    QImage shown = view.GetImageList().GetImage(i).convertToFormat(QImage::Format_ARGB32);
    QImage before = ThumbnailAsScreenBitmap(thumbnails, i).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), before.size()) << i;
    // 48 x 4 bytes is one ARGB32 row of a 48-pixel-wide thumbnail.
    for (int y = 0; y < shown.height(); ++y)
      ASSERT_EQ(std::memcmp(shown.constScanLine(y), before.constScanLine(y), 48 * 4), 0)
          << "symbol " << i << ", row " << y;
  }
  // The grey of the mask colour is see-through.
  EXPECT_EQ(qAlpha(view.GetImageList().GetImage(2).pixel(20, 20)), 0);
}

TEST_F(Views, AFillDecodesNoThumbnailTheRestFollowWhenIdleOrShown) {
  std::vector<ShellSymbol> symbols(300);
  for (int i = 0; i < 300; ++i) symbols[i].name = "M" + std::to_string(1000 + i);
  TestFolder other;
  CLibraryStore many;
  ASSERT_TRUE(LoadOneLibrary(other, symbols, &many));
  CChildView view;
  view.resize(300, 200);
  view.FillSymbols(&many, 0);
  EXPECT_EQ(view.GetListCtrl()->count(), 300);
  // Filling decodes nothing yet; GetMadeImageCount counts only the thumbnails made so far.
  EXPECT_EQ(view.GetImageList().GetMadeImageCount(), 0);
  // Shown, the visible items carry their thumbnails; idle time makes the others.
  EXPECT_EQ(view.GetListCtrl()->item(0)->icon().pixmap(48, 48).toImage().pixelColor(24, 24),
            QColor(255, 0, 0));
  // QTRY_COMPARE keeps processing events until idle decoding has made all 300, or until its
  // timeout ends.
  QTRY_COMPARE(view.GetImageList().GetMadeImageCount(), 300);
  // The list paints the thumbnail the item hands it (item 1: not tinted as selected).
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  CSymbolListCtrl* list = view.GetListCtrl();
  QRect item = list->visualItemRect(list->item(1));
  QImage painted = list->viewport()->grab().toImage();
  EXPECT_EQ(painted.pixelColor(item.center().x(), item.top() + 24), QColor(255, 0, 0));
}

TEST_F(Views, ThumbnailsStayShownAfterTheStoreTheViewWasFilledFromIsGone) {
  auto other = std::make_unique<CLibraryStore>();
  ASSERT_TRUE(other->ScanFolder(folder.path().c_str()));
  ASSERT_TRUE(other->LoadSymbols(0));
  CChildView view;
  view.FillSymbols(other.get(), 0);
  // The store is destroyed before image 3 is asked for, so the on-demand decode must not read from
  // it.
  other.reset();
  EXPECT_EQ(view.GetImageList().GetImage(3).pixelColor(24, 24), QColor(255, 0, 0));
}

TEST_F(Views, DeletedFirstSymbolLeavesNothingSelected) {
  store.SetSymbolDeleted(0, 0, TRUE);
  CChildView view;
  view.FillSymbols(&store, 0);
  // With symbol 0 deleted, the first item is symbol 1, and it is not selected; a position of 0
  // means no selected item.
  EXPECT_EQ(view.GetSelectedSymbolCount(), 0);
  EXPECT_EQ(view.GetFirstSelectedSymbolPos(), 0);
}

TEST_F(Views, SelectionPositionsWalkTheSelectedItems) {
  CChildView view;
  view.FillSymbols(&store, 0);
  CSymbolListCtrl* list = view.GetListCtrl();
  list->clearSelection();
  list->item(2)->setSelected(true);
  list->item(5)->setSelected(true);
  EXPECT_EQ(view.GetSelectedSymbolCount(), 2);
  int position = view.GetFirstSelectedSymbolPos();
  // Positions are item index plus one, so item 2 gives 3.
  EXPECT_EQ(position, 3);
  EXPECT_EQ(view.GetNextSelectedSymbolItem(position), 2);
  EXPECT_EQ(position, 6);
  EXPECT_EQ(view.GetNextSelectedSymbolItem(position), 5);
  // Each call returns the item at the position and moves the position to the next selected item
  // plus one, or to 0 after the last: 3 gives item 2 and then 6, and 6 gives item 5 and then 0.
  EXPECT_EQ(position, 0);
}

TEST_F(Views, ClicksReportTheFirstSelectedSymbol) {
  // With symbol 1 deleted, item 1 is symbol 2 and item 3 is symbol 4.
  store.SetSymbolDeleted(0, 1, TRUE);
  CChildView view;
  view.resize(400, 300);
  view.show();
  view.FillSymbols(&store, 0);
  CSymbolListCtrl* list = view.GetListCtrl();
  list->clearSelection();
  list->item(1)->setSelected(true);  // symbol 2
  list->item(3)->setSelected(true);  // symbol 4
  // The host hears of the selection as the key arrives, before the arrow moves it.
  QTest::keyClick(list, Qt::Key_Right);
  ASSERT_EQ(host.selected.size(), 1u);
  EXPECT_EQ(host.selected[0], 2) << "told before the key moves the selection";

  QRect itemRect = list->visualItemRect(list->item(3));
  host.selected.clear();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
  ASSERT_FALSE(host.selected.empty());
  EXPECT_EQ(host.selected.back(), 4);

  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, itemRect.center());
  ASSERT_FALSE(host.properties.empty());
  EXPECT_EQ(host.properties.back(), 4);

  // A click that leaves nothing selected tells the frame nothing.
  host.selected.clear();
  list->clearSelection();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(390, 290));
  EXPECT_TRUE(host.selected.empty());
}

TEST_F(Views, KeyboardContextMenuAsksForTheSymbolMenuAtMinusOne) {
  CChildView view;
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
  // Sent before FillSymbols, with no symbols in the view, the keyboard request still reports menu
  // 130 at (-1, -1).
  QApplication::sendEvent(&view, &event);
  ASSERT_EQ(app.popups.size(), 1u);
  EXPECT_EQ(app.popups[0], (std::vector<int>{130, -1, -1}));
  // Shift+F10 asks as the Menu key does.
  view.FillSymbols(&store, 0);
  QTest::keyClick(view.GetListCtrl(), Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(app.popups.size(), 2u);
  EXPECT_EQ(app.popups[1], (std::vector<int>{130, -1, -1}));
}

TEST_F(Views, LongNamesKeepTheCellWidthAndShowWholeAsTooltips) {
  const std::string longName(150, 'N');
  store.SetSymbolName(0, 1, longName.c_str());
  CChildView view;
  view.resize(600, 300);
  view.show();
  view.FillSymbols(&store, 0);
  CSymbolListCtrl* list = view.GetListCtrl();
  QRect shortCell = list->visualItemRect(list->item(0));
  QRect longCell = list->visualItemRect(list->item(1));
  EXPECT_EQ(longCell.width(), shortCell.width());
  // The cell is narrower than a quarter of the full name's width, so the name is cut rather than
  // widening the cell.
  EXPECT_LT(longCell.width(), list->fontMetrics().horizontalAdvance(QString(150, 'N')) / 4);
  // Compared with the name as the store returns it, which may be shorter than the 150 characters
  // set.
  EXPECT_EQ(list->item(1)->toolTip().toStdString(), store.GetSymbolName(0, 1));
  EXPECT_EQ(list->item(0)->toolTip(), QStringLiteral("Sym0"));
}

TEST(PreviewFormat, ScaleShowsSixDecimalsAndOneForNone) {
  struct Case {
    double scale;
    const char* text;
  } cases[] = {{0, "1.000000"}, {-3, "1.000000"}, {2.5, "2.500000"}, {12.25, "12.250000"}};
  // Zero and negative scales both show as 1.
  for (const Case& c : cases) EXPECT_EQ(FormatSymbolScale(c.scale), c.text);
}

TEST(PreviewFormat, PictureFitsItsSquareAndKeepsProportions) {
  RECT client{0, 0, 400, 240};
  RECT target;
  // In a 400 x 240 client, the 100 x 50 picture is doubled to 200 x 100 and placed at (190,
  // 80)-(390, 180), centred vertically on 130.
  ASSERT_TRUE(FitPictureRect(client, 100, 50, &target));
  EXPECT_EQ(target.left, 190);
  EXPECT_EQ(target.top, 80);
  EXPECT_EQ(target.right, 390);
  EXPECT_EQ(target.bottom, 180);
  // A horizontal line: no height, played at the square's vertical centre.
  ASSERT_TRUE(FitPictureRect(client, 100, 0, &target));
  EXPECT_EQ(target.top, 130);
  EXPECT_EQ(target.bottom, 130);
  // Zero width and height, or a client only 40 high, give no rectangle.
  EXPECT_FALSE(FitPictureRect(client, 0, 0, &target));
  EXPECT_FALSE(FitPictureRect(RECT{0, 0, 400, 40}, 100, 50, &target));
}

// Paints the pane into an image of the given size.
QImage Paint(CPreviewPane& pane, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The DC draws through painter, so it is deleted before the painter ends.
  HDC dc = CreatePainterDC(&painter);
  pane.Draw(dc, RECT{0, 0, width, height});
  DeleteDC(dc);
  painter.end();
  return image;
}

bool HasInk(const QImage& image, QRect area, QColor colour) {
  // QRect's right() and bottom() are inclusive, so every pixel of the area is tested for an exact
  // colour match.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

TEST_F(Views, PreviewPaintsBandRowsAndPicture) {
  CPreviewPane pane;
  QImage empty = Paint(pane, 400, 240);
  QColor face = QColor::fromRgb(GetRValue(CBCGPVisualManager::GetInstance()->GetBarFaceColor()),
                                GetGValue(CBCGPVisualManager::GetInstance()->GetBarFaceColor()),
                                GetBValue(CBCGPVisualManager::GetInstance()->GetBarFaceColor()));
  // The top-right pixel of the empty pane is the visual manager's bar face colour.
  EXPECT_EQ(empty.pixelColor(399, 5), face);
  // (0, 128, 0) is the ink of the name row, and none appears before SetSymbol.
  EXPECT_FALSE(HasInk(empty, QRect(84, 30, 100, 100), QColor(0, 128, 0))) << "band only";

  pane.SetSymbol(&store, 0, 2);
  QImage shown = Paint(pane, 400, 240);
  EXPECT_TRUE(HasInk(shown, QRect(84, 30, 100, 20), QColor(0, 128, 0))) << "name row";
  EXPECT_TRUE(HasInk(shown, QRect(4, 30, 70, 20), QColor(0, 0, 0))) << "labels";
  // The picture, a blue rectangle 100 x 50, fills (190, 80)-(390, 180).
  EXPECT_EQ(shown.pixelColor(290, 130), QColor(0, 0, 255));
  EXPECT_NE(shown.pixelColor(290, 60), QColor(0, 0, 255));
  EXPECT_NE(shown.pixelColor(290, 200), QColor(0, 0, 255));
  // Library rows at 151 and 171 show only above a height of 190.
  EXPECT_TRUE(HasInk(Paint(pane, 400, 191), QRect(84, 151, 80, 38), QColor(0, 128, 0)));
  EXPECT_FALSE(HasInk(Paint(pane, 400, 190), QRect(84, 150, 80, 38), QColor(0, 128, 0)));
}

// Where the black of a label ends and the colour of its value starts, in one row of text.
struct RowInk {
  int labelEnd = -1, valueStart = -1;
};
// Scans 16 rows from top over the left half only: coloured means green or blue beating red by more
// than 50, and dark means every channel under 100 and not coloured. valueStart ends as the
// leftmost coloured pixel and labelEnd as the rightmost dark one, so (0, 128, 0) counts as
// coloured but not dark.
RowInk InkOfRow(const QImage& image, int top) {
  RowInk ink;
  for (int y = top; y < top + 16; ++y) {
    for (int x = 0; x < image.width() / 2; ++x) {
      QColor c = image.pixelColor(x, y);
      bool dark = c.red() < 100 && c.green() < 100 && c.blue() < 100;
      bool coloured = c.green() > c.red() + 50 || c.blue() > c.red() + 50;
      if (coloured && (ink.valueStart < 0 || x < ink.valueStart)) ink.valueStart = x;
      if (dark && !coloured && x > ink.labelEnd) ink.labelEnd = x;
    }
  }
  return ink;
}

TEST_F(Views, PreviewValuesStartAfterTheWidestLabel) {
  CPreviewPane pane;
  pane.SetSymbol(&store, 0, 2);
  QImage shown = Paint(pane, 600, 240);
  // The name, the scale and the two library rows carry values.
  for (int top : {30, 110, 200, 220}) {
    RowInk ink = InkOfRow(shown, top);
    ASSERT_GE(ink.valueStart, 0) << top;
    // The value must start at labelEnd + 3 or later, leaving at least two clear pixels after the
    // label.
    EXPECT_GT(ink.valueStart, ink.labelEnd + 2) << "row at " << top;
  }
}

TEST_F(Views, PreviewReadsNothingForAnIndexOutsideTheStore) {
  CPreviewPane pane;
  // Symbol 6 is one past the six symbols, -1 is negative, and library 3 does not exist in this
  // one-library store.
  for (auto [library, symbol] : {std::pair{0, 6}, std::pair{0, -1}, std::pair{3, 0}}) {
    pane.SetSymbol(&store, library, symbol);
    QImage image = Paint(pane, 400, 240);
    EXPECT_FALSE(HasInk(image, QRect(84, 30, 100, 20), QColor(0, 128, 0)));
  }
}

}  // namespace
