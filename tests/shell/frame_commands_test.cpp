// The library and symbol commands of the main frame, driven in-process with their dialogs and
// questions answered by the modal driver.
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>
#include <fstream>

#include "platform/toolkit/dialog.h"
#include "shell/child_view.h"
#include "shell/file_dialog.h"
#include "shell/preview_pane.h"
#include "store/library_store.h"
#include "tests/import/component_doubles.h"
#include "tests/shell/app_fixture.h"

namespace {

using FrameCommands = AppTest;

// For 0, 1 and 2 libraries the running frame is pointed at a folder holding that many, and each
// command's update state is compared with the rule's column for that count.
TEST_F(FrameCommands, EnableRulesFollowTheNumberOfLibraries) {
  struct Rule {
    UINT id;
    bool withNone, withOne, withTwo;
  };
  // Both save commands stay disabled in every column because nothing has been modified yet.
  const Rule rules[] = {
      {ID_LIBRARY_PATH, true, true, true},
      {ID_LIBRARY_NEW, true, true, true},
      {ID_LIBRARY_DESCRIPTION, false, true, true},
      {ID_LIBRARY_SAVE, false, false, false},
      {ID_LIBRARY_SAVE_ALL, false, false, false},
      {ID_SYMBOL_ADD_FROM_FILE, false, true, true},
      {ID_SYMBOL_PROPERTIES, false, true, true},
      {ID_SYMBOL_MOVE, false, false, true},
      {ID_SYMBOL_COPY, false, false, true},
      {ID_SYMBOL_DELETE, false, true, true},
      {ID_SYMBOL_COPY_TO_CLIPBOARD, false, true, true},
  };
  // Each name serves as both the file name and the library description.
  std::vector<std::string> names = {"Doors", "Pipes"};
  for (size_t libraries = 0; libraries <= 2; ++libraries) {
    // Each count in a folder of its own, reached through "Select &Library Path...".
    TestFolder place;
    for (size_t i = 0; i < libraries; ++i) {
      std::vector<ShellSymbol> symbols(1);
      symbols[0].name = "Sym0";
      ASSERT_TRUE(WriteShellLibrary(place.File(names[i] + ".kvsl"), names[i], symbols));
    }
    // With no libraries the first start is used: a message box comes up and is answered OK, then
    // the folder dialog comes up and is cancelled; the wait lets both answers happen before any
    // state is read.
    if (libraries == 0) {
      std::vector<SeenBox> boxes;
      SetProfileFolder(place.path());
      driver.Then(AnswerBox(IDOK, &boxes)).Then(PressCancel());
      ASSERT_TRUE(Start());
      ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
    } else {
      // Later counts reuse the running application: the folder command switches to the new place,
      // and the scanned count confirms the switch before the rules are checked.
      driver.Then(ChooseFolder(place.path()));
      Run(ID_LIBRARY_PATH);
      ASSERT_EQ(Frame()->GetScannedLibraryCount(), int(libraries));
    }
    for (const Rule& rule : rules) {
      bool expected = libraries == 0 ? rule.withNone : libraries == 1 ? rule.withOne : rule.withTwo;
      EXPECT_EQ(State(rule.id).enabled, expected) << rule.id << " with " << libraries;
    }
  }
}

// Deleting a single selected symbol asks nothing; symbol 2 of library 0 is marked deleted and
// leaves the list, so 4 rows become 3, and the library becomes savable.
TEST_F(FrameCommands, DeleteOneSymbolWithoutAQuestion) {
  StartWith({"Doors"}, 4);
  SelectItems({2});
  Run(ID_SYMBOL_DELETE);
  EXPECT_TRUE(driver.Done());
  CLibraryStore* store = Frame()->GetStore();
  EXPECT_TRUE(store->IsSymbolDeleted(0, 2));
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 3);
  EXPECT_EQ(Frame()->GetSelectedSymbol(), 0);
  EXPECT_TRUE(State(ID_LIBRARY_SAVE).enabled);
  // The unsaved deletion makes the quit in TearDown ask about saving; No leaves the folder's files
  // as written.
  driver.Then(AnswerBox(IDNO, &seen));  // the question at the end
}

