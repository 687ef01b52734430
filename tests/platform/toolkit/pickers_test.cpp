/*
 * Tests the folder and file pickers, the sorted list box and the link button. PickerDialog's
 * DoDataExchange attaches a folder control and a file control to edit fields, moves their values,
 * and validates that the folder exists. Modal tests chain ModalDriver steps: the first step clicks
 * a browse button, the second works the file dialog, and the third presses OK on the picker
 * dialog. PickerTest records every message box text and answers IDOK, so a failed validation is
 * counted instead of blocking. Two tests run under code page 1252 to check names that the code
 * page cannot spell.
 */
#include "platform/toolkit/pickers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <fstream>
#include <vector>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/data_exchange.h"
#include "platform/toolkit/dialog.h"
#include "platform/toolkit/resource.h"
#include "resources/resources.h"
#include "tests/common/code_page_scope.h"
#include "tests/common/modal_driver.h"
#include "tests/platform/toolkit/qt_app.h"

namespace {

using enum ControlClass;

constexpr DWORD kEdit = WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
// Folder field, file field, a sorted list box and the OK button, with tab stops in that order.
constexpr DialogItemTemplate kItems[] = {
    {1042, Edit, "", 8, 26, 192, 12, kEdit},
    {1002, Edit, "", 8, 46, 192, 12, kEdit},
    {1054, ListBox, "", 8, 66, 100, 40, LBS_SORT | WS_BORDER | WS_TABSTOP},
    {IDOK, Button, "OK", 113, 118, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
};
constexpr DialogTemplate kTemplate{902, "Pickers", 228, 140, kModalDialogStyle, "MS Sans Serif",
                                   8,   kItems};

class PickerDialog : public CDialog {
 public:
  PickerDialog() : CDialog(&kTemplate) {}
  std::string folder;
  std::string file;
  CGetFolderControl folderControl;
  CGetFilenameControl fileControl;
  CListBox list;

 protected:
  // The order matters: the folder control is attached with its browser title before the folder
  // value moves, and validation runs after that. The title string is also the text of the failure
  // box.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_GetFolderControl(pDX, 1042, folderControl, 0, "Please Select a Valid Folder");
    DDX_FolderValue(pDX, 1042, folder);
    DDV_GetFolderControl(pDX, 1042, folderControl, GFLDR_MUST_EXIST);
    DDX_Text(pDX, 1002, file);
    // The filter string lists description and pattern pairs separated by "|", and a double "|"
    // ends it.
    DDX_GetFilenameControl(pDX, 1002, fileControl, 0, "Select Drawing File",
                           "AutoCAD Drawings (*.dwg)|*.dwg|All Files (*.*)|*.*||");
    DDX_Control(pDX, 1054, list);
  }
};

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    AfxSetResourceModule(&KvResources());
    // Each box text is kept so tests can check how many failures were shown and what they said.
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(previous_);
    AfxSetResourceModule(nullptr);
  }
  // Returns nullptr if the control with that ID is not a line edit.
  QLineEdit* Field(PickerDialog& dialog, int id) {
    return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id));
  }

  TempFolder temp_;
  std::vector<std::string> boxes_;
  MessageBoxHandler previous_;
};

// At most one trailing separator is removed, so a doubled one keeps its second character; a lone
// root "/" and an empty text are left unchanged.
TEST(PickerTextTest, TrailingSeparator) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"/data/libs/", "/data/libs"},
               {"/data/libs", "/data/libs"},
               {"C:\\", "C:"},
               {"D:\\Libs\\\\", "D:\\Libs\\"},
               {"/", "/"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(RemoveTrailingSeparator(c.in), c.out) << c.in;
}

// A pattern of *.* becomes *, both in the pattern and in the description, and ";" between patterns
// becomes a space. A description with no pattern in parentheses gets one appended, and a trailing
// "|" still yields one entry.
TEST(PickerTextTest, FrameworkFiltersBecomeQtFilters) {
  EXPECT_EQ(QtNameFilters("AutoCAD Drawings (*.dwg)|*.dwg|All Files (*.*)|*.*||"),
            (QStringList{"AutoCAD Drawings (*.dwg)", "All Files (*)"}));
  EXPECT_EQ(QtNameFilters("Pictures|*.png;*.jpg||"), (QStringList{"Pictures (*.png *.jpg)"}));
  EXPECT_EQ(QtNameFilters("All Files (*.*)|*.*||"), (QStringList{"All Files (*)"}));
  EXPECT_TRUE(QtNameFilters("").isEmpty());
  EXPECT_TRUE(QtNameFilters("Broken|").size() == 1);
}

