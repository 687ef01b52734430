/*
 * These tests cover the customization sheet opened on a loaded TestFrame. The sheet builds its
 * pages and command categories from the frame's menus and holds customize mode while open. It also
 * handles commands dropped onto a toolbar, shows, hides and resets toolbars, assigns keys through
 * the workspace's keyboard manager, and edits menus. Menu edits are saved when a frame closes and
 * are reloaded by the next frame under the same registry base, until ResetMenus restores the
 * template. SetUp sets the registry base and the keyboard manager before the frame loads.
 */
#include "platform/toolkit/customize.h"

#include <QListWidget>
#include <QMimeData>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "platform/toolkit/keyboard.h"
#include "test_frame.h"

namespace {

class CustomizeTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    workspace.SetRegistryBase("GUI10");
    workspace.InitKeyboardManager();
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  }
  // The workspace is declared before the frame, so the frame is destroyed first.
  CBCGPWorkspace workspace;
  TestFrame frame;
};

TEST_F(CustomizeTest, SheetListsTheMenusCommandsAndHoldsCustomizationModeWhileOpen) {
  // The QPointer becomes null once the sheet is deleted, which the test waits for after closing
  // it.
  QPointer<CBCGPToolbarCustomize> sheet = new CBCGPToolbarCustomize(&frame, TRUE, 15);
  ASSERT_TRUE(sheet->Create());
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_FALSE(sheet->isModal());
  EXPECT_TRUE(CBCGPToolBar::IsCustomizeMode());
  ASSERT_EQ(sheet->GetPages()->count(), 4);

  const auto& categories = sheet->GetCategories();
  ASSERT_EQ(categories.size(), 5u);  // Libraries, Symbols, View, Help, All Commands
  EXPECT_EQ(categories[0].name, "Libraries");
  EXPECT_EQ(categories[0].commands.front().text, "Select Library Path");
  EXPECT_EQ(categories[2].name, "View");
  std::vector<UINT> view;
  for (const auto& command : categories[2].commands) view.push_back(command.id);
  // The empty "&Toolbars" placeholder is no command; the looks of the nested popup are.
  EXPECT_EQ(view, (std::vector<UINT>{ID_VIEW_STATUS_BAR, ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_XP,
                                     ID_VIEW_APPLOOK_2003, ID_VIEW_APPLOOK_VS2005,
                                     ID_VIEW_APPLOOK_WINXP}));
  // The "All Commands" category holds 19 commands.
  EXPECT_EQ(categories.back().commands.size(), 19u);

  sheet->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }));
  // Customize mode ends only after the sheet is gone.
  EXPECT_FALSE(CBCGPToolBar::IsCustomizeMode());
}

TEST_F(CustomizeTest, CommandsDroppedOnAToolbarBecomeButtons) {
  QMimeData data;
  // The command id travels as decimal text under the toolkit's MIME type.
  data.setData("application/x-kv-command", QByteArray::number(ID_LIBRARY_PATH));
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Straight to the toolbar: outside a real drag the application drops drop events.
  static_cast<QObject*>(&frame.toolBar)->event(&drop);
  // The dropped command becomes the first button, giving the 8 buttons from the resource plus 1.
  EXPECT_EQ(frame.toolBar.GetButtons().front(), ID_LIBRARY_PATH);
  EXPECT_EQ(frame.toolBar.GetButtons().size(), 9u);
}

