// The "Create New Symbol Library" dialog driven offscreen, with component doubles.
#include "shell/new_library_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/toolkit/resource.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"
#include "tests/common/code_page_scope.h"
#include "tests/common/modal_driver.h"
#include "tests/import/component_doubles.h"
#include "tests/import/library_fixture.h"

// Fontconfig keeps caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Reads the whole file as bytes. A missing file gives an empty string, which is why callers check
// for emptiness to prove a file exists.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One QApplication serves the whole process, created on first use and never deleted. argc and argv
// are static because QApplication keeps referring to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "new_library_dialog_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class NewLibraryDialog : public testing::Test {
 protected:
  // The application and the resource module must both exist before any dialog is constructed.
  void SetUp() override {
    App();
    AfxSetResourceModule(&KvResources());
  }

  // Runs the dialog: `fill` types into it, then "&Generate" is pressed.
  int Generate(CNewLibrary* dialog, const char* drawing, const char* description,
               const std::string& name) {
    // The driver's step runs once the modal dialog is up. If IDOK was refused and the dialog is
    // still visible, it is ended with IDCANCEL, so every refusal returns IDCANCEL instead of
    // hanging.
    ModalDriver driver;
    driver.Then([&](QWidget*) {
      dialog->SetDlgItemText(IDC_DRAWING_FILE, drawing);
      dialog->SetDlgItemText(IDC_LIBRARY_DESCRIPTION, description);
      dialog->SetDlgItemText(IDC_LIBRARY_NAME, name.c_str());
      dialog->OnCommand(IDOK);
      if (dialog->GetWindow()->isVisible()) dialog->EndDialog(IDCANCEL);
    });
    int result = dialog->DoModal();
    EXPECT_TRUE(driver.Done());
    return result;
  }

  TempFolder folder;
  // `scenario` feeds the component doubles; `capture` collects the texts of message boxes the
  // dialog raises.
  Scenario scenario;
  MessageCapture capture;
};

}  // namespace

// The second constructor argument supplies the library folder. Focusing an empty name field
// proposes that folder plus the drawing's name without its last extension, e.g.
// "C:\Dwg\Doors.old.dwg" gives "/libs/Doors.old". A typed name survives later focus events.
TEST_F(NewLibraryDialog, FocusingTheNameProposesOneInTheLibraryFolder) {
  CNewLibrary dialog(nullptr, [] { return std::string("/libs"); });
  ModalDriver driver;
  std::string proposed, kept;
  driver.Then([&](QWidget*) {
    dialog.SetDlgItemText(IDC_DRAWING_FILE, "C:\\Dwg\\Doors.old.dwg");
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(dialog.GetDlgItem(IDC_LIBRARY_NAME), &focusIn);
    proposed = dialog.GetDlgItemText(IDC_LIBRARY_NAME);
    dialog.SetDlgItemText(IDC_LIBRARY_NAME, "Mine");
    QApplication::sendEvent(dialog.GetDlgItem(IDC_LIBRARY_NAME), &focusIn);
    kept = dialog.GetDlgItemText(IDC_LIBRARY_NAME);
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(proposed, "/libs/Doors.old");
  EXPECT_EQ(kept, "Mine");
}

// Only the first empty field is reported. With the drawing given and the name still empty, the
// next message concerns the name.
TEST_F(NewLibraryDialog, EmptyFieldsAreRefusedOneAtATime) {
  CNewLibrary dialog;
  EXPECT_EQ(Generate(&dialog, "", "", ""), IDCANCEL);
  EXPECT_EQ(capture.texts, std::vector<std::string>{"Need a drawing file to process"});
  capture.texts.clear();
  EXPECT_EQ(Generate(&dialog, "/d/Doors.dwg", "Doors", ""), IDCANCEL);
  EXPECT_EQ(capture.texts,
            std::vector<std::string>{"Destination symbol library file name not given!"});
}

// Three blocks are counted and processed, but the "Main" block is not stored when other blocks
// exist, leaving only A and B in the file.
TEST_F(NewLibraryDialog, GeneratesALibraryFromTheBlocks) {
  scenario.blocks = {{u"A", 4000, 2000}, {u"Main", 10, 10}, {u"B", 100, 50}};
  DoubleComponents doubles(&scenario);
  CNewLibrary dialog;
  ASSERT_EQ(Generate(&dialog, "/d/Doors.dwg", "Doors", folder.File("Doors")), IDOK);
  EXPECT_TRUE(capture.texts.empty());
  EXPECT_EQ(dialog.totalText, "3");
  EXPECT_EQ(dialog.processedText, "3");
  // The last block's picture (a black box) stands in the preview, stretched to it.
  auto* preview = dialog.GetDlgItem(IDC_GENERATION_PREVIEW)->findChild<QLabel*>();
  ASSERT_NE(preview, nullptr);
  QImage shown = preview->pixmap().toImage();
  ASSERT_FALSE(shown.isNull());
  // The centre pixel is checked because the picture is stretched over the preview's whole area.
  EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::black));
  std::map<std::string, StoredSymbol> symbols = ReadLibrary(folder.File("Doors.kvsl"));
  EXPECT_EQ(symbols.size(), 2u);
  EXPECT_TRUE(symbols.count("A") && symbols.count("B"));
}

