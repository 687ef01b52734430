// The application started in-process: start-up paths, the library bar, switching libraries,
// the save questions at the end and the looks.
#include <QToolButton>
#include <filesystem>

#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/visualmanager.h"
#include "shell/child_view.h"
#include "shell/preview_pane.h"
#include "store/library_store.h"
#include "tests/common/code_page_scope.h"
#include "tests/shell/app_fixture.h"

namespace {

using Startup = AppTest;

// With no folder in the profile, Start asks for one. `preset` starts as a sentinel so that the
// empty check proves the dialog's field was read. Cancelling means Start fails, no frame exists,
// and Quit writes no folder.
TEST_F(Startup, NoFolderInTheProfileAndCancelEndsTheRunLeavingAnEmptyValue) {
  QString preset = "(not shown)";
  driver.Then(PressCancel(&preset));
  EXPECT_FALSE(Start());
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(preset, "");
  Quit();
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(ProfileFolder(), "");
}

// The profile points at a folder that does not exist. The dialog opens with an empty field rather
// than that stale path, and the folder chosen there is the one written back on Quit.
TEST_F(Startup, StaleFolderAsksWithAnEmptyFieldAndTheChosenFolderIsShownAndKept) {
  WriteLibraries({"Doors", "Pipes & Valves", "Windows"});
  SetProfileFolder(folder.File("gone"));
  QString preset = "(not shown)";
  driver.Then(ChooseFolder(folder.path(), &preset));
  ASSERT_TRUE(Start());
  EXPECT_EQ(preset, "");

  CBCGPOutlookBarPane& pane = Frame()->GetLibraryPane();
  ASSERT_EQ(pane.GetCount(), 3);
  EXPECT_EQ(Frame()->GetScannedLibraryCount(), 3);
  // Buttons carry consecutive command ids from ID_LIBRARY_FIRST in scan order, e.g. the third
  // button is ID_LIBRARY_FIRST + 2.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pane.GetButtonCommand(i), ID_LIBRARY_FIRST + i);
  // The doubled ampersand shows one "&" and makes no mnemonic.
  EXPECT_EQ(pane.GetButton(1)->text(), "Pipes && Valves");
  EXPECT_EQ(Frame()->GetLibraryBar().GetBarName(), "Outlook Bar");
  EXPECT_EQ(Frame()->windowTitle(), "Kestrova Symbol Library Manager");
  EXPECT_EQ(Frame()->GetActiveLibrary(), 0);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 3);
  Quit();
  EXPECT_EQ(ProfileFolder(), folder.path());
}

// A library folder named outside ASCII: its libraries in the host's names, and its ANSI path.
class StartupOutsideAscii : public AppTest {
 protected:
  // Writes one library as a.kvsl, then moves it into a subfolder and renames it, both with UTF-8
  // byte names, so the scan must handle non-ASCII names at two levels.
  void SetUp() override {
    AppTest::SetUp();
    WriteLibraries({"Doors"});
    std::filesystem::create_directory(folder.File("T\xC3\xBCren"));
    std::filesystem::rename(folder.File("a.kvsl"), folder.File("T\xC3\xBCren/caf\xC3\xA9.kvsl"));
  }
  // The profile is checked only after Quit, since that is where the folder is written back.
  void ExpectTheLibraryShown() {
    EXPECT_EQ(Frame()->GetScannedLibraryCount(), 1);
    EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 3);
    Quit();
    EXPECT_EQ(ProfileFolder(), ansiFolder);
  }
  // The code page is set for the fixture's whole life, before SetUp and every test body run.
  CodePageScope codePage{1252};
  // The same folder spelled in code-page-1252 bytes. Whichever spelling reached the application,
  // this is the spelling expected in the profile.
  const std::string ansiFolder = folder.File("T\xFCren");
};

TEST_F(StartupOutsideAscii, TheProfilesFolderIsFound) {
  SetProfileFolder(ansiFolder);
  ASSERT_TRUE(Start());
  ExpectTheLibraryShown();
}

TEST_F(StartupOutsideAscii, TheFolderChosenInTheDialogIsScannedAndKept) {
  driver.Then(ChooseFolder(folder.File("T\xC3\xBCren")));
  ASSERT_TRUE(Start());
  ExpectTheLibraryShown();
}

