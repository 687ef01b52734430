// The window as a user sees it: the library bar's width and labels, the look after a restart,
// the size of a first window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include "platform/toolkit/profile.h"
#include "platform/toolkit/visualmanager.h"
#include "resources/resources.h"
#include "store/library_store.h"
#include "tests/shell/app_fixture.h"

namespace {

// The colour the pane's empty area is painted in.
QColor PaneBackground(CBCGPOutlookBarPane& pane) {
  // Samples the middle column three pixels up from the bottom edge, taken as the pane's empty
  // area.
  QImage image = pane.grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() - 3);
}

QColor Colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// WaitUntil gets a condition that never holds, so it runs out its whole timeout of 100 before
// returning, giving the shown window time to lay out.
void Settle(QWidget* window) {
  window->show();
  WaitUntil([] { return false; }, 100);
}

TEST_F(AppTest, LibraryBarKeepsEveryButtonInSightWhateverTheDescription) {
  const std::string longName(250, 'W');
  StartWith({"Doors", longName, "Pipes & Valves"});
  Frame()->resize(1000, 700);
  Settle(Frame());
  CLibOutlookBar& bar = Frame()->GetLibraryBar();
  CBCGPOutlookBarPane& pane = Frame()->GetLibraryPane();
  // However long the description, the bar takes at most half of the 1000-wide frame.
  EXPECT_LE(bar.width(), Frame()->width() / 2);
  auto* scroll = pane.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  QRect sight = scroll->viewport()->rect();
  ASSERT_EQ(pane.GetCount(), 3);
  for (int i = 0; i < pane.GetCount(); ++i) {
    QToolButton* button = pane.GetButton(i);
    // Each button's rectangle, mapped into viewport coordinates, must lie inside the viewport
    // horizontally.
    QRect at(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(button->isVisible()) << i;
    EXPECT_GE(at.left(), sight.left()) << i;
    EXPECT_LE(at.right(), sight.right()) << i;
  }
  // The whole name (as far as the library keeps it) is the tooltip, the ampersand shown as itself.
  EXPECT_EQ(pane.GetButton(1)->toolTip().toStdString(),
            Frame()->GetStore()->GetLibraryDescription(1));
  EXPECT_EQ(pane.GetButton(2)->toolTip(), QStringLiteral("Pipes & Valves"));
}

TEST_F(AppTest, LibraryBarOpensWideEnoughForTypicalNamesAndKeepsTheUsersWidth) {
  StartWith({"Doors and Windows", "Pipes"});
  Frame()->resize(1000, 700);
  Settle(Frame());
  CLibOutlookBar* bar = &Frame()->GetLibraryBar();
  QToolButton* button = Frame()->GetLibraryPane().GetButton(0);
  auto* scroll = Frame()->GetLibraryPane().findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_GE(scroll->viewport()->width(),
            button->fontMetrics().horizontalAdvance("Doors and Windows") + 8);

  int opened = bar->width();
  // Widens the bar by 80 pixels; more than 40 of those must stick, and the restart must bring back
  // exactly that width.
  Frame()->resizeDocks({bar}, {opened + 80}, Qt::Horizontal);
  WaitUntil([] { return false; }, 50);
  int chosen = bar->width();
  EXPECT_GT(chosen, opened + 40);
  Quit();
  ended = false;
  ASSERT_TRUE(Start());
  Settle(Frame());
  EXPECT_EQ(Frame()->GetLibraryBar().width(), chosen);
}

TEST_F(AppTest, TheLookChosenLastIsOnTheLibraryBarAfterARestart) {
  // Starting from the 2003 look stored in the profile makes the switch to VS 2005 a real change
  // that the restart must keep.
  AfxWriteProfileInt("GUI10", "AppLook", ID_VIEW_APPLOOK_2003);
  StartWith({"Doors"});
  Settle(Frame());
  Run(ID_VIEW_APPLOOK_VS2005);
  Quit();
  ended = false;
  ASSERT_TRUE(Start());
  Settle(Frame());
  CBCGPVisualManager* look = CBCGPVisualManager::GetInstance();
  ASSERT_STREQ(look->GetName(), "VS.NET 2005");
  // The pane background and the button text must both follow the restored look, not only its name.
  EXPECT_EQ(PaneBackground(Frame()->GetLibraryPane()), Colour(look->GetOutlookBackColor()));
  QToolButton* button = Frame()->GetLibraryPane().GetButton(0);
  EXPECT_EQ(button->palette().color(QPalette::ButtonText), Colour(look->GetOutlookTextColor()));
}

TEST_F(AppTest, AFirstWindowTakesThreeQuartersOfTheScreenCentred) {
  StartWith({"Doors"});
  QRect screen = QApplication::primaryScreen()->availableGeometry();
  QRect window = Frame()->frameGeometry();
  // Each size must be within a twentieth of three quarters of the available area: a 1920-wide
  // screen allows 1440 plus or minus 96, and the centre must be within 2 pixels.
  EXPECT_NEAR(window.width(), screen.width() * 3 / 4, screen.width() / 20);
  EXPECT_NEAR(window.height(), screen.height() * 3 / 4, screen.height() / 20);
  EXPECT_NEAR(window.center().x(), screen.center().x(), 2);
  EXPECT_NEAR(window.center().y(), screen.center().y(), 2);
}

}  // namespace
