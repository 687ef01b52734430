// The application's main road in one run: first start on an empty folder, two libraries built
// from drawings, symbols added, renamed, copied, moved and put on the clipboard, an unsaved
// change saved at the end, and a second start that finds it all.
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QToolButton>
#include <algorithm>
#include <fstream>

#include "platform/toolkit/dialog.h"
#include "shell/child_view.h"
#include "store/library_store.h"
#include "tests/import/dxf_fixture.h"
#include "tests/shell/app_fixture.h"

namespace {

using MainRoad = AppTest;

std::vector<std::string> SymbolNames(CLibraryStore* store, int library) {
  std::vector<std::string> names;
  for (int i = 0; i < store->GetSymbolCount(library); ++i)
    names.push_back(store->GetSymbolName(library, i));
  return names;
}

// The list item showing the active library's symbol of that name; -1 when none does.
int ItemOf(CMainFrame* frame, const std::string& name) {
  QListWidget* list = frame->GetSymbolView()->GetListCtrl();
  for (int item = 0; item < list->count(); ++item) {
    int symbol = frame->GetSymbolView()->GetItemSymbolIndex(item);
    if (name == frame->GetStore()->GetSymbolName(frame->GetActiveLibrary(), symbol)) return item;
  }
  return -1;
}

TEST_F(MainRoad, FromAnEmptyProfileToASecondStartThatFindsEverything) {
  // An empty profile: the folder is asked for, holds no libraries, and the folder dialog that
  // follows the error is cancelled.
  std::vector<SeenBox> boxes;
  driver.Then(ChooseFolder(folder.path())).Then(AnswerBox(IDOK, &boxes)).Then(PressCancel());
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Libraries Not Found Error");
  EXPECT_EQ(Frame()->GetLibraryPane().GetCount(), 0);

  // "Create New Library" from a drawing of two blocks.
  auto newLibrary = [&](const char* drawing, const std::vector<DxfBlock>& blocks,
                        const char* description, const char* file) {
    ASSERT_TRUE(WriteDxf(folder.File(drawing), blocks));
    driver.Then([&, drawing, description, file](QWidget* window) {
      CDialog* dialog = CDialog::FromWindow(window);
      ASSERT_NE(dialog, nullptr);
      dialog->SetDlgItemText(IDC_DRAWING_FILE, folder.File(drawing).c_str());
      dialog->SetDlgItemText(IDC_LIBRARY_DESCRIPTION, description);
      dialog->SetDlgItemText(IDC_LIBRARY_NAME, folder.File(file).c_str());
      ClickDlgButton(window, IDOK);
    });
    Run(ID_LIBRARY_NEW);
    EXPECT_TRUE(driver.Done());
  };
  newLibrary("doors.dxf", {CrossedBox("BlkA", 100, 50), CrossedBox("BlkB", 80, 40)}, "Doors", "a");
  // Commands that rebuild the store replace it: it is asked for each time.
  auto store = [&] { return Frame()->GetStore(); };
  ASSERT_EQ(Frame()->GetLibraryPane().GetCount(), 1);
  EXPECT_EQ(Frame()->GetLibraryPane().GetButton(0)->text(), "Doors");
  EXPECT_EQ(Frame()->GetActiveLibrary(), 0);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 2);