// Both the error box and the folder dialog come after Start has returned, so the test waits for
// the driver to finish. The dialog is preset to the file's path, and the frame keeps running with
// zero libraries.
TEST_F(Startup, AFileInsteadOfAFolderReportsNoLibrariesThenOffersTheFolderDialog) {
  std::string file = folder.File("notes.txt");
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  SetProfileFolder(file);
  std::vector<SeenBox> boxes;
  QString preset;
  driver.Then(AnswerBox(IDOK, &boxes)).Then(PressCancel(&preset));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QString::fromStdString("No libraries found in the following folder: \"" + file + "\""));
  EXPECT_EQ(boxes[0].caption, "Libraries Not Found Error");
  EXPECT_EQ(preset, QString::fromStdString(file));
  EXPECT_EQ(Frame()->GetScannedLibraryCount(), 0);
  EXPECT_EQ(Frame()->GetLibraryPane().GetCount(), 0);
}

// The profile folder holds no libraries, while three libraries sit in a separate folder. The
// dialog opens on the old folder, and choosing the other folder rebuilds the bar to three buttons
// and replaces the profile entry.
TEST_F(Startup, AnEmptyFolderLeadsToTheFolderDialogWhoseChoiceRebuildsTheBar) {
  TestFolder libraries;
  std::vector<ShellSymbol> symbols(2);
  symbols[0].name = "Sym0";
  symbols[1].name = "Sym1";
  for (const char* name : {"x", "y", "z"})
    ASSERT_TRUE(WriteShellLibrary(libraries.File(std::string(name) + ".kvsl"), name, symbols));
  SetProfileFolder(folder.path());
  std::vector<SeenBox> boxes;
  QString preset;
  driver.Then(AnswerBox(IDOK, &boxes)).Then(ChooseFolder(libraries.path(), &preset));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitUntil([&] { return Frame()->GetLibraryPane().GetCount() == 3; }));
  EXPECT_EQ(preset, QString::fromStdString(folder.path()));
  EXPECT_EQ(Frame()->GetActiveLibrary(), 0);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 2);
  Quit();
  EXPECT_EQ(ProfileFolder(), libraries.path());
}

// The third library has four symbols. Switching to it after selecting symbol 1 resets the
// selection to 0, and the preview pane follows both the library and the symbol.
TEST_F(AppTest, LibraryButtonsSwitchTheActiveLibrary) {
  WriteLibraries({"Doors", "Pipes"}, 2);
  std::vector<ShellSymbol> four(4);
  for (int i = 0; i < 4; ++i) four[i].name = "Win" + std::to_string(i);
  ASSERT_TRUE(WriteShellLibrary(folder.File("c.kvsl"), "Windows", four));
  SetProfileFolder(folder.path());
  ASSERT_TRUE(Start());
  Frame()->SelectSymbol(1);
  Run(ID_LIBRARY_FIRST + 2);
  EXPECT_EQ(Frame()->GetActiveLibrary(), 2);
  EXPECT_EQ(Frame()->GetSelectedSymbol(), 0);
  EXPECT_EQ(Frame()->GetPreviewPane()->GetLibrary(), 2);
  EXPECT_EQ(Frame()->GetPreviewPane()->GetSymbol(), 0);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 4);
}

// Only changed libraries are asked about, in library order. The first is answered No and the
// second Yes, so a fresh store scanning the folder sees the old description for library 0 and the
// new one for library 1.
TEST_F(AppTest, ClosingAsksForEveryChangedLibraryInOrderAndSavesOnYesOnly) {
  StartWith({"Doors", "Pipes", "Windows"});
  Run(ID_LIBRARY_FIRST + 1);  // loads library 1 so that it can be saved
  CLibraryStore* store = Frame()->GetStore();
  store->SetLibraryDescription(0, "Doors 2");
  store->SetLibraryDescription(1, "Pipes 2");
  std::vector<SeenBox> boxes;
  driver.Then(AnswerBox(IDNO, &boxes)).Then(AnswerBox(IDYES, &boxes));
  Quit();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Library \"Doors 2\" is changed, save ?");
  EXPECT_EQ(boxes[1].text, "Library \"Pipes 2\" is changed, save ?");
  EXPECT_EQ(boxes[0].caption, "KvZozOriVaradid");

  CLibraryStore again;
  ASSERT_TRUE(again.ScanFolder(folder.path().c_str()));
  EXPECT_STREQ(again.GetLibraryDescription(0), "Doors");
  EXPECT_STREQ(again.GetLibraryDescription(1), "Pipes 2");
}