TEST_F(PickerTest, BrowseButtonSitsRightOfField) {
  PickerDialog dialog;
  // Writing the fields is what attaches the folder control and creates its browse button.
  dialog.UpdateData(FALSE);
  QPushButton* button = dialog.folderControl.GetBrowseButton();
  ASSERT_NE(button, nullptr);
  QRect field = Field(dialog, 1042)->geometry();
  EXPECT_EQ(button->geometry().topLeft(), QPoint(field.x() + field.width(), field.y()));
  EXPECT_EQ(button->height(), field.height());
  // At least four fifths of the field's height wide, and as wide as its text needs.
  EXPECT_GE(button->width(), field.height() * 8 / 10);
  EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
  EXPECT_EQ(button->text(), QStringLiteral("..."));
  // The button comes right after its field in the Tab order.
  EXPECT_EQ(Field(dialog, 1042)->nextInFocusChain(), button);
}

TEST_F(PickerTest, FolderExchangeDropsOneSeparatorAndValidates) {
  std::string file = temp_.path() + "/plain.txt";
  std::ofstream(file) << "x";
  PickerDialog dialog;
  dialog.folder = temp_.path() + "/";
  dialog.UpdateData(FALSE);
  // Writing strips the trailing "/" that the member held.
  EXPECT_EQ(Field(dialog, 1042)->text().toStdString(), temp_.path());

  Field(dialog, 1042)->setText(QString::fromStdString(temp_.path() + "/"));
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.folder, temp_.path());
  EXPECT_TRUE(boxes_.empty());

  // A plain file, a missing folder and an empty text are each refused with one box, and the member
  // keeps its last good value.
  for (const std::string& bad : {file, temp_.path() + "/missing", std::string()}) {
    Field(dialog, 1042)->setText(QString::fromStdString(bad));
    EXPECT_FALSE(dialog.UpdateData(TRUE)) << bad;
  }
  EXPECT_EQ(boxes_, std::vector<std::string>(3, "Please Select a Valid Folder"));
}

TEST_F(PickerTest, FolderBrowserStartsAtFieldAndFillsIt) {
  QDir(QString::fromStdString(temp_.path())).mkdir("sub");
  PickerDialog dialog;
  dialog.folder = temp_.path();
  ModalDriver driver;
  // Each step runs when the next modal window appears: first the picker dialog, then the folder
  // browser, then the picker dialog again.
  driver.Then([&](QWidget*) { dialog.folderControl.GetBrowseButton()->click(); })
      .Then([&](QWidget* browser) {
        auto* files = qobject_cast<QFileDialog*>(browser);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Please Select a Valid Folder"));
        // The browser opens at the folder the field shows.
        EXPECT_EQ(files->directory().absolutePath().toStdString(), temp_.path());
        files->setDirectory(QString::fromStdString(temp_.path() + "/sub"));
        static_cast<QDialog*>(files)->accept();
      })
      .Then([&](QWidget* window) {
        // Accepting the browser writes the chosen folder into the field, and the OK press then
        // reads it into the member.
        EXPECT_EQ(Field(dialog, 1042)->text().toStdString(), temp_.path() + "/sub");
        ClickDlgButton(window, IDOK);
      });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(dialog.folder, temp_.path() + "/sub");
}

