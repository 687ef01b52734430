/*
 * Tests the dialog layer that builds Qt windows from dialog templates. Each test builds a CDialog
 * from a template, either an inline one (kTemplate, or a local one) or one loaded by ID from the
 * resource module, and then checks one of four things: pixel geometry from dialog units, controls
 * looked up by ID, modal runs driven by ModalDriver, or text fitting. TestDialog counts its OK,
 * cancel, command and notify calls and exchanges two members, so each test can tell which handler
 * ran. DialogTest must set the resource module before any dialog is built by ID.
 */
#include "platform/toolkit/dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/toolkit/data_exchange.h"
#include "platform/toolkit/resource.h"
#include "platform/toolkit/visualmanager.h"
#include "resources/resources.h"
#include "tests/common/modal_driver.h"
#include "tests/platform/toolkit/qt_app.h"
#include "tests/platform/toolkit/text_fit.h"

namespace {

using enum ControlClass;

// Tab stops are listed in the order the focus-chain test expects; the static label has no
// WS_TABSTOP and so must get no focus.
constexpr DialogItemTemplate kItems[] = {
    {1001, Edit, "", 10, 10, 100, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {IDC_STATIC, Static, "Label:", 10, 24, 40, 8, SS_LEFT},
    {1002, Edit, "", 10, 34, 100, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP},
    {1003, Button, "&Check", 10, 50, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
    {IDOK, Button, "OK", 10, 70, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, Button, "Cancel", 70, 70, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {1010, Button, "&Apply", 130, 70, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
constexpr DialogTemplate kTemplate{900, "Test", 200, 90, kModalDialogStyle, "MS Sans Serif",
                                   8,   kItems};

// Each counter records how often one path ran; first and check are the only members that data
// exchange touches.
class TestDialog : public CDialog {
 public:
  // A click on 1010 raises applied, and focus entering edit 1002 raises focused; neither control
  // takes part in data exchange.
  TestDialog() : CDialog(&kTemplate) {
    MapCommand(1010, [this] { ++applied; });
    MapNotify(1002, EN_SETFOCUS, [this] { ++focused; });
  }
  std::string first = "start";
  int check = 1;
  int applied = 0;
  int focused = 0;
  int okCalls = 0;
  int cancels = 0;
  bool refuseOk = false;

 protected:
  // When the dialog opens this writes first into 1001 and check into 1003, and on OK it reads them
  // back; 1002 is never exchanged.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1001, first);
    DDX_Check(pDX, 1003, check);
  }
  // okCalls counts every OK, including refused ones; with refuseOk set the base handler is skipped
  // and the dialog stays open.
  void OnOK() override {
    ++okCalls;
    if (!refuseOk) CDialog::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }
};

class DialogTest : public ::testing::Test {
 protected:
  // TestApp must exist before any widget is made, and the resource module must be set before a
  // CDialog built by ID can find its template.
  void SetUp() override {
    TestApp();
    AfxSetResourceModule(&KvResources());
  }
  void TearDown() override { AfxSetResourceModule(nullptr); }
};

// Every case ends on a fraction: 156/8 = 19.5 gives 20, -19.5 gives -20, 234/8 = 29.25 gives 29,
// 518/4 = 129.5 gives 130, and a zero denominator gives -1. These are the products the geometry
// test below relies on.
TEST(MulDivTest, RoundsHalfAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  } cases[] = {{12, 13, 8, 20}, {-12, 13, 8, -20}, {18, 13, 8, 29}, {74, 7, 4, 130},
               {61, 7, 4, 107}, {0, 7, 4, 0},      {5, 3, 0, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << "*" << c.numerator << "/" << c.denominator;
}

// Horizontal pixels come to units * 7 / 4 and vertical pixels to units * 13 / 8, each rounded
// through MulDiv. For example, the thumbnail's 36 units high give 468/8 = 58.5, which rounds to
// 59.
TEST_F(DialogTest, TemplateFontAndUnitsGivePixelGeometry) {
  CDialog dialog(IDD_SYMBOL_PROPERTIES);
  QDialog* window = dialog.GetWindow();
  EXPECT_EQ(QFontInfo(window->font()).family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(window->font().pixelSize(), 11);  // 8 points at 96 dots per inch
  DialogBaseUnits units = dialog.GetBaseUnits();
  EXPECT_EQ(units.cx, 7);
  EXPECT_EQ(units.cy, 13);
  // Width is 327 * 7 / 4 = 572.25, giving 572; height is 156 * 13 / 8 = 253.5, giving 254.
  EXPECT_EQ(window->size(), QSize(572, 254));  // 327 x 156 units
  // The scale field at (74, 82, 61, 12) units.
  EXPECT_EQ(dialog.GetDlgItem(1056)->geometry(), QRect(130, 133, 107, 20));
  // The owner-drawn thumbnail at (272, 18, 40, 36).
  EXPECT_EQ(dialog.GetDlgItem(1050)->geometry(), QRect(476, 29, 70, 59));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Symbol Properties"));
}

TEST_F(DialogTest, ControlsByIdWithTabOrderAndDefaultButton) {
  TestDialog dialog;
  QWidget* first = dialog.GetDlgItem(1001);
  ASSERT_NE(first, nullptr);
  // An ID that no item of the template carries yields nullptr rather than a widget.
  EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);
  EXPECT_NE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(1003)), nullptr);
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->isDefault());
  EXPECT_FALSE(qobject_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL))->isDefault());

  std::vector<int> order;
  QWidget* widget = first;
  do {
    // Object names carry the control ID after a three-character prefix. The size bound stops the
    // walk if the chain never returns to the first edit.
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget->objectName().mid(3).toInt());
    widget = widget->nextInFocusChain();
  } while (widget != first && order.size() < 10);
  EXPECT_EQ(order, (std::vector<int>{1001, 1002, 1003, IDOK, IDCANCEL, 1010}));
  // Static labels are skipped by Tab because they have no focus policy at all.
  for (QLabel* label : dialog.GetWindow()->findChildren<QLabel*>())
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
}

