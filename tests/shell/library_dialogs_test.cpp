// The symbol properties, folder, destination-library, description and about dialogs, driven
// offscreen over small library files.
#include "shell/library_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDesktopServices>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <fstream>

#include "platform/toolkit/resource.h"
#include "resources/resources.h"
#include "shell/about_dialog.h"
#include "shell/symbol_properties.h"
#include "store/library_store.h"
#include "tests/common/modal_driver.h"
#include "tests/platform/toolkit/qt_app.h"
#include "tests/shell/shell_fixtures.h"

namespace {

// One message box as the handler received it: its text, caption and style flags.
struct Box {
  std::string text;
  std::string caption;
  UINT flags;
};

// Runs dialogs without the application: SetUp creates the Qt application, selects the resources
// and swaps in a handler that records every box and answers OK; TearDown puts back the handler
// kept in previous_.
class ShellDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    AfxSetResourceModule(&KvResources());
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      boxes.push_back({request.text, request.caption, request.flags});
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(previous_);
    AfxSetResourceModule(nullptr);
  }

  // One library "Doors" in the folder, loaded.
  void LoadLibrary(const std::vector<ShellSymbol>& symbols) {
    // Written as doors.kvsl, so in a folder holding one library it is index 0.
    ASSERT_TRUE(WriteShellLibrary(folder.path() + "/doors.kvsl", "Doors", symbols));
    ASSERT_TRUE(store.ScanFolder(folder.path().c_str()));
    ASSERT_TRUE(store.LoadSymbols(0));
    ASSERT_EQ(store.GetSymbolCount(0), static_cast<int>(symbols.size()));
  }

  TempFolder folder;
  CLibraryStore store;
  std::vector<Box> boxes;
  MessageBoxHandler previous_;
};

// Symbols come in the library's element order, not in the order written.
int IndexOf(const CLibraryStore& store, const char* name) {
  for (int i = 0; i < store.GetSymbolCount(0); ++i)
    if (std::string(store.GetSymbolName(0, i)) == name) return i;
  ADD_FAILURE() << name << " not found";
  return 0;
}

// Null when the control is not a line edit.
QLineEdit* Edit(CDialog& dialog, int id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }

class SymbolPropertiesTest : public ShellDialogTest {
 protected:
  // Only sets the fields the dialog reads once DoModal runs; it does not open anything.
  void Open(int symbol) {
    dialog.store = &store;
    dialog.library = 0;
    dialog.symbol = symbol;
  }
  CSymbolProperties dialog;
};

// 0.1 + 0.2 is not exactly 0.3 in binary, but at fifteen significant digits it shows as 0.3, and
// closing stores the parsed 0.3; NoScale shows and stores 1, and Half shows 0.5 and is the one
// case left unmodified.
TEST_F(SymbolPropertiesTest, ScaleShownWithFifteenDigitsAndStoredOnClose) {
  LoadLibrary(
      {{.name = "NoScale"}, {.name = "Third", .scale = 0.1 + 0.2}, {.name = "Half", .scale = 0.5}});
  struct Case {
    const char* symbol;
    const char* shown;
    double stored;
    bool modified;
  } cases[] = {{"NoScale", "1", 1, true}, {"Third", "0.3", 0.3, true}, {"Half", "0.5", 0.5, false}};
  for (const Case& c : cases) {
    // A fresh store for each case, so the modified flag reflects that dialog alone.
    CLibraryStore fresh;
    ASSERT_TRUE(fresh.ScanFolder(folder.path().c_str()));
    ASSERT_TRUE(fresh.LoadSymbols(0));
    CSymbolProperties properties;
    properties.store = &fresh;
    properties.symbol = IndexOf(fresh, c.symbol);
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
      EXPECT_EQ(Edit(properties, IDC_SCALE)->text().toStdString(), c.shown);
      ClickDlgButton(window, IDOK);
    });
    EXPECT_EQ(properties.DoModal(), IDOK);
    EXPECT_EQ(fresh.GetSymbolScale(0, properties.symbol), c.stored) << c.symbol;
    EXPECT_EQ(fresh.IsLibraryModified(0), c.modified ? TRUE : FALSE) << c.symbol;
  }
  EXPECT_TRUE(boxes.empty());
}