TEST_F(PickerTest, FileBrowserTakesTitleFilterAndNewName) {
  PickerDialog dialog;
  dialog.folder = temp_.path();
  dialog.file = temp_.path() + "/start.dwg";
  std::string chosen = temp_.path() + "/new.dwg";
  ModalDriver driver;
  driver
      .Then([&](QWidget*) {
        auto* browse = dialog.fileControl.GetBrowseButton();
        ASSERT_NE(browse, nullptr);
        browse->click();
      })
      .Then([&](QWidget* browser) {
        auto* files = qobject_cast<QFileDialog*>(browser);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->windowTitle(), QStringLiteral("Select Drawing File"));
        EXPECT_EQ(files->nameFilters(), (QStringList{"AutoCAD Drawings (*.dwg)", "All Files (*)"}));
        EXPECT_EQ(files->directory().absolutePath().toStdString(), temp_.path());
        // The browser starts in the file's folder with the current file selected.
        EXPECT_EQ(files->selectedFiles(), QStringList{QString::fromStdString(dialog.file)});
        // The user types a name that does not exist yet.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("new.dwg"));
        // A name that does not exist yet is still taken, since the browser is used to pick a new
        // file.
        static_cast<QDialog*>(files)->accept();
      })
      .Then([&](QWidget* window) { ClickDlgButton(window, IDOK); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(dialog.file, chosen);
}

// "?" stands for any character the code page lacks: a folder of that name must not be taken
// for the one the user chose.
TEST_F(PickerTest, AFolderTheCodePageCannotSpellIsNoFolder) {
  // Code page 1252 has ü (written \xFC) but no Omega.
  CodePageScope codePage(1252);
  QDir made(QString::fromStdString(temp_.path()));
  for (const char* name : {"T\u00FCren", "\u03A9", "?"}) made.mkdir(QString::fromUtf8(name));
  struct Case {
    const char* typed;
    std::string folder;  // empty: refused
  };
  // Türen is read as its 1252 bytes. Omega cannot be spelled, would become "?", and must be
  // refused even though a folder named "?" exists.
  const Case cases[] = {{"T\u00FCren", temp_.path() + "/T\xFCren"}, {"\u03A9", ""}};
  for (const Case& c : cases) {
    PickerDialog dialog;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
      Field(dialog, 1042)
          ->setText(QString::fromStdString(temp_.path() + "/") + QString::fromUtf8(c.typed));
      ClickDlgButton(window, IDOK);
      // After a refused OK the dialog is still up, so the step closes it with IDCANCEL.
      if (window->isVisible()) dialog.EndDialog(IDCANCEL);
    });
    boxes_.clear();
    EXPECT_EQ(dialog.DoModal(), c.folder.empty() ? IDCANCEL : IDOK) << c.typed;
    EXPECT_EQ(boxes_.size(), c.folder.empty() ? 1u : 0u) << c.typed;
    if (!c.folder.empty()) EXPECT_EQ(dialog.folder, c.folder);
  }
}

TEST_F(PickerTest, AFileTheCodePageCannotSpellLeavesTheFieldAsItWas) {
  CodePageScope codePage(1252);
  PickerDialog dialog;
  dialog.folder = temp_.path();
  dialog.file = temp_.path() + "/start.dwg";
  ModalDriver driver;
  driver.Then([&](QWidget*) { dialog.fileControl.GetBrowseButton()->click(); })
      .Then([&](QWidget* browser) {
        auto* files = qobject_cast<QFileDialog*>(browser);
        ASSERT_NE(files, nullptr);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(QStringLiteral("\u03A9.dwg"));
        static_cast<QDialog*>(files)->accept();
      })
      .Then([&](QWidget* window) { ClickDlgButton(window, IDOK); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(driver.Done());
  // A file name with Omega is dropped, so the field and the member keep the old file.
  EXPECT_EQ(dialog.file, temp_.path() + "/start.dwg");
}

TEST_F(PickerTest, SortedListBoxIgnoresCase) {
  PickerDialog dialog;
  dialog.folder = temp_.path();
  dialog.UpdateData(FALSE);
  // Items sort ignoring case; beta, added before Beta, stays ahead of it.
  for (const char* entry : {"beta", "Gamma", "alpha", "Beta"}) dialog.list.AddString(entry);
  std::vector<std::string> shown;
  for (int i = 0; i < dialog.list.GetCount(); ++i) shown.push_back(dialog.list.GetText(i));
  EXPECT_EQ(shown, (std::vector<std::string>{"alpha", "beta", "Beta", "Gamma"}));
  // No selection gives LB_ERR, as do an index past the last item and reading text at such an
  // index.
  EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
  EXPECT_EQ(dialog.list.SetCurSel(3), 3);
  EXPECT_EQ(dialog.list.GetCurSel(), 3);
  EXPECT_EQ(dialog.list.SetCurSel(4), LB_ERR);
  EXPECT_EQ(dialog.list.GetText(9), "");
}

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  // The slot name must match the "open" passed to setUrlHandler.
  void open(const QUrl& url) { opened << url; }
};

class AboutLike : public CDialog {
 public:
  AboutLike() : CDialog(IDD_ABOUTBOX) {}
  CBCGPURLLinkButton link;

 protected:
  // Attaching the link button to IDC_COMPANY_URL is what makes its click open an address.
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_COMPANY_URL, link); }
};

TEST_F(PickerTest, LinkButtonOpensItsAddress) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  AboutLike dialog;
  dialog.UpdateData(FALSE);
  qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_COMPANY_URL))->click();
  // The handler is removed before the assertions, so a failed assertion cannot leave it installed.
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.opened.size(), 1);
  // The address opened is the button's own text.
  EXPECT_EQ(catcher.opened[0].toString().toStdString(), dialog.GetDlgItemText(IDC_COMPANY_URL));
}

}  // namespace

#include "pickers_test.moc"
