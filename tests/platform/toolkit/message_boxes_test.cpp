/*
 * Tests the Qt message boxes behind AfxMessageBox and MessageBoxA. Each test installs a handler,
 * lets ModalDriver inspect and answer the box that opens, and then restores the previous handler
 * so later tests are unaffected. The checks cover how flags map to icon and buttons, the caption
 * fallback, the conversion of single-byte text, how long texts are sized, and how the box
 * interacts with an active wait cursor.
 */
#include "platform/toolkit/message_boxes.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>

#include "platform/toolkit/wait_cursor.h"
#include "tests/common/modal_driver.h"
#include "tests/platform/toolkit/qt_app.h"

namespace {

// One row per box: which call to make, its caption and flags, the Qt icon and buttons it should
// show, and the answer to give.
struct BoxCase {
  const char* name;
  bool framework;  // AfxMessageBox rather than MessageBoxA
  const char* caption;
  UINT flags;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  int answer;
};

TEST(QtMessageBoxTest, CaptionIconButtonsAndAnswer) {
  TestApp();
  // The null handler is swapped in only to capture the previous one; InstallQtMessageBoxes then
  // sets the Qt handler.
  MessageBoxHandler previous = SetMessageBoxHandler(nullptr);
  InstallQtMessageBoxes();
  // Framework boxes without an icon flag show Warning for MB_OK and Question for MB_YESNO. Window
  // boxes show no icon unless a flag asks for one, and MB_ICONHAND maps to Critical.
  const BoxCase cases[] = {
      {"framework OK", true, nullptr, MB_OK, QMessageBox::Warning, QMessageBox::Ok, IDOK},
      {"framework Yes/No", true, nullptr, MB_YESNO, QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No, IDNO},
      {"framework Yes/No exclamation", true, nullptr, MB_YESNO | MB_ICONEXCLAMATION,
       QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, IDYES},
      {"window box without icon", false, nullptr, MB_OK, QMessageBox::NoIcon, QMessageBox::Ok,
       IDOK},
      {"window box with stop icon", false, "Libraries Not Found Error", MB_OK | MB_ICONHAND,
       QMessageBox::Critical, QMessageBox::Ok, IDOK},
      {"Yes/No/Cancel", false, "Save", MB_YESNOCANCEL, QMessageBox::NoIcon,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, IDCANCEL},
  };
  for (const BoxCase& c : cases) {
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr) << c.name;
      // The byte \xE9 in the passed text must reach Qt as U+00E9.
      EXPECT_EQ(MessageBoxText(box), QStringLiteral("Text \u00E9")) << c.name;
      // A null caption falls back to kAppName.
      EXPECT_EQ(MessageBoxCaption(box).toStdString(), c.caption != nullptr ? c.caption : kAppName)
          << c.name;
      EXPECT_EQ(box->icon(), c.icon) << c.name;
      EXPECT_EQ(box->standardButtons(), c.buttons) << c.name;
      AnswerMessageBox(box, c.answer);
    });
    int result = c.framework ? AfxMessageBox("Text \xE9", c.flags)
                             : MessageBoxA(nullptr, "Text \xE9", c.caption, c.flags);
    EXPECT_EQ(result, c.answer) << c.name;
    EXPECT_TRUE(driver.Done()) << c.name;
  }
  SetMessageBoxHandler(previous);
}

TEST(QtMessageBoxTest, EscapeAnswersOkOnAnOkBox) {
  TestApp();
  MessageBoxHandler previous = SetMessageBoxHandler(ShowQtMessageBox);
  ModalDriver driver;
  // Escape on a box whose only button is OK returns IDOK.
  driver.Then([](QWidget* box) { PressKey(box, Qt::Key_Escape); });
  EXPECT_EQ(AfxMessageBox("Escape me"), IDOK);
  SetMessageBoxHandler(previous);
}

TEST(QtMessageBoxTest, LongTextsWrapWithinTheScreenAndTheCaptionShowsWhole) {
  TestApp();
  MessageBoxHandler previous = SetMessageBoxHandler(ShowQtMessageBox);
  // The 199-character word cannot be broken, so the prompt forces the widest possible layout.
  const std::string description(199, 'W');
  const std::string prompt = "Library \"" + description + "\" is changed, save ?";
  const std::string caption = "A caption far longer than the few words of its message text";
  struct Seen {
    QString text;
    int width = 0, screen = 0, captionWidth = 0;
  } seen;
  for (const std::string& text : {prompt, std::string("x")}) {
    ModalDriver driver;
    driver.Then([&](QWidget* box) {
      seen.text = MessageBoxText(box);
      seen.width = box->width();
      seen.screen = box->screen()->availableGeometry().width();
      QFont bold = box->font();
      bold.setBold(true);
      // The caption is measured in bold, the widest way a title bar is likely to draw it.
      seen.captionWidth = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
      AnswerMessageBox(box, IDOK);
    });
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
    EXPECT_EQ(seen.text.toStdString(), text);
    // Even the long prompt keeps the box within three quarters of the available screen width, and
    // even "x" leaves it at least as wide as the caption.
    EXPECT_LE(seen.width, seen.screen * 3 / 4) << text;
    EXPECT_GE(seen.width, seen.captionWidth) << text;
  }
  SetMessageBoxHandler(previous);
}

TEST(QtMessageBoxTest, ABoxDuringLongWorkShowsTheArrowAndTheWorkItsBusyCursor) {
  TestApp();
  MessageBoxHandler previous = SetMessageBoxHandler(ShowQtMessageBox);
  {
    // CWaitCursor pushes a wait override cursor for as long as it lives.
    CWaitCursor wait;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Qt::CursorShape during = Qt::WaitCursor;
    ModalDriver driver;
    driver.Then([&](QWidget* box) {
      during = QApplication::overrideCursor()->shape();
      AnswerMessageBox(box, IDOK);
    });
    AfxMessageBox("Asked in the middle of the work");
    // While the box is up the user sees an arrow, and once it closes the wait cursor comes back.
    EXPECT_EQ(during, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Leaving the scope removes the override cursor entirely.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  SetMessageBoxHandler(previous);
}

}  // namespace