// Both rounds share one application: the first round starts it, and the second switches folders
// through the folder command.
TEST_F(FrameCommands, DeleteSeveralAsksAndDeletesAllOnYesNothingOnNo) {
  for (int answer : {IDYES, IDNO}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
    TestFolder place;
    std::vector<ShellSymbol> symbols(5);
    for (int i = 0; i < 5; ++i) symbols[i].name = "Sym" + std::to_string(i);
    ASSERT_TRUE(WriteShellLibrary(place.File("a.kvsl"), "Doors", symbols));
    // Frame() is null only before the first start.
    if (Frame() == nullptr) {
      SetProfileFolder(place.path());
      ASSERT_TRUE(Start());
    } else {
      // The deletions of the first round are still unsaved: not kept.
      std::vector<SeenBox> offers;
      // The first round answered Yes, so switching folders offers to save its deletions; No
      // discards them, which is why exactly one offer is expected.
      driver.Then(ChooseFolder(place.path())).Then(AnswerBox(IDNO, &offers));
      Run(ID_LIBRARY_PATH);
      EXPECT_EQ(offers.size(), 1u);
    }
    // Three rows of five are selected, so deletion asks first.
    SelectItems({1, 2, 3});
    std::vector<SeenBox> boxes;
    driver.Then(AnswerBox(answer, &boxes));
    Run(ID_SYMBOL_DELETE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Multiple Selection.\nContinue?");
    CLibraryStore* store = Frame()->GetStore();
    // Yes leaves 5 - 3 = 2 rows; No keeps all 5.
    int expected = answer == IDYES ? 2 : 5;
    EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), expected);
    EXPECT_EQ(store->IsLibraryModified(0) != 0, answer == IDYES);
    EXPECT_EQ(State(ID_LIBRARY_SAVE).enabled, answer == IDYES);
    EXPECT_EQ(Frame()->GetPreviewPane()->GetSymbol(), 0);
  }
}

TEST_F(FrameCommands, AddFromTwoFilesImportsBothInOrderAndKeepsTheActiveLibrary) {
  StartWith({"Doors", "Pipes"}, 2);
  // Makes the second library, Pipes, active before importing.
  Run(ID_LIBRARY_FIRST + 1);
  // Each file holds only a DXF end-of-file marker; the blocks the import sees come from the
  // scenario of the component doubles.
  for (const char* name : {"one.dxf", "two.dxf"}) std::ofstream(folder.File(name)) << "0\nEOF\n";
  Scenario scenario;
  scenario.blocks = {{u"BlkA", 100, 50}, {u"BlkB", 100, 50}};
  DoubleComponents doubles(&scenario);
  QString title;
  driver.Then([&](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    title = dialog->windowTitle();
    dialog->setDirectory(QString::fromStdString(folder.path()));
    // fileNameEdit is the line edit inside Qt's own file dialog; quoted names in it select several
    // files at once.
    auto* names = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(names, nullptr);
    names->setText("\"one.dxf\" \"two.dxf\"");
    static_cast<QDialog*>(dialog)->accept();
  });
  Run(ID_SYMBOL_ADD_FROM_FILE);
  EXPECT_EQ(title, "Select files to add");
  EXPECT_EQ(scenario.Count("OpenDrawing"), 2);
  // The last drawing opened is the second file, so the files are imported in the order given.
  EXPECT_TRUE(QString::fromStdU16String(scenario.openedPath).endsWith("two.dxf"));
  EXPECT_EQ(Frame()->GetActiveLibrary(), 1);
  // Pipes starts with 2 symbols and ends with 4 after both files, while it stays the active
  // library.
  EXPECT_EQ(Frame()->GetStore()->GetSymbolCount(1), 4);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 4);
}

TEST_F(FrameCommands, AddFromFileCancelledChangesNothing) {
  StartWith({"Doors"});
  // Rebuilding the store would clear this flag, so a flag still set after the cancel shows the
  // store was left as it was.
  Frame()->GetStore()->SetLibraryDescription(0, "Changed");
  driver.Then([](QWidget* window) { qobject_cast<QDialog*>(window)->reject(); });
  Run(ID_SYMBOL_ADD_FROM_FILE);
  EXPECT_TRUE(Frame()->GetStore()->IsLibraryModified(0));
  driver.Then(AnswerBox(IDNO, &seen));
}