TEST_F(CustomizeTest, ToolbarsPageShowsHidesAndResets) {
  auto* sheet = new CBCGPToolbarCustomize(&frame, TRUE, 15);
  sheet->Create();
  frame.show();
  auto* list = sheet->findChild<QListWidget*>("Toolbars");
  ASSERT_NE(list, nullptr);
  // TestFrame has no library bar, so only the standard toolbar is listed.
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "Standard");
  list->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(frame.toolBar.isHidden());
  list->item(0)->setCheckState(Qt::Checked);
  EXPECT_FALSE(frame.toolBar.isHidden());

  frame.toolBar.RemoveButton(0);
  // The reset recorded at load is cleared so that only the sheet's reset is counted.
  frame.resets.clear();
  sheet->ResetToolBar(0);
  // The reset restores all 8 buttons from the resource after one was removed.
  EXPECT_EQ(frame.toolBar.GetButtons().size(), 8u);
  EXPECT_EQ(frame.resets, std::vector<WPARAM>{IDR_MAINFRAME});

  ASSERT_TRUE(sheet->AssignKey(ID_LIBRARY_NEW, QKeySequence("Ctrl+N")));
  EXPECT_EQ(workspace.GetKeyboardManager()->FindCommand(QKeySequence("Ctrl+N")), ID_LIBRARY_NEW);
  // Taking a key from the table's command gives it to the new one only.
  ASSERT_TRUE(sheet->AssignKey(ID_LIBRARY_NEW, QKeySequence("Ctrl+C")));
  EXPECT_TRUE(workspace.GetKeyboardManager()->GetKeys(ID_EDIT_COPY).size() == 1);

  MenuAction(frame, ID_LIBRARY_PATH)->setText("changed");
  sheet->ResetMenus();
  // ResetMenus also restores item text from the menu template.
  EXPECT_EQ(MenuAction(frame, ID_LIBRARY_PATH)->text(), "Select &Library Path...");
  sheet->close();
}

// Returns the command id of each action in the given popup, with 0 for a separator.
std::vector<UINT> PopupCommands(CBCGPMenuBar& bar, int popup) {
  std::vector<UINT> ids;
  for (QAction* action : bar.GetPopups()[popup]->actions())
    ids.push_back(AfxGetActionCommand(action));
  return ids;
}

TEST_F(CustomizeTest, MenuChangesSurviveARestartUntilReset) {
  {
    auto* sheet = new CBCGPToolbarCustomize(&frame, TRUE, 15);
    sheet->Create();
    // ID_SYMBOL_MOVE is removed, and ID_LIBRARY_PATH is appended to popup 1.
    sheet->RemoveMenuCommand(ID_SYMBOL_MOVE);
    ASSERT_TRUE(sheet->AddMenuCommand(1, ID_LIBRARY_PATH));
    // Popup 9 does not exist, so adding there fails.
    EXPECT_FALSE(sheet->AddMenuCommand(9, ID_LIBRARY_PATH));
    sheet->close();
  }
  std::vector<UINT> symbols = {
      ID_SYMBOL_ADD_FROM_FILE, ID_SYMBOL_PROPERTIES,        ID_SYMBOL_COPY, 0,
      ID_SYMBOL_DELETE,        ID_SYMBOL_COPY_TO_CLIPBOARD, ID_LIBRARY_PATH};
  EXPECT_EQ(PopupCommands(frame.menuBar, 1), symbols);
  // Closing the frame saves the changed menus, which the next frame loads.
  frame.close();

  TestFrame again;
  ASSERT_TRUE(again.LoadFrame(IDR_MAINFRAME));
  EXPECT_EQ(PopupCommands(again.menuBar, 1), symbols);
  // A popup opened afresh from its template keeps the changes.
  again.menuBar.GetPopups()[1]->popup(QPoint(5, 5));
  EXPECT_EQ(PopupCommands(again.menuBar, 1), symbols);
  again.menuBar.GetPopups()[1]->close();
  EXPECT_EQ(again.menuBar.GetPopups()[1]->actions().back()->text(), "Select &Library Path...");

  auto* sheet = new CBCGPToolbarCustomize(&again, TRUE, 15);
  sheet->Create();
  auto* tree = sheet->findChild<QTreeWidget*>("Menus");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Symbols");
  // The 7 entries include one separator, and the tree lists 6 commands, so separators get no tree
  // item.
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 6);
  sheet->ResetMenus();
  EXPECT_EQ(PopupCommands(again.menuBar, 1).size(), 7u);
  // After the reset, ID_SYMBOL_MOVE is back at index 2 and ID_LIBRARY_PATH is gone. The count is
  // still 7.
  EXPECT_EQ(PopupCommands(again.menuBar, 1)[2], ID_SYMBOL_MOVE);
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 6);
  sheet->close();
}

}  // namespace