TEST_F(DialogTest, EscapeAndCloseBoxCancelWithoutExchange) {
  // The Escape key and the window's close box must both end in OnCancel with no exchange.
  for (bool useCloseBox : {false, true}) {
    TestDialog dialog;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
      qobject_cast<QLineEdit*>(dialog.GetDlgItem(1001))->setText("typed");
      if (useCloseBox) {
        window->close();
      } else {
        PressKey(window, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(dialog.cancels, 1);
    // The text typed into 1001 is dropped, because cancelling never reads the fields back.
    EXPECT_EQ(dialog.first, "start");
  }
}

TEST_F(DialogTest, OkReadsFieldsAndEndsWithIdOk) {
  TestDialog dialog;
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    // OnInitDialog wrote the members and focused the first tab stop.
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(1001));
    EXPECT_EQ(edit->text(), QStringLiteral("start"));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dialog.GetDlgItem(1003))->isChecked());
    EXPECT_TRUE(edit->hasFocus());
    edit->setText("changed");
    qobject_cast<QCheckBox*>(dialog.GetDlgItem(1003))->setChecked(false);
    // Return triggers the OK button since it was built from BS_DEFPUSHBUTTON, so OnOK runs and
    // reads both fields.
    PressKey(window, Qt::Key_Return);  // the default button
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.first, "changed");
  EXPECT_EQ(dialog.check, 0);
}

// The refused OK leaves the window up, so a mapped command and a focus notification can still
// reach their handlers before EndDialog closes the dialog.
TEST_F(DialogTest, OverriddenOkKeepsDialogOpenUntilEndDialog) {
  TestDialog dialog;
  dialog.refuseOk = true;
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    ClickDlgButton(window, IDOK);
    EXPECT_TRUE(window->isVisible());
    ClickDlgButton(window, 1010);  // a mapped command
    dialog.GetDlgItem(1002)->setFocus();
    // EndDialog ends the modal loop with the given result even though OnOK never called the base
    // handler.
    dialog.EndDialog(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.okCalls, 1);
  EXPECT_EQ(dialog.applied, 1);
  EXPECT_EQ(dialog.focused, 1);
}