// OK with a bad scale keeps the dialog open with the text focused and selected; Next still applies
// the other fields and moves to symbol 1.
TEST_F(SymbolPropertiesTest, ScaleThatIsNoNumberStopsCloseButNotNext) {
  LoadLibrary({{.name = "Door", .scale = 2}, {.name = "Window", .scale = 3}});
  Open(0);
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    Edit(dialog, IDC_SYMBOL_NAME)->setText("Gate");
    Edit(dialog, IDC_SCALE)->setText("abc");
    ClickDlgButton(window, IDOK);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Edit(dialog, IDC_SCALE)->hasFocus());
    EXPECT_EQ(Edit(dialog, IDC_SCALE)->selectedText(), QStringLiteral("abc"));
    ClickDlgButton(window, IDC_NEXT_SYMBOL);
    EXPECT_EQ(dialog.symbol, 1);
    EXPECT_EQ(Edit(dialog, IDC_SYMBOL_NAME)->text(), QStringLiteral("Window"));
    ClickDlgButton(window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Close failed on the scale after applying the rest; Next applied again and moved on.
  EXPECT_STREQ(store.GetSymbolName(0, 0), "Gate");
  EXPECT_EQ(store.GetSymbolScale(0, 0), 2);
  ASSERT_EQ(boxes.size(), 3u);
  // Every box is the same number warning with the exclamation style, and symbol 0's scale stays 2
  // because "abc" was never stored.
  for (const Box& box : boxes) {
    EXPECT_EQ(box.text, "Enter a number.");
    EXPECT_EQ(box.caption, kAppName);
    EXPECT_EQ(box.flags, MB_OK | MB_ICONEXCLAMATION);
  }
}

