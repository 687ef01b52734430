/*
 * These tests cover command routing and UI update on TestFrame. Update handlers, run by
 * OnIdleUpdateCmdUI or when the event loop goes idle, enable, check and radio-mark the menu and
 * toolbar actions of each command. Triggered commands are tried at the active view, then the
 * frame, then the application. Posted commands wait for the event loop. Prompts and tooltips come
 * from the command strings. The tests also cover the toolbar's button layout and customize menu,
 * the Toolbars popup rebuilt on each opening, right clicks on bars, and Alt-clicks under quick
 * customization. CommandsTest gives each test a freshly loaded frame.
 */
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/toolkit/winapp.h"
#include "test_frame.h"

namespace {

class CommandsTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // An assertion failing in SetUp stops the test before its body runs, so no test runs against
    // an unloaded frame.
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
  }
  TestFrame frame;
};

TEST_F(CommandsTest, UpdateHandlersEnableCheckAndMarkRadio) {
  frame.OnIdleUpdateCmdUI();
  // Saving stays disabled until the frame is marked modified and the update handlers run again.
  for (QAction* save : ActionsOf(&frame, ID_LIBRARY_SAVE)) EXPECT_FALSE(save->isEnabled());
  frame.modified = true;
  frame.look = ID_VIEW_APPLOOK_WINXP;
  frame.OnIdleUpdateCmdUI();
  // Menu item and toolbar button alike.
  EXPECT_EQ(ActionsOf(&frame, ID_LIBRARY_SAVE).size(), 2u);
  for (QAction* save : ActionsOf(&frame, ID_LIBRARY_SAVE)) EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(MenuAction(frame, ID_VIEW_APPLOOK_WINXP)->isChecked());
  // A non-null action group is how a radio mark shows, as opposed to a plain check mark.
  EXPECT_NE(MenuAction(frame, ID_VIEW_APPLOOK_WINXP)->actionGroup(), nullptr);  // radio mark
  EXPECT_FALSE(MenuAction(frame, ID_VIEW_APPLOOK_2003)->isChecked());
  // The frame's own toggle: check mark while the status bar shows.
  EXPECT_TRUE(MenuAction(frame, ID_VIEW_STATUS_BAR)->isChecked());
  // Hiding the status bar takes effect at once, but the check mark only changes after the next
  // update pass.
  MenuAction(frame, ID_VIEW_STATUS_BAR)->trigger();
  frame.OnIdleUpdateCmdUI();
  EXPECT_TRUE(frame.statusBar.isHidden());
  EXPECT_FALSE(MenuAction(frame, ID_VIEW_STATUS_BAR)->isChecked());
}

TEST_F(CommandsTest, CommandsWithoutHandlerAreDisabled) {
  frame.OnIdleUpdateCmdUI();
  EXPECT_FALSE(MenuAction(frame, ID_LIBRARY_SAVE_ALL)->isEnabled());
  EXPECT_FALSE(MenuAction(frame, ID_SYMBOL_MOVE)->isEnabled());
  // A handler without an update handler enables its command.
  EXPECT_TRUE(MenuAction(frame, ID_LIBRARY_PATH)->isEnabled());
  // Triggering a disabled-by-default command reaches nobody and changes nothing.
  EXPECT_FALSE(frame.RouteCommand(ID_LIBRARY_SAVE_ALL));
}

TEST_F(CommandsTest, UpdatesRunWhenTheEventLoopGoesIdle) {
  frame.show();
  frame.modified = true;
  QEventLoop loop;
  // No update is called explicitly here. Save becomes enabled only if updates run while the 30 ms
  // loop sits idle.
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_TRUE(MenuAction(frame, ID_LIBRARY_SAVE)->isEnabled());
}

class RecordingView : public CView {
 public:
  explicit RecordingView(QWidget* parent) : CView(parent) {
    // The view counts each ID_LIBRARY_PATH command that reaches it.
    OnCommand(ID_LIBRARY_PATH, [this] { ++handled; });
  }
  int handled = 0;
};

class RecordingApp : public CWinApp {
 public:
  RecordingApp() : CWinApp("KvZozOriVaradid") {
    // ID_APP_ABOUT is handled at application level, the last stop in the routing order.
    OnCommand(ID_APP_ABOUT, [this] { ++abouts; });
  }
  int abouts = 0;
};

