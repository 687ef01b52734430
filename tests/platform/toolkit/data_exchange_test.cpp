/*
 * These tests cover dialog data exchange. ExchangeDialog binds four edit controls to a string, a
 * double, an int and a string through DDX_Text. UpdateData(FALSE) writes the members into the
 * controls and UpdateData(TRUE) reads them back, stopping at the first control that fails. The
 * fixture sets code page 1252 for converting ANSI text and installs a message-box handler that
 * records each box and answers IDOK; TearDown undoes both. FormatDouble and ParseDouble are also
 * tested directly.
 */
#include "platform/toolkit/data_exchange.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <vector>

#include "platform/toolkit/dialog.h"
#include "platform/win/codepage.h"
#include "tests/common/modal_driver.h"
#include "tests/platform/toolkit/qt_app.h"

namespace {

using enum ControlClass;

constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// Four edit controls with ids 1 to 4, stacked 20 units apart.
constexpr DialogItemTemplate kItems[] = {
    {1, Edit, "", 10, 10, 100, 12, kEdit},
    {2, Edit, "", 10, 30, 100, 12, kEdit},
    {3, Edit, "", 10, 50, 100, 12, kEdit},
    {4, Edit, "", 10, 70, 100, 12, kEdit},
};
constexpr DialogTemplate kTemplate{901, "Exchange", 150, 100, kModalDialogStyle, "MS Sans Serif",
                                   8,   kItems};

class ExchangeDialog : public CDialog {
 public:
  ExchangeDialog() : CDialog(&kTemplate) {}
  std::string text;
  double number = 0;
  int count = 0;
  std::string after;

 protected:
  // Controls are exchanged in this order, so a failure at control 2 leaves controls 3 and 4
  // unread.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1, text);
    DDX_Text(pDX, 2, number);
    DDX_Text(pDX, 3, count);
    DDX_Text(pDX, 4, after);
  }
};

class DataExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    SetAnsiCodePageForTesting(1252);
    // Answering IDOK without showing anything keeps a failed exchange from blocking the test, and
    // the recorded requests can be checked later.
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes_.push_back(request);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(previous_);
    SetAnsiCodePageForTesting(0);
  }
  QLineEdit* Edit(ExchangeDialog& dialog, int id) {
    // qobject_cast gives nullptr if the item is not a QLineEdit.
    return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
  }

  std::vector<MessageBoxRequest> boxes_;
  MessageBoxHandler previous_;
};

TEST_F(DataExchangeTest, RoundTripKeepsAnsiTextAndNumbers) {
  ExchangeDialog dialog;
  dialog.text = "M\xFCller \x80";  // "Müller €" in code page 1252
  dialog.number = 0.5;
  dialog.count = -42;
  dialog.after = "tail";
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(Edit(dialog, 1)->text(), QString::fromUtf8("M\u00FCller \u20AC"));
  EXPECT_EQ(Edit(dialog, 2)->text(), QStringLiteral("0.5"));
  EXPECT_EQ(Edit(dialog, 3)->text(), QStringLiteral("-42"));

  dialog.text.clear();
  dialog.number = 0;
  dialog.count = 0;
  // Reading back must reproduce the exact code page 1252 bytes and both numbers.
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.text, "M\xFCller \x80");
  EXPECT_EQ(dialog.number, 0.5);
  EXPECT_EQ(dialog.count, -42);
  // A successful exchange shows no message box.
  EXPECT_TRUE(boxes_.empty());
}

TEST(NumberTextTest, FifteenSignificantDigitsOut) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1, "1"},
               {0.5, "0.5"},
               {0.1 + 0.2, "0.3"},
               {1.0 / 3, "0.333333333333333"},
               {123456789012345678.0, "1.23456789012346e+17"},
               {-2.5e-7, "-2.5e-07"},
               {0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text);
}

TEST(NumberTextTest, ReadLikeScanfLf) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"2.5", true, 2.5},    {"  7", true, 7},   {"3.25mm", true, 3.25},
               {"-1e3", true, -1000}, {"+.5", true, 0.5}, {"", false, 0},
               {"abc", false, 0},     {"  ", false, 0},   {",5", false, 0}};
  for (const Case& c : cases) {
    // The -99 sentinel is checked only on success, so the value left after a failure is not
    // constrained.
    double value = -99;
    EXPECT_EQ(ParseDouble(c.text, value), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(DataExchangeTest, NumberFailureStopsExchangeAndSelectsField) {
  ExchangeDialog dialog;
  dialog.number = 4;
  dialog.after = "kept";
  ModalDriver driver;
  driver.Then([&](QWidget*) {
    Edit(dialog, 1)->setText("first");
    Edit(dialog, 2)->setText("abc");
    Edit(dialog, 4)->setText("never read");
    // Control 1 is read, control 2 fails, and control 4 is never read. The failing field receives
    // focus with its text selected.
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(QApplication::focusWidget(), Edit(dialog, 2));
    EXPECT_EQ(Edit(dialog, 2)->selectedText(), QStringLiteral("abc"));
    dialog.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
  ASSERT_TRUE(driver.Done());
  // Control 1 was exchanged before the failure, number keeps 4, and after keeps "kept".
  EXPECT_EQ(dialog.text, "first");  // exchanged before the failure
  EXPECT_EQ(dialog.number, 4);
  EXPECT_EQ(dialog.after, "kept");
  // Exactly one box appears, an exclamation with the application name as caption.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Enter a number.");
  EXPECT_EQ(boxes_[0].caption, kAppName);
  EXPECT_EQ(boxes_[0].flags, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(DataExchangeTest, IntegerOutOfRangeFails) {
  ExchangeDialog dialog;
  // The controls are filled from the members first. Control 2 then gets a valid "1", so each
  // failure below happens at control 3.
  dialog.UpdateData(FALSE);
  Edit(dialog, 2)->setText("1");
  // 99999999999 does not fit an int and "x1" is not a number. Each failure shows one box.
  for (const char* text : {"99999999999", "x1"}) {
    Edit(dialog, 3)->setText(text);
    EXPECT_FALSE(dialog.UpdateData(TRUE)) << text;
  }
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, "Enter an integer.");
}

}  // namespace
