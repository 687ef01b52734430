// A frame built like the program's main frame, with a few commands of its own.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "platform/toolkit/bars.h"
#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/frame.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/workspace.h"
#include "resources/resource_ids.h"

// Window title for the toolbar, read from the standard toolbar's string resource; OnCreate applies
// it once the toolbar exists.
inline const char* LoadToolbarTitle() { return AfxLoadString(IDS_TOOLBAR_STANDARD); }

// Registers its command handlers in the constructor and builds the three bars in OnCreate; the
// public fields record what handlers saw, so tests can assert on them.
class TestFrame : public CBCGPFrameWnd {
 public:
  CBCGPMenuBar menuBar;
  CBCGPToolBar toolBar;
  CBCGPStatusBar statusBar;

  // modified gates Save, look holds the checked look command, saves counts Save commands, resets
  // collects ids passed to OnToolbarReset, and vetoToolbars makes the Toolbars popup refuse to
  // show.
  bool modified = false;
  UINT look = ID_VIEW_APPLOOK_2003;
  int saves = 0;
  std::vector<WPARAM> resets;
  bool vetoToolbars = false;

  TestFrame() {
    OnCommand(ID_LIBRARY_SAVE, [this] { ++saves; });
    OnUpdateCommand(ID_LIBRARY_SAVE, [this](CCmdUI* ui) { ui->Enable(modified); });
    OnCommand(ID_LIBRARY_PATH, [] {});
    // Every id in the inclusive range becomes the current look, and the update handler checks
    // exactly that one as a radio item.
    OnCommandRange(ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2005, [this](UINT id) { look = id; });
    OnUpdateCommandRange(ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2005,
                         [this](CCmdUI* ui) { ui->SetRadio(ui->m_nID == look); });
  }

  // Returning -1 on any failed bar aborts window creation, so LoadFrame reports failure.
  int OnCreate(LPCREATESTRUCT) override {
    if (!menuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_MENUBAR)) return -1;
    if (!toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS,
                          RECT{1, 1, 1, 1}, AFX_IDW_TOOLBAR) ||
        !toolBar.LoadToolBar(IDR_MAINFRAME)) {
      return -1;
    }
    // A single separator indicator gives the status bar one pane.
    static const UINT indicators[] = {ID_SEPARATOR};
    if (!statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !statusBar.SetIndicators(indicators, 1)) {
      return -1;
    }
    // Title, docking sides and placement are set after the toolbar window exists, because each
    // acts on it.
    toolBar.SetWindowText(LoadToolbarTitle());
    toolBar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&toolBar);
    toolBar.EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, "Customize...");
    return 0;
  }

  LRESULT OnToolbarReset(WPARAM id, LPARAM) override {
    resets.push_back(id);
    return 0;
  }

  // Fills "&Toolbars" from menu 131 as the program does; vetoes it on request.
  BOOL OnShowPopupMenu(CBCGPPopupMenu* popup) override {
    // Popups without the Toolbars command pass through unchanged with TRUE; a vetoed one returns
    // FALSE before its buttons are touched.
    if (popup != nullptr && popup->GetMenuBar()->CommandToIndex(ID_VIEW_TOOLBARS) >= 0) {
      if (vetoToolbars) return FALSE;
      popup->RemoveAllButtons();
      popup->ImportFromMenu(IDR_TOOLBAR_MENU);
    }
    return TRUE;
  }
};

// Every action of a command under root.
inline std::vector<QAction*> ActionsOf(QObject* root, UINT id) {
  // findChildren searches all descendants, so actions in nested menus count too; an empty vector
  // means no action carries the command.
  std::vector<QAction*> found;
  for (QAction* action : root->findChildren<QAction*>()) {
    if (AfxGetActionCommand(action) == id) found.push_back(action);
  }
  return found;
}

// First matching action under the menu bar in findChildren order, or null when there is none.
inline QAction* MenuAction(TestFrame& frame, UINT id) {
  for (QAction* action : ActionsOf(&frame.menuBar, id)) return action;
  return nullptr;
}

// The profile section the tests' workspace uses, cleared before each test.
class ProfileTest : public ::testing::Test {
 protected:
  // Clearing the section keeps bars, buttons and keys saved by one test from being loaded by the
  // next.
  void SetUp() override {
    AfxSetRegistryKey("Kestrova Software");
    AfxDeleteProfileSection("GUI10");
  }
};