TEST_F(CommandsTest, CommandsGoToTheActiveViewThenFrameThenApplication) {
  RecordingApp app;
  auto* view = new RecordingView(nullptr);
  // The view becomes both the client and the active view, so it is the first stop for commands.
  frame.SetClient(view);
  frame.SetActiveView(view);
  frame.modified = true;
  // The update pass enables Save (modified is true) before it is triggered.
  frame.OnIdleUpdateCmdUI();
  MenuAction(frame, ID_LIBRARY_PATH)->trigger();
  EXPECT_EQ(view->handled, 1);
  MenuAction(frame, ID_LIBRARY_SAVE)->trigger();
  EXPECT_EQ(frame.saves, 1);
  MenuAction(frame, ID_APP_ABOUT)->trigger();
  EXPECT_EQ(app.abouts, 1);
}

TEST_F(CommandsTest, PostedCommandsRunOnceTheEventLoopGetsThem) {
  frame.modified = true;
  frame.PostCommand(ID_LIBRARY_SAVE);
  // A posted command has not run when PostCommand returns; it runs once the event loop delivers
  // it.
  EXPECT_EQ(frame.saves, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.saves == 1; }));
}

TEST_F(CommandsTest, PromptsShowInTheMessagePaneAndTooltipsOnButtons) {
  // "Ready" is the message pane's text while no prompt is shown.
  EXPECT_EQ(frame.statusBar.GetPaneText(0), "Ready");
  QAction* button = frame.toolBar.GetButtonAction(frame.toolBar.CommandToIndex(ID_LIBRARY_SAVE));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), "Save Changes");
  // Hovering a command shows its prompt string in pane 0.
  button->showStatusText(&frame);
  EXPECT_EQ(frame.statusBar.GetPaneText(0), "Save changes to selected library");
  // A command without a string has no prompt: back to "Ready".
  MenuAction(frame, ID_SYMBOL_MOVE)->showStatusText(&frame);
  EXPECT_EQ(frame.statusBar.GetPaneText(0), "Ready");
}

TEST_F(CommandsTest, ToolbarFollowsItsResourceAndEndsWithTheCustomizeButton) {
  EXPECT_EQ(
      frame.toolBar.GetButtons(),
      (std::vector<UINT>{ID_LIBRARY_SAVE, ID_LIBRARY_NEW, 0, ID_SYMBOL_ADD_FROM_FILE,
                         ID_SYMBOL_COPY_TO_CLIPBOARD, ID_SYMBOL_PROPERTIES, 0, ID_SYMBOL_DELETE}));
  // Loading the frame reports a single toolbar reset for IDR_MAINFRAME.
  EXPECT_EQ(frame.resets, std::vector<WPARAM>{IDR_MAINFRAME});
  QList<QAction*> items = frame.toolBar.actions();
  ASSERT_FALSE(items.isEmpty());
  // The toolbar's last action hosts the customize button.
  EXPECT_EQ(frame.toolBar.widgetForAction(items.back()), frame.toolBar.GetCustomizeButton());
  EXPECT_FALSE(frame.toolBar.GetButtonAction(0)->icon().isNull());
  // Its menu offers "Customize..." with the customize command.
  QMenu* menu = frame.toolBar.GetCustomizeButton()->menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(AfxGetActionCommand(menu->actions().back()), ID_VIEW_CUSTOMIZE);
  EXPECT_EQ(menu->actions().back()->text(), "Customize...");

  // "Add or Remove Buttons" takes a button off and puts it back at the end.
  QMenu* add = menu->actions().front()->menu();
  ASSERT_NE(add, nullptr);
  QAction* deleteToggle = add->actions().back();
  EXPECT_TRUE(deleteToggle->isChecked());
  deleteToggle->trigger();
  EXPECT_EQ(frame.toolBar.CommandToIndex(ID_SYMBOL_DELETE), -1);
  // The menu rebuilt after the change replaces the old one. Deferred deletes are flushed, and the
  // menu is fetched again below, because the old pointer may be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  menu = frame.toolBar.GetCustomizeButton()->menu();
  menu->actions().front()->menu()->actions().back()->trigger();
  // The restored button goes to the end, index 7 of the 8 entries.
  EXPECT_EQ(frame.toolBar.CommandToIndex(ID_SYMBOL_DELETE), 7);
  EXPECT_FALSE(frame.windowIcon().isNull());
}