// "Doors" (a.kvsl) with symbols Sym0 and Sym1 (Sym1's thumbnail is damaged: copying it fails) and
// "Pipes" (b.kvsl), chosen first in the destination list.
class CopyAndMove : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::vector<ShellSymbol> doors(2);
    doors[0].name = "Sym0";
    doors[1].name = "Sym1";
    // The damage applies only while secondCopyFails is true; MoveUnderOneName clears it in its
    // constructor, which runs before SetUp.
    doors[1].damagedThumbnail = secondCopyFails;
    ASSERT_TRUE(WriteShellLibrary(folder.File("a.kvsl"), "Doors", doors));
    std::vector<ShellSymbol> pipes(1);
    pipes[0].name = "Pip0";
    ASSERT_TRUE(WriteShellLibrary(folder.File("b.kvsl"), "Pipes", pipes));
    SetProfileFolder(folder.path());
    ASSERT_TRUE(Start());
  }
  // Counts through a fresh store scanning the folder, so the result shows what is on disk rather
  // than the frame's memory; -1 when no path ends with the name or its symbols fail to load.
  int SymbolsIn(const char* file) {
    CLibraryStore store;
    store.ScanFolder(folder.path().c_str());
    for (int i = 0; i < store.GetLibraryCount(); ++i)
      if (std::string(store.GetLibraryPath(i)).ends_with(file) && store.LoadSymbols(i))
        return store.GetSymbolCount(i);
    return -1;
  }
  void ChooseFirstLibrary() {
    // OK takes the preselected first entry, which from Doors is Pipes.
    driver.Then([](QWidget* w) { ClickDlgButton(w, IDOK); });
  }
  bool secondCopyFails = true;
};

class MoveUnderOneName : public CopyAndMove {
 protected:
  MoveUnderOneName() { secondCopyFails = false; }
};

// Copying only the damaged symbol fails without a rebuild: the unsaved description survives and
// Pipes keeps its 1 symbol.
TEST_F(CopyAndMove, OneFailingCopyKeepsTheStoreWithItsUnsavedChanges) {
  Frame()->GetStore()->SetLibraryDescription(0, "Unsaved");
  SelectItems({1});
  ChooseFirstLibrary();
  driver.Then(AnswerBox(IDNO, &seen));
  Run(ID_SYMBOL_COPY);
  EXPECT_TRUE(Frame()->GetStore()->IsLibraryModified(0));
  EXPECT_EQ(SymbolsIn("b.kvsl"), 1);
  driver.Then(AnswerBox(IDNO, &seen));
}

// With two symbols selected the store is rebuilt even though Sym1 fails: the description edit is
// lost, and Pipes gains only Sym0, 1 + 1 = 2.
TEST_F(CopyAndMove, CopyingTwoRebuildsEvenWhenACopyFails) {
  Frame()->GetStore()->SetLibraryDescription(0, "Unsaved");
  SelectItems({0, 1});
  ChooseFirstLibrary();
  driver.Then(AnswerBox(IDNO, &seen));
  Run(ID_SYMBOL_COPY);
  EXPECT_FALSE(Frame()->GetStore()->IsLibraryModified(0));  // rebuilt: the change is gone
  EXPECT_STREQ(Frame()->GetStore()->GetLibraryDescription(0), "Doors");
  EXPECT_EQ(SymbolsIn("b.kvsl"), 2);
  EXPECT_EQ(Frame()->GetActiveLibrary(), 0);
}

// Yes to the save offer writes "Kept" to disk first, so the rebuild reads it back and nothing is
// left modified.
TEST_F(CopyAndMove, UnsavedChangesAreOfferedForSavingBeforeTheStoreIsRebuilt) {
  Frame()->GetStore()->SetLibraryDescription(0, "Kept");
  SelectItems({0});
  ChooseFirstLibrary();
  driver.Then(AnswerBox(IDYES, &seen));
  Run(ID_SYMBOL_COPY);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Library \"Kept\" is changed, save ?");
  EXPECT_STREQ(Frame()->GetStore()->GetLibraryDescription(0), "Kept");  // saved, then rebuilt
  EXPECT_FALSE(Frame()->GetStore()->IsLibraryModified(0));
  EXPECT_EQ(SymbolsIn("b.kvsl"), 2);
}

TEST_F(CopyAndMove, ASaveThatFailsStopsTheCommandAndKeepsTheChanges) {
  Frame()->GetStore()->SetLibraryDescription(0, "Kept");
  SelectItems({0});
  {
    FileHolder holder(folder.File("a.kvsl"));  // another program has the library open
    ASSERT_TRUE(holder.holding());
    ChooseFirstLibrary();
    // The first box is the save offer, answered Yes; the held file makes the save fail, and the
    // failure box is answered OK.
    driver.Then(AnswerBox(IDYES, &seen)).Then(AnswerBox(IDOK, &seen));
    Run(ID_SYMBOL_COPY);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, "Library \"Kept\" could not be saved.");
  EXPECT_TRUE(Frame()->GetStore()->IsLibraryModified(0));  // not rebuilt: nothing lost
  EXPECT_EQ(SymbolsIn("b.kvsl"), 1);                       // nor copied
  seen.clear();
  driver.Then(AnswerBox(IDNO, &seen));  // the question at the end
}