// Each look styles the frame that owns the dialogs; its style sheet reaches them too.
template <class Look>
QString LookSheet() {
  // Installs Look as the process-wide visual manager and returns its sheet; the instance is
  // replaced on each call.
  CBCGPVisualManager::SetDefaultManager<Look>();
  return CBCGPVisualManager::GetInstance()->GetStyleSheet();
}

TEST_F(DialogTest, EveryTextOfEveryTemplateShowsWholeInEveryLook) {
  const QString sheets[] = {LookSheet<CBCGPVisualManager>(), LookSheet<CBCGPVisualManagerXP>(),
                            LookSheet<CBCGPVisualManager2003>(),
                            LookSheet<CBCGPVisualManagerVS2005>(),
                            LookSheet<CBCGPWinXPVisualManager>()};
  // All five sheets are held as strings, so the last manager is no longer needed once they are
  // collected.
  CBCGPVisualManager::DestroyInstance();
  for (const QString& sheet : sheets) {
    QWidget frame;
    frame.setStyleSheet(sheet);
    for (UINT id : {IDD_ABOUTBOX, IDD_SELECT_FOLDER, IDD_NEW_LIBRARY, IDD_SYMBOL_PROPERTIES,
                    IDD_DESCRIPTION, IDD_SELECT_LIBRARY}) {
      CDialog dialog(id, &frame);
      // CutTexts lists the texts that do not fit their controls, so an empty join means every text
      // is shown whole.
      EXPECT_EQ(CutTexts(dialog.GetWindow()).join("; ").toStdString(), "") << "dialog " << id;
    }
  }
}

// The label is 20 units wide but its text needs far more. Only controls that share its row move;
// the dialog grows sideways but not in height.
TEST_F(DialogTest, LabelTooNarrowForItsTextPushesItsRowAndGrowsTheDialog) {
  static constexpr DialogItemTemplate items[] = {
      {IDC_STATIC, Button, "Group", 4, 2, 100, 40, BS_GROUPBOX},
      {IDC_STATIC, Static, "A label far wider than its room", 8, 12, 20, 8, SS_LEFT},
      {1001, Edit, "", 30, 10, 60, 12, WS_BORDER | WS_TABSTOP},
      {1002, Edit, "", 8, 26, 40, 12, WS_BORDER | WS_TABSTOP},
  };
  constexpr DialogTemplate narrow{901, "Narrow", 110, 50, kModalDialogStyle, "MS Sans Serif",
                                  8,   items};
  CDialog dialog(&narrow);
  QDialog* window = dialog.GetWindow();
  EXPECT_EQ(CutTexts(window).join("; ").toStdString(), "");
  QWidget* beside = dialog.GetDlgItem(1001);
  QWidget* below = dialog.GetDlgItem(1002);
  DialogBaseUnits units = dialog.GetBaseUnits();
  // The edit of the same row moves right and keeps its width; the one below stays.
  EXPECT_GT(beside->x(), DialogUnitsToPixelsX(30, units));
  EXPECT_EQ(beside->width(), DialogUnitsToPixelsX(60, units));
  EXPECT_EQ(below->geometry().topLeft(),
            QPoint(DialogUnitsToPixelsX(8, units), DialogUnitsToPixelsY(26, units)));
  EXPECT_GT(window->width(), DialogUnitsToPixelsX(110, units));
  EXPECT_EQ(window->height(), DialogUnitsToPixelsY(50, units));
}

TEST_F(DialogTest, MissingTemplateGivesEmptyDialog) {
  // An ID with no template still yields a window, only one with no controls.
  CDialog dialog(4242u);
  EXPECT_NE(dialog.GetWindow(), nullptr);
  EXPECT_EQ(dialog.GetDlgItem(IDOK), nullptr);
}

}  // namespace