TEST_F(CommandsTest, ToolbarsPopupIsFilledBeforeItOpensOrKeptShut) {
  CBCGPPopupMenu* toolbars = nullptr;
  for (QMenu* menu : frame.findChildren<QMenu*>()) {
    auto* popup = dynamic_cast<CBCGPPopupMenu*>(menu);
    // The popup is found by the ID_VIEW_TOOLBARS placeholder it holds before it is first opened.
    if (popup && popup->CommandToIndex(ID_VIEW_TOOLBARS) >= 0) toolbars = popup;
  }
  ASSERT_NE(toolbars, nullptr);
  toolbars->popup(QPoint(10, 10));
  std::vector<UINT> ids;
  for (QAction* action : toolbars->actions()) ids.push_back(AfxGetActionCommand(action));
  // On opening, the placeholder is replaced by one item per bar command, a separator and
  // Customize.
  EXPECT_EQ(ids, (std::vector<UINT>{ID_VIEW_TOOLBAR, ID_VIEW_LIBRARY_BAR, 0, ID_VIEW_CUSTOMIZE}));
  EXPECT_TRUE(toolbars->isVisible());
  // Its items got their state as it opened: the toolbar shows, so its item is checked.
  EXPECT_TRUE(toolbars->actions().front()->isChecked());
  toolbars->close();

  // Each opening starts from the template again, so the popup is filled every time, and
  // while the frame says no it stays shut.
  toolbars->popup(QPoint(10, 10));
  // A second opening again gives 4 items rather than adding to the previous ones, because each
  // opening starts from the template.
  EXPECT_EQ(toolbars->actions().size(), 4);
  toolbars->close();
  frame.vetoToolbars = true;
  toolbars->popup(QPoint(10, 10));
  // With the frame vetoing, the popup does not become visible.
  EXPECT_FALSE(toolbars->isVisible());
}

class ContextFrame : public TestFrame {
 public:
  LRESULT OnToolbarContextMenu(WPARAM, LPARAM point) override {
    // GET_X_LPARAM and GET_Y_LPARAM sign-extend each 16-bit half, so the negative x of -20 arrives
    // intact.
    points.emplace_back(GET_X_LPARAM(point), GET_Y_LPARAM(point));
    return 0;
  }
  std::vector<QPoint> points;
};

TEST_F(CommandsTest, RightClicksOnBarsReachTheFrameWithTheScreenPoint) {
  ContextFrame bars;
  ASSERT_TRUE(bars.LoadFrame(IDR_MAINFRAME));
  bars.show();
  // The event carries local position (3, 3) and global position (-20, 340); the frame must receive
  // the global one.
  QContextMenuEvent onToolbar(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(-20, 340));
  QCoreApplication::sendEvent(&bars.toolBar, &onToolbar);
  EXPECT_EQ(bars.points, std::vector<QPoint>{QPoint(-20, 340)});
  // Not over the client area.
  QContextMenuEvent onClient(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(50, 50));
  QCoreApplication::sendEvent(bars.centralWidget(), &onClient);
  EXPECT_EQ(bars.points.size(), 1u);
}

TEST_F(CommandsTest, ToolbarButtonsRunTheirCommandUnlessAltHeldForQuickCustomization) {
  frame.modified = true;
  frame.show();
  frame.OnIdleUpdateCmdUI();
  QWidget* save = frame.toolBar.widgetForAction(
      frame.toolBar.GetButtonAction(frame.toolBar.CommandToIndex(ID_LIBRARY_SAVE)));
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(frame.saves, 1);
  // Quick customization is a toolbar-wide switch, so it is turned off again before the test ends.
  // Otherwise it would stay on for later tests.
  CBCGPToolBar::EnableQuickCustomization(TRUE);
  QTest::mouseClick(save, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(frame.saves, 1);  // Alt picks the button up instead
  CBCGPToolBar::EnableQuickCustomization(FALSE);
  // With the switch off, Alt no longer picks the button up, and the click runs Save a second time.
  QTest::mouseClick(save, Qt::LeftButton, Qt::AltModifier);
  EXPECT_EQ(frame.saves, 2);
}

}  // namespace