// A move copies both symbols, but Sym1 fails, so only Sym0 leaves Doors: Doors 2 - 1 = 1 and Pipes
// 1 + 1 = 2.
TEST_F(CopyAndMove, MovingLeavesTheSymbolWhoseCopyFailedAndSavesTheSource) {
  SelectItems({0, 1});
  QString group;
  driver.Then([&](QWidget* w) {
    // The group text shows the destination dialog was opened in move mode.
    group = QString::fromStdString(CDialog::FromWindow(w)->GetDlgItemText(IDC_LIBRARY_GROUP));
    ClickDlgButton(w, IDOK);
  });
  Run(ID_SYMBOL_MOVE);
  EXPECT_EQ(group, "Move selected symbol to another library");
  EXPECT_EQ(SymbolsIn("a.kvsl"), 1);
  EXPECT_EQ(SymbolsIn("b.kvsl"), 2);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 1);
}

TEST_F(MoveUnderOneName, ASymbolWhoseCopyALaterOneReplacedStaysInTheSource) {
  // Both copies go to one element of the destination: the second replaces the first.
  Frame()->GetStore()->SetSymbolName(0, 1, "SYM0");
  // Renamed SYM0, symbol 1 differs from Sym0 only in case; Pipes ends with 1 + 1 = 2, and the
  // replaced Sym0 stays in Doors, 2 - 1 = 1.
  SelectItems({0, 1});
  ChooseFirstLibrary();
  Run(ID_SYMBOL_MOVE);  // nothing asked: the move saves the source, the rename with it
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(SymbolsIn("a.kvsl"), 1);
  EXPECT_EQ(SymbolsIn("b.kvsl"), 2);
}

TEST_F(CopyAndMove, AMoveWhoseSourceCanNotBeSavedKeepsItInMemory) {
  SelectItems({0});
  // The picture is read before another program takes the source: a held file can't be copied.
  int stored = 0;
  int raw = 0;
  ASSERT_NE(Frame()->GetStore()->GetPicture(0, 0, &stored, &raw), nullptr);
  {
    FileHolder holder(folder.File("a.kvsl"));  // another program has the source open
    ASSERT_TRUE(holder.holding());
    ChooseFirstLibrary();
    driver.Then(AnswerBox(IDOK, &seen));
    Run(ID_SYMBOL_MOVE);
  }
  // Only the failure box comes up, since a move saves its source without asking.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "Library \"Doors\" could not be saved.");
  EXPECT_TRUE(Frame()->GetStore()->IsLibraryModified(0));  // not rebuilt: the move stays
  EXPECT_TRUE(Frame()->GetStore()->IsSymbolDeleted(0, 0));
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 1);
  EXPECT_EQ(SymbolsIn("a.kvsl"), 2);  // nothing lost: the copy is in both
  EXPECT_EQ(SymbolsIn("b.kvsl"), 2);
  seen.clear();
  driver.Then(AnswerBox(IDNO, &seen));  // the question at the end
}

TEST_F(CopyAndMove, MovingWithNothingSelectedDoesNothing) {
  // With no selection no dialog opens, and both files keep their counts of 2 and 1.
  Frame()->GetSymbolView()->GetListCtrl()->clearSelection();
  ChooseFirstLibrary();
  Run(ID_SYMBOL_MOVE);
  EXPECT_EQ(SymbolsIn("a.kvsl"), 2);
  EXPECT_EQ(SymbolsIn("b.kvsl"), 1);
}

// The field opens with the active library's description, Doors; the button shows the new one with
// a doubled ampersand so Qt draws the character instead of taking it as a shortcut.
TEST_F(FrameCommands, DescriptionWithAnAmpersandShowsOnTheButtonAndEnablesSaving) {
  StartWith({"Doors", "Pipes"});
  QString preset;
  driver.Then([&](QWidget* w) {
    auto* field = qobject_cast<QLineEdit*>(CDialog::FromWindow(w)->GetDlgItem(IDC_DESCRIPTION));
    preset = field->text();
    field->setText("Pipes & Valves");
    ClickDlgButton(w, IDOK);
  });
  Run(ID_LIBRARY_DESCRIPTION);
  EXPECT_EQ(preset, "Doors");
  EXPECT_EQ(Frame()->GetLibraryPane().GetButton(0)->text(), "Pipes && Valves");
  EXPECT_TRUE(State(ID_LIBRARY_SAVE).enabled);
  // Saving clears the modified state, so Save is disabled again and no question comes at quit.
  Run(ID_LIBRARY_SAVE);
  EXPECT_FALSE(State(ID_LIBRARY_SAVE).enabled);
}

