/*
 * Checks the toolkit workspace against the test frame. Bar layout, toolbar button edits and
 * keyboard shortcuts are saved when the frame closes and read back by a fresh workspace and frame.
 * The remaining tests cover a profile listing more buttons than a toolbar holds, accelerators
 * dispatched to frame commands, context menus placed at a point or near their owner, and visual
 * managers restyling the frame. Each fixture test starts from a cleared profile section, and inner
 * scopes destroy the first workspace and frame before the second pair loads the saved state.
 */
#include <QTest>

#include "platform/toolkit/contextmenu.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/visualmanager.h"
#include "test_frame.h"

namespace {

// Uses the same registry base that ProfileTest clears, so saved state stays within the section
// each test empties; the context-menu and keyboard managers exist before any frame is loaded.
class Workspace : public CBCGPWorkspace {
 public:
  Workspace() {
    SetRegistryBase("GUI10");
    InitContextMenuManager();
    InitKeyboardManager();
  }
  // Registers the one context menu that the context-menu test expects to find as the only entry.
  void PreLoadState() override { GetContextMenuManager()->AddMenu("My menu", IDR_SYMBOL_MENU); }
};

class WorkspaceTest : public ProfileTest {};

TEST_F(WorkspaceTest, BarsButtonsAndShortcutsSurviveARestart) {
  {
    // First run: the changes below are written to the profile when the frame closes at the end of
    // this scope.
    Workspace workspace;
    TestFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    // Drops the delete button and puts the path command first, so the second run can tell a saved
    // layout from the resource's.
    frame.toolBar.RemoveButton(frame.toolBar.CommandToIndex(ID_SYMBOL_DELETE));
    frame.toolBar.InsertButton(ID_LIBRARY_PATH, 0);
    frame.statusBar.hide();
    workspace.GetKeyboardManager()->AssignKey(ID_LIBRARY_SAVE, QKeySequence("Ctrl+S"));
    workspace.GetKeyboardManager()->RemoveKey(QKeySequence("Ctrl+Insert"));
    frame.close();
  }
  Workspace workspace;
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  // The inserted command leads, the resource buttons follow without the removed delete button, and
  // 0 marks each separator.
  EXPECT_EQ(frame.toolBar.GetButtons(),
            (std::vector<UINT>{ID_LIBRARY_PATH, ID_LIBRARY_SAVE, ID_LIBRARY_NEW, 0,
                               ID_SYMBOL_ADD_FROM_FILE, ID_SYMBOL_COPY_TO_CLIPBOARD,
                               ID_SYMBOL_PROPERTIES, 0}));
  EXPECT_TRUE(frame.statusBar.isHidden());
  CBCGPKeyboardManager* keys = workspace.GetKeyboardManager();
  EXPECT_EQ(keys->FindCommand(QKeySequence("Ctrl+S")), ID_LIBRARY_SAVE);
  // The removed Ctrl+Insert stays unbound after the restart, while Ctrl+C, from the same table,
  // keeps its command.
  EXPECT_EQ(keys->FindCommand(QKeySequence("Ctrl+Ins")), 0u);
  EXPECT_EQ(keys->FindCommand(QKeySequence("Ctrl+C")), ID_EDIT_COPY);
  // The menu shows the key of its command.
  EXPECT_TRUE(MenuAction(frame, ID_LIBRARY_SAVE)->text().endsWith("\tCtrl+S"));

  // Resetting the toolbar gives the resource's buttons and tells the frame which toolbar.
  frame.resets.clear();
  // Drops the saved changes; the 8 entries count the separators as well as the buttons.
  frame.toolBar.RestoreOriginalState();
  EXPECT_EQ(frame.toolBar.GetButtons().size(), 8u);
  EXPECT_EQ(frame.resets, std::vector<WPARAM>{IDR_MAINFRAME});

  // The end of the run drops the managers and shared images.
  BCGCBProCleanUp();
  // After cleanup the workspace and the global instance both report no keyboard manager, and
  // shared command images are gone.
  EXPECT_EQ(workspace.GetKeyboardManager(), nullptr);
  EXPECT_EQ(CBCGPKeyboardManager::GetInstance(), nullptr);
  EXPECT_TRUE(CBCGPToolBar::GetCommandImage(ID_LIBRARY_SAVE).isNull());
}

// The profile lists 1 + 100000 ids; the test expects the toolbar to stop at kMaxButtons with the
// path command still first and save filling the rest.
TEST_F(WorkspaceTest, AHugeButtonListInTheProfileGivesWhatTheToolbarHolds) {
  std::string key;
  {
    Workspace workspace;
    TestFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    // The bar's profile key is built from its objectName, so it is read from a frame that was
    // really created.
    key = "GUI10/Bars/" + frame.toolBar.objectName().toStdString();
    frame.close();
  }
  std::string buttons = std::to_string(ID_LIBRARY_PATH);
  for (int i = 0; i < 100000; ++i) buttons += "," + std::to_string(ID_LIBRARY_SAVE);
  ASSERT_TRUE(AfxWriteProfileString(key.c_str(), "Buttons", buttons.c_str()));
  Workspace workspace;
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  std::vector<UINT> shown = frame.toolBar.GetButtons();
  ASSERT_EQ(shown.size(), CBCGPToolBar::kMaxButtons);
  EXPECT_EQ(shown.front(), ID_LIBRARY_PATH);
  EXPECT_EQ(shown.back(), ID_LIBRARY_SAVE);
  frame.toolBar.InsertButton(ID_SYMBOL_DELETE, 0);  // full: nothing more goes in
  EXPECT_EQ(frame.toolBar.GetButtons(), shown);
}

TEST_F(WorkspaceTest, AcceleratorsSendTheirCommandsToTheFrame) {
  Workspace workspace;
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  CBCGPKeyboardManager* keys = workspace.GetKeyboardManager();
  // Each alternative key of the default accelerator table maps to its command; the key text is
  // streamed on failure to name the failing case.
  struct Case {
    const char* key;
    UINT command;
  } cases[] = {{"Ctrl+C", ID_EDIT_COPY},        {"Ctrl+Ins", ID_EDIT_COPY},
               {"Shift+Ins", ID_EDIT_PASTE},    {"Shift+Del", ID_EDIT_CUT},
               {"Alt+Backspace", ID_EDIT_UNDO}, {"F6", ID_NEXT_PANE},
               {"Shift+F6", ID_PREV_PANE}};
  for (const Case& c : cases) EXPECT_EQ(keys->FindCommand(QKeySequence(c.key)), c.command) << c.key;

  // Save is enabled only while modified, through the update handler that OnIdleUpdateCmdUI runs
  // before the key press.
  frame.modified = true;
  keys->AssignKey(ID_LIBRARY_SAVE, QKeySequence("Ctrl+Shift+S"));
  frame.show();
  frame.activateWindow();
  // Fails here rather than pressing keys into a window that never became active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  frame.OnIdleUpdateCmdUI();
  QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(frame.saves, 1);
  // Keys of commands nobody handles do nothing.
  QTest::keyClick(&frame, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(frame.saves, 1);
}

TEST_F(WorkspaceTest, ContextMenuOpensAtThePointOrNearTheOwnerFromTheKeyboard) {
  Workspace workspace;
  TestFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  auto* owner = new QWidget;
  frame.SetClient(owner);
  frame.resize(600, 400);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CBCGPContextMenuManager* menus = workspace.GetContextMenuManager();
  ASSERT_EQ(menus->GetMenus().size(), 1u);
  EXPECT_EQ(menus->GetMenus()[0].first, "My menu");

  // -1, -1 asks for a keyboard placement: the popup opens 5 pixels right of and below the owner's
  // top-left corner, in screen coordinates.
  ASSERT_TRUE(menus->ShowPopupMenu(IDR_SYMBOL_MENU, -1, -1, owner));
  CBCGPPopupMenu* popup = menus->GetLastPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->pos(), owner->mapToGlobal(QPoint(5, 5)));
  // Five actions: the symbol menu's four commands and its separator.
  EXPECT_EQ(popup->actions().size(), 5);
  EXPECT_EQ(popup->actions()[0]->text(), "&Add Symbols from file...");
  popup->close();

  ASSERT_TRUE(menus->ShowPopupMenu(IDR_SYMBOL_MENU, 100, 120, owner));
  EXPECT_EQ(menus->GetLastPopup()->pos(), QPoint(100, 120));
  menus->GetLastPopup()->close();
  EXPECT_FALSE(menus->ShowPopupMenu(IDR_TOOLBAR_MENU, 10, 10, owner));  // not registered
}

// Plain test with no workspace or profile: only the frame and the global visual manager are
// involved.
TEST(VisualManagers, EachLookHasItsOwnBarColoursAndRestylesFrames) {
  TestFrame frame;
  std::vector<std::pair<COLORREF, COLORREF>> seen;
  auto check = [&](const char* name) {
    CBCGPVisualManager* look = CBCGPVisualManager::GetInstance();
    EXPECT_STREQ(look->GetName(), name);
    // Each look's face and text colours must differ from those of every look checked before it.
    for (auto [face, text] : seen) {
      EXPECT_NE(face, look->GetBarFaceColor()) << name;
      EXPECT_NE(text, look->GetBarTextColor()) << name;
    }
    seen.emplace_back(look->GetBarFaceColor(), look->GetBarTextColor());
    COLORREF face = look->GetBarFaceColor();
    // Packs the face colour as 0xRRGGBB in six hex digits; for example red 0x12, green 0x34 and
    // blue 0x56 give #123456, which must appear in the frame's style sheet.
    QString css = QString("#%1").arg(
        (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face), 6, 16, QChar('0'));
    EXPECT_TRUE(frame.styleSheet().contains(css)) << name;
  };
  CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager>();
  check("Office 2000");
  CBCGPVisualManager::SetDefaultManager<CBCGPVisualManagerXP>();
  check("Office XP");
  CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager2003>();
  check("Office 2003");
  CBCGPVisualManager::SetDefaultManager<CBCGPVisualManagerVS2005>();
  check("VS.NET 2005");
  CBCGPVisualManager::SetDefaultManager<CBCGPWinXPVisualManager>();
  check("Windows XP");

  // The themed-tabs option rounds the outlook bar's page headers once the frame is redrawn,
  // and stays with the next look.
  EXPECT_FALSE(frame.styleSheet().contains("stop:0 #ffffff"));
  // A static flag, so it is set back to FALSE at the end to keep it from carrying into other
  // tests.
  CBCGPVisualManager::m_b3DTabsXPTheme = TRUE;
  frame.RedrawWindow();
  EXPECT_TRUE(frame.styleSheet().contains("stop:0 #ffffff"));
  CBCGPVisualManager::SetDefaultManager<CBCGPVisualManager>();
  EXPECT_TRUE(frame.styleSheet().contains("stop:0 #ffffff"));
  CBCGPVisualManager::m_b3DTabsXPTheme = FALSE;
}

}  // namespace
