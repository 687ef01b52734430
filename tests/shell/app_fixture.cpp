/*
 * Helpers that run the application inside the test's own process: a polling wait on the event
 * loop, driver answers for the folder dialog and message boxes, and the AppTest fixture's steps.
 * SetUp points the toolkit at the resources and clears two profile sections before any start.
 * StartWith writes the libraries, stores the folder in the profile and then starts. TearDown quits
 * unless the test already did, then fails the test if the driver still reports a window nobody
 * answered. State, Run and SelectItems all go through the frame the application built, so they
 * need a successful start first.
 */
#include "tests/shell/app_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>

#include "platform/toolkit/dialog.h"
#include "platform/toolkit/profile.h"
#include "resources/resources.h"
#include "shell/child_view.h"

// Checks done() first and the clock only after it returns false, so a condition that already holds
// returns true even with a time-out of zero.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    // Events are processed here so modal windows and queued work keep moving while the test waits.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

namespace {

// Null for any window that is not a toolkit dialog, which lets the answers below tell the folder
// dialog from other windows.
QLineEdit* FolderField(QWidget* window) {
  CDialog* dialog = CDialog::FromWindow(window);
  return dialog != nullptr ? qobject_cast<QLineEdit*>(dialog->GetDlgItem(IDC_FOLDER)) : nullptr;
}

}  // namespace

std::function<void(QWidget*)> ChooseFolder(const std::string& folder, QString* preset) {
  return [folder, preset](QWidget* window) {
    QLineEdit* field = FolderField(window);
    ASSERT_NE(field, nullptr) << "not the folder dialog";
    // The preset is read before the field is overwritten, so it holds what the dialog showed when
    // it opened.
    if (preset != nullptr) *preset = field->text();
    field->setText(QString::fromStdString(folder));
    ClickDlgButton(window, IDOK);
  };
}

std::function<void(QWidget*)> PressCancel(QString* preset) {
  return [preset](QWidget* window) {
    if (preset != nullptr) {
      QLineEdit* field = FolderField(window);
      ASSERT_NE(field, nullptr) << "not the folder dialog";
      *preset = field->text();
    }
    ClickDlgButton(window, IDCANCEL);
  };
}

std::function<void(QWidget*)> AnswerBox(int button, std::vector<SeenBox>* seen) {
  return [button, seen](QWidget* box) {
    // Text and caption are recorded before the answer is given.
    seen->push_back({MessageBoxText(box), MessageBoxCaption(box)});
    AnswerMessageBox(box, button);
  };
}

void AppTest::SetUp() {
  AfxSetResourceModule(&KvResources());
  AfxSetProfileApplication(app.GetAppName());
  AfxSetRegistryKey("Kestrova Software");
  // Removing both sections means each test starts with no library folder and no window layout left
  // by an earlier test.
  AfxDeleteProfileSection("Library");
  AfxDeleteProfileSection("GUI10");
}

void AppTest::TearDown() {
  // A test that called Quit itself has set ended, so the frame is not closed a second time.
  if (!ended) Quit();
  EXPECT_EQ(driver.Unanswered(), 0) << "a window came up that the test did not answer";
}

void AppTest::SetProfileFolder(const std::string& path) {
  AfxWriteProfileString("Library", "Folder", path.c_str());
}

void AppTest::WriteLibraries(const std::vector<std::string>& descriptions, int symbols) {
  for (size_t i = 0; i < descriptions.size(); ++i) {
    std::vector<ShellSymbol> list;
    for (int s = 0; s < symbols; ++s) {
      ShellSymbol symbol;
      symbol.name = "Sym" + std::to_string(s);  // equal lengths keep the element order
      list.push_back(symbol);
    }
    // Files are named by position, a.kvsl, b.kvsl and so on, so the store's file-name order
    // matches the order of the descriptions.
    ASSERT_TRUE(WriteShellLibrary(folder.File(std::string(1, char('a' + i)) + ".kvsl"),
                                  descriptions[i], list));
  }
}

BOOL AppTest::Start() { return app.InitInstance(); }

void AppTest::Quit() {
  if (CMainFrame* frame = Frame()) {
    frame->close();
    delete frame;
  }
  app.ExitInstance();
  // Set even when no frame existed, so TearDown does not quit again.
  ended = true;
}

CMainFrame* AppTest::StartWith(const std::vector<std::string>& descriptions, int symbols) {
  WriteLibraries(descriptions, symbols);
  SetProfileFolder(folder.path());
  EXPECT_TRUE(Start());
  EXPECT_NE(Frame(), nullptr);
  return Frame();
}

CommandState AppTest::State(UINT id) {
  CommandState state(id);
  state.DoUpdate(Frame(), TRUE);
  return state;
}

void AppTest::SelectItems(const std::vector<int>& items) {
  QListWidget* list = Frame()->GetSymbolView()->GetListCtrl();
  list->clearSelection();
  for (int item : items) list->item(item)->setSelected(true);
  // Only the first row is reported to the frame, and it is mapped to a symbol index through the
  // view because list rows skip deleted symbols.
  Frame()->SelectSymbol(Frame()->GetSymbolView()->GetItemSymbolIndex(items.front()));
}

// Returns "(none)" when the profile holds no folder.
std::string AppTest::ProfileFolder() { return AfxGetProfileString("Library", "Folder", "(none)"); }