// The deleted Window still counts, and names clash regardless of case: OK, Next and Previous are
// each refused, the dialog stays on symbol 0 with the typed name, and not even the part id is
// written until the name is accepted.
TEST_F(SymbolPropertiesTest, NameMustBeUniqueIgnoringCase) {
  LoadLibrary({{.name = "Door"}, {.name = "Window"}});
  store.SetSymbolDeleted(0, 1, 1);  // deleted symbols count too
  Open(0);
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    Edit(dialog, IDC_SYMBOL_NAME)->setText("WINDOW");
    Edit(dialog, IDC_PART_ID)->setText("P-1");
    for (int command : {IDOK, IDC_NEXT_SYMBOL, IDC_PREVIOUS_SYMBOL})
      ClickDlgButton(window, command);
    EXPECT_EQ(dialog.symbol, 0);
    EXPECT_EQ(Edit(dialog, IDC_SYMBOL_NAME)->text(), QStringLiteral("WINDOW"));
    EXPECT_STREQ(store.GetSymbolPartId(0, 0), "");
    // DOOR matches only the symbol's own name, so it is accepted and the part id is written with
    // it.
    Edit(dialog, IDC_SYMBOL_NAME)->setText("DOOR");  // its own name in other letters
    ClickDlgButton(window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // One box for each refused command.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Symbol name must be unique!");
  EXPECT_EQ(boxes[0].caption, kAppName);
  EXPECT_EQ(boxes[0].flags, MB_OK);  // no icon
  EXPECT_STREQ(store.GetSymbolName(0, 0), "DOOR");
  EXPECT_STREQ(store.GetSymbolPartId(0, 0), "P-1");
  EXPECT_TRUE(store.IsLibraryModified(0));
}

TEST_F(SymbolPropertiesTest, NameLongerThanItsFieldIsCutBeforeTheTest) {
  // The field keeps 199 bytes: 250 a's cut to 199 equal symbol 1's 199 A's ignoring case, so the
  // first OK is refused; "b" plus the a's cuts to b and 198 a's, which is unique and stored.
  std::string longName(250, 'a');
  LoadLibrary({{.name = "Door"}, {.name = "Window"}});
  store.SetSymbolName(0, 1, std::string(199, 'A').c_str());
  Open(0);
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    Edit(dialog, IDC_SYMBOL_NAME)->setText(QString::fromStdString(longName));
    ClickDlgButton(window, IDOK);  // its first 199 bytes are the other symbol's name
    Edit(dialog, IDC_SYMBOL_NAME)->setText(QString::fromStdString("b" + longName));
    ClickDlgButton(window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(std::string(store.GetSymbolName(0, 0)), "b" + std::string(198, 'a'));
}

// Next on the last symbol applies the checkbox and reloads symbol 1, and Previous twice stops at
// 0; Escape drops the description typed after the last apply, but the deletion applied earlier
// stays and the library is modified.
TEST_F(SymbolPropertiesTest, NextAndPreviousStopAtTheEndsAndEscapeKeepsApplied) {
  LoadLibrary({{.name = "Door"}, {.name = "Window"}});
  Open(1);
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    auto* deleted = qobject_cast<QCheckBox*>(dialog.GetDlgItem(IDC_DELETED));
    deleted->setChecked(true);
    ClickDlgButton(window, IDC_NEXT_SYMBOL);  // the last: applies and reloads it
    EXPECT_EQ(dialog.symbol, 1);
    EXPECT_TRUE(deleted->isChecked());
    ClickDlgButton(window, IDC_PREVIOUS_SYMBOL);
    ClickDlgButton(window, IDC_PREVIOUS_SYMBOL);  // symbol 0 stays
    EXPECT_EQ(dialog.symbol, 0);
    EXPECT_EQ(Edit(dialog, IDC_SYMBOL_NAME)->text(), QStringLiteral("Door"));
    Edit(dialog, IDC_DESCRIPTION)->setText("Not applied");
    PressKey(window, Qt::Key_Escape);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(store.IsSymbolDeleted(0, 1));
  EXPECT_STREQ(store.GetSymbolDescription(0, 0), "");
  EXPECT_TRUE(store.IsLibraryModified(0));
}

TEST_F(SymbolPropertiesTest, ThumbnailDrawnOneToOneAndCentred) {
  LoadLibrary({{.name = "Door", .scale = 1, .colour = 2, .squareFrom = 0, .squareTo = 48},
               {.name = "Blank", .scale = 1, .withThumbnail = false}});
  Open(0);
  dialog.UpdateData(FALSE);
  dialog.LoadFields();
  QWidget* thumbnail = dialog.GetDlgItem(IDC_THUMBNAIL);
  thumbnail->resize(70, 60);  // a client area of 66 x 56 inside the sunken edge
  QImage image = thumbnail->grab().toImage();
  // The 48 x 48 picture starts at 2 + (66 - 48) / 2 = 11 across and 2 + (56 - 48) / 2 = 6 down.
  EXPECT_EQ(image.pixelColor(11, 6), QColor(0, 0, 255));
  // 58 = 11 + 48 - 1 across and 53 = 6 + 48 - 1 down is the picture's last pixel; one pixel beyond
  // either edge is not blue.
  EXPECT_EQ(image.pixelColor(58, 53), QColor(0, 0, 255));
  EXPECT_NE(image.pixelColor(10, 6), QColor(0, 0, 255));
  EXPECT_NE(image.pixelColor(59, 53), QColor(0, 0, 255));
  EXPECT_NE(image.pixelColor(11, 54), QColor(0, 0, 255));

  // Only the index changes, with no reload: the next grab paints symbol 1 straight from the store.
  dialog.symbol = 1;  // no thumbnail: nothing drawn, nothing reported
  QImage blank = thumbnail->grab().toImage();
  EXPECT_NE(blank.pixelColor(30, 30), QColor(0, 0, 255));
  EXPECT_TRUE(boxes.empty());
}

// Each forged thumbnail must paint exactly as the blank symbol does, and no box may report it.
TEST_F(SymbolPropertiesTest, ThumbnailWhoseColourTableOutrunsItsBytesIsNotDrawn) {
  std::vector<ShellSymbol> symbols{{.name = "Blank", .withThumbnail = false}};
  for (std::vector<BYTE>& dib : ForgedColourCountThumbnails())
    symbols.push_back({.name = "Forged" + std::to_string(symbols.size()), .rawThumbnail = dib});
  LoadLibrary(symbols);
  Open(IndexOf(store, "Blank"));
  dialog.UpdateData(FALSE);
  dialog.LoadFields();
  QWidget* thumbnail = dialog.GetDlgItem(IDC_THUMBNAIL);
  thumbnail->resize(70, 60);
  const QImage blank = thumbnail->grab().toImage();
  for (size_t i = 1; i < symbols.size(); ++i) {
    SCOPED_TRACE(symbols[i].name);
    dialog.symbol = IndexOf(store, symbols[i].name.c_str());
    EXPECT_EQ(thumbnail->grab().toImage(), blank);
  }
  EXPECT_TRUE(boxes.empty());
}

// With no symbols, the typed name, Next and OK write nothing, so the library stays unmodified.
TEST_F(SymbolPropertiesTest, LibraryWithoutSymbolsShowsAndWritesNothing) {
  LoadLibrary({});
  Open(0);
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    Edit(dialog, IDC_SYMBOL_NAME)->setText("Ghost");
    ClickDlgButton(window, IDC_NEXT_SYMBOL);
    ClickDlgButton(window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(store.IsLibraryModified(0));
}

// The trailing separator is dropped from the preset; a plain file, an empty field and a missing
// folder are each refused with a box that leaves the dialog open and the focus on the field; a
// real folder with a trailing slash is accepted and stored without the slash.
TEST_F(ShellDialogTest, FolderDialogDropsTrailingSeparatorAndWantsAFolder) {
  std::string file = folder.path() + "/plain.txt";
  std::ofstream(file) << "x";
  CSelectFolder dialog;
  dialog.folder = folder.path() + "/";
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    QLineEdit* field = Edit(dialog, IDC_FOLDER);
    EXPECT_EQ(field->text().toStdString(), folder.path());
    for (const std::string& bad : {file, std::string(), folder.path() + "/gone/"}) {
      field->setText(QString::fromStdString(bad));
      ClickDlgButton(window, IDOK);
      EXPECT_TRUE(window->isVisible()) << bad;
    }
    EXPECT_TRUE(field->hasFocus());
    field->setText(QString::fromStdString(folder.path() + "/"));
    ClickDlgButton(window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.folder, folder.path());
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Please Select a Valid Folder");
  EXPECT_EQ(boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(ShellDialogTest, FolderDialogCancelEndsWhateverTheField) {
  CSelectFolder dialog;
  ModalDriver driver;
  // Closing the window counts as cancel, and no check runs, so no box appears.
  driver.Then([&](QWidget* window) { window->close(); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(boxes.empty());
}

class SelectLibraryTest : public ShellDialogTest {
 protected:
  // Libraries in store (file name) order with these descriptions.
  void Libraries(const std::vector<const char*>& descriptions) {
    // The first letter is incremented for each library, giving a.kvsl, b.kvsl and so on, so the
    // descriptions follow file-name order.
    char name[] = "a.kvsl";
    for (const char* description : descriptions) {
      ASSERT_TRUE(WriteShellLibrary(folder.path() + "/" + name, description, {}));
      ++name[0];
    }
    ASSERT_EQ(store.ScanFolder(folder.path().c_str()), TRUE);
    ASSERT_EQ(store.GetLibraryCount(), static_cast<int>(descriptions.size()));
  }
  // Runs the dialog from `current`, picks list entry `entry` and presses OK.
  std::vector<std::string> Run(int current, int entry, BOOL move = FALSE) {
    CSelectLibrary dialog;
    dialog.store = &store;
    dialog.currentLibrary = current;
    dialog.moveMode = move;
    std::vector<std::string> listed;
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
      for (int i = 0; i < dialog.libraryList.GetCount(); ++i)
        listed.push_back(dialog.libraryList.GetText(i));
      // The first list entry is always preselected.
      EXPECT_EQ(dialog.libraryList.GetCurSel(), 0);
      group = dialog.GetDlgItemText(IDC_LIBRARY_GROUP);
      dialog.libraryList.SetCurSel(entry);
      ClickDlgButton(window, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    chosen = dialog.chosenLibrary;
    return listed;
  }
  int chosen = -2;
  std::string group;
};

// From library 0 (Valves) the others are listed sorted, and entry 0, Flanges, maps back to store
// index 2; from library 1 in move mode, entry 1, Valves, maps back to index 0.
TEST_F(SelectLibraryTest, ListsOtherLibrariesSortedAndMapsBackToStoreOrder) {
  Libraries({"Valves", "pipes", "Flanges"});
  EXPECT_EQ(Run(0, 0), (std::vector<std::string>{"Flanges", "pipes"}));
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(group, "Copy selected symbol to another library");
  EXPECT_EQ(Run(1, 1, TRUE), (std::vector<std::string>{"Flanges", "Valves"}));
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(group, "Move selected symbol to another library");
}

TEST_F(SelectLibraryTest, SharedDescriptionsGiveTheFirstOtherLibrary) {
  Libraries({"Same", "Same", "Other", "Same"});
  // The current library's twin is listed once and gives the other one.
  EXPECT_EQ(Run(0, 1), (std::vector<std::string>{"Other", "Same", "Same"}));
  // Entries 1 and 2 both name "Same" and both give store index 1, the first library with that
  // description other than the current one.
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(Run(0, 2), (std::vector<std::string>{"Other", "Same", "Same"}));
  EXPECT_EQ(chosen, 1);
}

// Empty text and an ampersand pass through unchanged; 250 characters are cut to 199.
TEST_F(ShellDialogTest, DescriptionDialogShowsPresetAndCutsLongText) {
  struct Case {
    std::string typed;
    std::string result;
  } cases[] = {{"", ""},
               {"Pipes & Valves", "Pipes & Valves"},
               {std::string(250, 'x'), std::string(199, 'x')}};
  for (const Case& c : cases) {
    CDescription dialog;
    dialog.description = "Current";
    ModalDriver driver;
    driver.Then([&](QWidget* window) {
      EXPECT_EQ(Edit(dialog, IDC_DESCRIPTION)->text(), QStringLiteral("Current"));
      Edit(dialog, IDC_DESCRIPTION)->setText(QString::fromStdString(c.typed));
      ClickDlgButton(window, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.description, c.result);
  }
}

// Registered as the https handler, it records each URL instead of passing it on; open must be a
// slot because QDesktopServices calls it by name.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened << url; }
};

TEST_F(ShellDialogTest, AboutBoxLinkOpensTheMakersAddress) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  CAboutDlg dialog;
  ModalDriver driver;
  driver.Then([&](QWidget* window) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("About KvZozOriVaradid"));
    qobject_cast<QPushButton*>(dialog.GetDlgItem(IDC_COMPANY_URL))->click();
    // Return presses the default button, which closes the box with IDOK.
    PressKey(window, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Removed before the catcher goes out of scope, so later URLs are not sent to a destroyed
  // object.
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(catcher.opened.size(), 1);
  EXPECT_EQ(catcher.opened[0].host().toStdString(), "www.kestrova.example");
}

}  // namespace

#include "library_dialogs_test.moc"