TEST_F(FrameCommands, CopyToClipboardPutsOnlyTheMetafile) {
  StartWith({"Doors"});
  // The text put there first must be gone afterwards: the copy replaces the whole clipboard with a
  // single metafile format.
  QGuiApplication::clipboard()->setText("before");
  Run(ID_SYMBOL_COPY_TO_CLIPBOARD);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), QStringList{"image/emf"});
  std::vector<BYTE> expected = MakePictureEmf(0, 0, 100, 50);
  QByteArray bytes = data->data("image/emf");
  // Compared byte for byte with the metafile the shared helper builds.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.end()), expected);
}

TEST_F(FrameCommands, SymbolCommandsDoNothingInALibraryWithoutSymbols) {
  // Save-type rules depend only on the library count, so Delete is enabled, yet with 0 symbols
  // each symbol command returns without a dialog or a change.
  StartWith({"Empty", "Doors"}, 0);
  EXPECT_TRUE(State(ID_SYMBOL_DELETE).enabled);
  for (UINT id :
       {ID_SYMBOL_DELETE, ID_SYMBOL_PROPERTIES, ID_SYMBOL_COPY_TO_CLIPBOARD, ID_SYMBOL_COPY})
    Run(id);
  EXPECT_TRUE(driver.Done());
  EXPECT_FALSE(Frame()->GetStore()->IsLibraryModified(0));
}

TEST_F(FrameCommands, SymbolCommandsLeaveADeletedSymbolAlone) {
  StartWith({"Doors", "Pipes"}, 3);
  SelectItems({0});
  Run(ID_SYMBOL_DELETE);  // symbol 0 is gone from the view but stays the frame's symbol
  ASSERT_EQ(Frame()->GetSelectedSymbol(), 0);
  QGuiApplication::clipboard()->setText("before");
  // Each command skips the frame's symbol because it is deleted: the clipboard keeps "before" and
  // no dialog opens.
  for (UINT id : {ID_SYMBOL_PROPERTIES, ID_SYMBOL_COPY_TO_CLIPBOARD, ID_SYMBOL_COPY}) Run(id);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  EXPECT_TRUE(driver.Done());           // no dialog came up
  driver.Then(AnswerBox(IDNO, &seen));  // the question at the end
}

TEST_F(FrameCommands, SeveralSelectedSymbolsAreCopiedAndDeletedThoughSymbolZeroIsDeleted) {
  StartWith({"Doors", "Pipes"}, 3);
  QListWidget* list = Frame()->GetSymbolView()->GetListCtrl();
  // The user selects the other two once symbol 0 is deleted: the frame's symbol stays 0.
  auto deleteZeroAndSelectTheRest = [&] {
    SelectItems({0});
    Run(ID_SYMBOL_DELETE);
    ASSERT_EQ(list->count(), 2);
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
    ASSERT_EQ(Frame()->GetSelectedSymbol(), 0);
  };
  // Renamed Door1 and Door2 so their copies cannot replace Pipes' own Sym1 and Sym2 by name.
  for (int symbol : {1, 2})  // names of their own in the destination
    Frame()->GetStore()->SetSymbolName(0, symbol, ("Door" + std::to_string(symbol)).c_str());
  deleteZeroAndSelectTheRest();
  driver.Then([](QWidget* w) { ClickDlgButton(w, IDOK); });  // the first other library
  driver.Then(AnswerBox(IDNO, &seen));                       // the edits stay unsaved
  Run(ID_SYMBOL_COPY);
  CLibraryStore copies;
  copies.ScanFolder(folder.path().c_str());
  ASSERT_TRUE(copies.LoadSymbols(1));
  // Pipes had 3 symbols and gains Door1 and Door2, giving 5, even though the frame's symbol is the
  // deleted 0.
  EXPECT_EQ(copies.GetSymbolCount(1), 5);

  // The copy rebuilt the store and undid the first deletion, since the lambda again finds 3 rows
  // become 2, so symbol 0 is deleted a second time here.
  deleteZeroAndSelectTheRest();
  driver.Then(AnswerBox(IDYES, &seen));  // "Multiple Selection. Continue?"
  Run(ID_SYMBOL_DELETE);
  // All three end deleted: symbol 0 from before the question, symbols 1 and 2 from the Yes.
  for (int symbol = 0; symbol < 3; ++symbol)
    EXPECT_TRUE(Frame()->GetStore()->IsSymbolDeleted(0, symbol)) << symbol;
  driver.Then(AnswerBox(IDNO, &seen));  // the question at the end
}

}  // namespace