// The XP tab flag is cleared first, so seeing it true later proves that switching to the 2000 look
// set it. Each look change is written to the profile at once, and the radio mark moves with it.
TEST_F(AppTest, StoredLookIsAppliedMarkedAndWrittenBackAndEveryChangeIsWritten) {
  AfxWriteProfileInt("GUI10", "AppLook", ID_VIEW_APPLOOK_WINXP);
  CBCGPVisualManager::m_b3DTabsXPTheme = FALSE;
  StartWith({"Doors"});
  EXPECT_STREQ(CBCGPVisualManager::GetInstance()->GetName(), "Windows XP");
  EXPECT_EQ(AfxGetProfileInt("GUI10", "AppLook", 0), int(ID_VIEW_APPLOOK_WINXP));
  EXPECT_EQ(State(ID_VIEW_APPLOOK_WINXP).radio, TRUE);
  EXPECT_EQ(State(ID_VIEW_APPLOOK_2003).radio, FALSE);

  Run(ID_VIEW_APPLOOK_2000);
  EXPECT_STREQ(CBCGPVisualManager::GetInstance()->GetName(), "Office 2000");
  EXPECT_EQ(AfxGetProfileInt("GUI10", "AppLook", 0), int(ID_VIEW_APPLOOK_2000));
  EXPECT_TRUE(CBCGPVisualManager::m_b3DTabsXPTheme);
  EXPECT_EQ(State(ID_VIEW_APPLOOK_2000).radio, TRUE);
}

// The profile read defaults to 0 when no look is stored; start-up then writes the Office 2003 look
// id.
TEST_F(AppTest, WithoutAStoredLookTheOffice2003LookIsWritten) {
  StartWith({"Doors"});
  EXPECT_EQ(AfxGetProfileInt("GUI10", "AppLook", 0), int(ID_VIEW_APPLOOK_2003));
  EXPECT_STREQ(CBCGPVisualManager::GetInstance()->GetName(), "Office 2003");
}

// Each toggle runs twice, so both bars end visible and checked again, which the final hidden check
// relies on.
TEST_F(AppTest, BarTogglesHideAndShowTheirBarsWithCheckMarks) {
  StartWith({"Doors"});
  Frame()->show();
  for (UINT id : {ID_VIEW_LIBRARY_BAR, ID_VIEW_CAPTION_BAR}) {
    EXPECT_EQ(State(id).check, 1) << id;
    Run(id);
    EXPECT_EQ(State(id).check, 0) << id;
    Run(id);
    EXPECT_EQ(State(id).check, 1) << id;
  }
  EXPECT_FALSE(Frame()->GetLibraryBar().isHidden());
}

// The popup holds one ID_VIEW_TOOLBARS placeholder. In customize mode the frame refuses to show
// it. Otherwise the placeholder is replaced by the toolbar list, and index 2 is left unchecked
// here.
TEST_F(AppTest, ToolbarsPopupIsFilledFromTheToolbarMenuAndShutWhileCustomizing) {
  StartWith({"Doors"});
  // "&Toolbars" as the menu bar opens it: its one placeholder item.
  CBCGPPopupMenu popup(Frame());
  CBCGPPopupMenu* toolbars = &popup;
  popup.addAction(AfxCreateCommandAction(ID_VIEW_TOOLBARS, "", Frame(), &popup));

  CBCGPToolBar::SetCustomizeMode(TRUE);
  EXPECT_FALSE(Frame()->OnShowPopupMenu(toolbars));
  CBCGPToolBar::SetCustomizeMode(FALSE);
  EXPECT_TRUE(Frame()->OnShowPopupMenu(toolbars));
  EXPECT_LT(toolbars->CommandToIndex(ID_VIEW_TOOLBARS), 0);
  EXPECT_EQ(toolbars->CommandToIndex(ID_VIEW_TOOLBAR), 0);
  EXPECT_EQ(toolbars->CommandToIndex(ID_VIEW_LIBRARY_BAR), 1);
  EXPECT_EQ(toolbars->CommandToIndex(ID_VIEW_CUSTOMIZE), 3);
}

}  // namespace