// A zero-interval timer fires whenever the event loop gets a turn. It records "processed/total"
// only while the wait cursor is overridden, so intermediate counts prove the display is updated
// mid-run and the cursor is restored afterwards.
TEST_F(NewLibraryDialog, TheCountsShowDuringTheRunUnderTheBusyCursor) {
  scenario.blocks = {{u"A", 100, 50}, {u"B", 100, 50}, {u"C", 100, 50}};
  DoubleComponents doubles(&scenario);
  CNewLibrary dialog;
  // What the dialog shows whenever the event loop gets a turn while the run holds the cursor.
  std::vector<std::string> shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor != nullptr && cursor->shape() == Qt::WaitCursor)
      shown.push_back(dialog.GetDlgItemText(IDC_PROCESSED_SYMBOLS) + "/" +
                      dialog.GetDlgItemText(IDC_TOTAL_SYMBOLS));
  });
  watch.start(0);
  ASSERT_EQ(Generate(&dialog, "/d/Doors.dwg", "Doors", folder.File("Doors")), IDOK);
  watch.stop();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "1/3"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "2/3"), shown.end());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// When "Main" is the only block, it becomes one symbol named after the drawing: "/d/Doors.old.dwg"
// gives "Doors".
TEST_F(NewLibraryDialog, ADrawingOfOnlyMainGivesOneSymbol) {
  scenario.blocks = {{u"Main", 10, 10}};
  DoubleComponents doubles(&scenario);
  CNewLibrary dialog;
  ASSERT_EQ(Generate(&dialog, "/d/Doors.old.dwg", "Doors", folder.File("Doors")), IDOK);
  EXPECT_EQ(dialog.totalText, "1");
  EXPECT_EQ(dialog.processedText, "1");
  std::map<std::string, StoredSymbol> symbols = ReadLibrary(folder.File("Doors.kvsl"));
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_TRUE(symbols.count("Doors"));
}

TEST_F(NewLibraryDialog, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  // The second name is ANSI text outside ASCII, whose file the host names in UTF-8.
  CodePageScope codePage(1252);
  struct Case {
    std::string name, hostName;
  };
  // `hostName` is the name the file actually has on disk; for the second case it differs in bytes
  // from `name`.
  for (const Case& c : {Case{"Doors", "Doors.kvsl"}, Case{"Caf\xE9", "Caf\xC3\xA9.kvsl"}}) {
    scenario.blocks = {{u"A", 4000, 2000}};
    DoubleComponents doubles(&scenario);
    const std::string path = folder.File(c.name + ".kvsl");
    ASSERT_TRUE(CreateEmptyLibrary(path, "Kept"));
    const std::string before = FileText(folder.File(c.hostName));
    ASSERT_FALSE(before.empty()) << c.hostName;
    for (int answer : {IDNO, IDYES}) {
      std::vector<MessageBoxRequest> asked;
      // The handler is swapped for each run and restored right after, so only the replace question
      // is answered with `answer`.
      MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        asked.push_back(request);
        return answer;
      });
      CNewLibrary dialog;
      const int result = Generate(&dialog, "/d/T\xFCr.dwg", "Doors", folder.File(c.name));
      SetMessageBoxHandler(previous);
      ASSERT_EQ(asked.size(), 1u) << c.hostName;
      EXPECT_EQ(asked[0].text, path + " already exists.\nDo you want to replace it?");
      EXPECT_EQ(asked[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
      if (answer == IDNO) {
        EXPECT_EQ(result, IDCANCEL);  // the dialog stayed open
        EXPECT_EQ(FileText(folder.File(c.hostName)), before);
      } else {
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(ReadLibrary(path).count("A"), 1u);
      }
    }
    // The drawing path given in 1252 bytes reaches the components as the corresponding UTF-16
    // path.
    EXPECT_EQ(scenario.openedPath, u"/d/T\u00FCr.dwg");
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Exactly two files remain, so neither answer left a file under another spelling of the name.
  EXPECT_EQ(names, (std::vector<std::string>{"Caf\xC3\xA9.kvsl", "Doors.kvsl"}));
}

// The drawing name in the first case and the library name in the second hold a character code page
// 1252 cannot encode. Decoy files named "?" must be neither opened nor overwritten, and each case
// is refused with its own message.
TEST_F(NewLibraryDialog, NamesTheCodePageCannotSpellReachNoOtherFile) {
  // "?" stands for what 1252 lacks: the files of that name must stay untouched.
  CodePageScope codePage(1252);
  scenario.blocks = {{u"A", 4000, 2000}};
  DoubleComponents doubles(&scenario);
  std::ofstream(folder.File("?.dxf")) << "another drawing";
  std::ofstream(folder.File("?.kvsl")) << "another library";
  struct Case {
    QString drawing, name;
    const char* message;
  };
  const QString base = QString::fromStdString(folder.path() + "/");
  const Case cases[] = {
      {base + QString::fromUtf8("\xCE\xA9.dxf"), base + "New", "File not found"},
      {base + "d.dxf", base + QString::fromUtf8("\xCE\xA9"), "Can't create library"}};
  for (const Case& c : cases) {
    CNewLibrary dialog;
    ModalDriver driver;
    driver.Then([&](QWidget*) {
      // Text is set on the line edits directly rather than through SetDlgItemText, so the
      // unencodable character reaches the dialog intact.
      for (auto [id, text] : {std::pair{IDC_DRAWING_FILE, c.drawing},
                              std::pair{IDC_LIBRARY_DESCRIPTION, QString("Doors")},
                              std::pair{IDC_LIBRARY_NAME, c.name}})
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(id))->setText(text);
      dialog.OnCommand(IDOK);
      if (dialog.GetWindow()->isVisible()) dialog.EndDialog(IDCANCEL);
    });
    capture.texts.clear();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(capture.texts, std::vector<std::string>{c.message});
  }
  // An empty opened path shows that neither case reached the drawing components.
  EXPECT_EQ(scenario.openedPath, u"");
  EXPECT_EQ(FileText(folder.File("?.dxf")), "another drawing");
  EXPECT_EQ(FileText(folder.File("?.kvsl")), "another library");
}