  // "Add From File" brings a second drawing's blocks.
  ASSERT_TRUE(
      WriteDxf(folder.File("more.dxf"), {CrossedBox("BlkC", 60, 30), CrossedBox("BlkD", 50, 50)}));
  driver.Then([&](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(QString::fromStdString(folder.path()));
    auto* names = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(names, nullptr);
    names->setText("more.dxf");
    static_cast<QDialog*>(dialog)->accept();
  });
  Run(ID_SYMBOL_ADD_FROM_FILE);
  ASSERT_TRUE(driver.Done());
  ASSERT_EQ(store()->GetSymbolCount(0), 4);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 4);

  // A symbol renamed in its properties, then the library saved.
  int renamed = Frame()->GetSymbolView()->GetItemSymbolIndex(0);
  std::string oldName = store()->GetSymbolName(0, renamed);
  SelectItems({0});
  driver.Then([](QWidget* window) {
    CDialog::FromWindow(window)->SetDlgItemText(IDC_SYMBOL_NAME, "Renamed");
    ClickDlgButton(window, IDOK);
  });
  Run(ID_SYMBOL_PROPERTIES);
  ASSERT_TRUE(driver.Done());
  EXPECT_STREQ(store()->GetSymbolName(0, renamed), "Renamed");
  ASSERT_TRUE(State(ID_LIBRARY_SAVE).enabled);
  Run(ID_LIBRARY_SAVE);
  EXPECT_FALSE(State(ID_LIBRARY_SAVE).enabled);

  // A second library; one symbol copied to it, another moved.
  newLibrary("pipes.dxf", {CrossedBox("PipE", 100, 20)}, "Pipes", "b");
  ASSERT_EQ(Frame()->GetLibraryPane().GetCount(), 2);
  ASSERT_STREQ(store()->GetLibraryDescription(0), "Doors");
  ASSERT_EQ(Frame()->GetActiveLibrary(), 0);
  auto toOther = [&](UINT id) {
    driver.Then([](QWidget* window) { ClickDlgButton(window, IDOK); });
    Run(id);
    ASSERT_TRUE(driver.Done());
  };
  std::vector<std::string> others;
  for (const std::string& name : SymbolNames(store(), 0))
    if (name != "Renamed") others.push_back(name);
  ASSERT_EQ(others.size(), 3u);
  const std::string copied = others[0], moved = others[1];
  SelectItems({ItemOf(Frame(), copied)});
  toOther(ID_SYMBOL_COPY);
  ASSERT_GE(ItemOf(Frame(), moved), 0);
  SelectItems({ItemOf(Frame(), moved)});
  toOther(ID_SYMBOL_MOVE);
  EXPECT_EQ(store()->GetSymbolCount(0), 3);
  EXPECT_EQ(Frame()->GetSymbolView()->GetListCtrl()->count(), 3);

  // "Copy To Clipboard" leaves the metafile.
  QGuiApplication::clipboard()->setText("before");
  SelectItems({0});
  Run(ID_SYMBOL_COPY_TO_CLIPBOARD);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("image/emf"));
  EXPECT_FALSE(data->data("image/emf").isEmpty());

  // An unsaved change, saved by answering Yes on the way out.
  driver.Then([](QWidget* window) {
    CDialog::FromWindow(window)->SetDlgItemText(IDC_DESCRIPTION, "Doors 2");
    ClickDlgButton(window, IDOK);
  });
  Run(ID_LIBRARY_DESCRIPTION);
  ASSERT_TRUE(State(ID_LIBRARY_SAVE).enabled);
  std::vector<SeenBox> questions;
  driver.Then(AnswerBox(IDYES, &questions));
  Quit();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "Library \"Doors 2\" is changed, save ?");
  EXPECT_EQ(ProfileFolder(), folder.path());

  // The second start goes straight to the kept folder.
  ended = false;
  ASSERT_TRUE(Start());
  EXPECT_TRUE(driver.Done());
  ASSERT_EQ(Frame()->GetLibraryPane().GetCount(), 2);
  EXPECT_EQ(Frame()->GetLibraryPane().GetButton(0)->text(), "Doors 2");
  EXPECT_EQ(Frame()->GetLibraryPane().GetButton(1)->text(), "Pipes");
  std::vector<std::string> doors = SymbolNames(store(), 0);
  EXPECT_EQ(doors.size(), 3u);
  EXPECT_NE(std::find(doors.begin(), doors.end(), copied), doors.end());
  EXPECT_NE(std::find(doors.begin(), doors.end(), "Renamed"), doors.end());
  EXPECT_EQ(std::find(doors.begin(), doors.end(), oldName), doors.end());
  EXPECT_EQ(std::find(doors.begin(), doors.end(), moved), doors.end());
  Run(ID_LIBRARY_FIRST + 1);
  std::vector<std::string> pipes = SymbolNames(store(), 1);
  EXPECT_EQ(pipes.size(), 3u);
  for (const std::string& name : {std::string("PipE"), copied, moved})
    EXPECT_NE(std::find(pipes.begin(), pipes.end(), name), pipes.end()) << name;
  EXPECT_EQ(driver.Unanswered(), 0);  // no window came up that the road did not expect
}

}  // namespace
