// The toolkit's frame window and view base.
//
// CBCGPFrameWnd is a QMainWindow that routes commands by id. The program derives its main
// frame from it and overrides, as in the framework:
//   PreCreateWindow, OnCreate (build bars and client; -1 refuses the window), OnDestroy,
//   OnCmdMsg (routing), OnShowPopupMenu (before any of its popup menus opens; FALSE keeps it
//   shut), OnToolbarContextMenu (the toolkit's "BCGTOOLBAR_POPUPMENU": a right click on a bar
//   or the dock area, lParam the screen point) and OnToolbarReset (the toolkit's
//   "BCGTOOLBAR_RESETTOOLBAR": wParam the toolbar's resource id, sent whenever a toolbar's
//   buttons are set from its resource).
// Commands are bound in the constructor with OnCommand / OnCommandRange / OnUpdateCommand /
// OnUpdateCommandRange. The frame itself handles ID_VIEW_TOOLBAR and ID_VIEW_STATUS_BAR (show
// or hide the standard toolbar and the status bar, with check marks).
//
// LoadFrame(resource): the window icon and title of the resource, PreCreateWindow, OnCreate,
// the accelerators of the resource, then the
// workspace's PreLoadState and the restore of the saved bars, menus and keys. Closing the
// window saves that state to the workspace, then OnDestroy runs.
//
// Command states are updated whenever a popup opens and whenever the event loop is about to
// go idle (QAbstractEventDispatcher::aboutToBlock); a command without a handler is disabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/toolkit/bar_host.h"
#include "platform/toolkit/cmdtarget.h"
#include "platform/toolkit/window.h"

class CBCGPMenuBar;
class CBCGPPopupMenu;
class CBCGPStatusBar;
class CBCGPToolBar;
class CBCGPCaptionBar;
class CView;
class QVBoxLayout;

struct CREATESTRUCT {
  DWORD style = 0;
  DWORD dwExStyle = 0;
  UINT id = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

class CBCGPFrameWnd : public QMainWindow, public CCmdTarget, public CBarHost {
 public:
  CBCGPFrameWnd();
  ~CBCGPFrameWnd() override;

  // FALSE when PreCreateWindow fails or OnCreate refuses the window; the object stays for
  // its owner to delete.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         QWidget* parent = nullptr, void* context = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual int OnCreate(LPCREATESTRUCT cs);
  virtual void OnDestroy();
  BOOL OnShowPopupMenu(CBCGPPopupMenu* popup) override;
  virtual LRESULT OnToolbarContextMenu(WPARAM wp, LPARAM lp);
  LRESULT OnToolbarReset(WPARAM resourceId, LPARAM lp) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

  // Queues command id for the frame, as posting WM_COMMAND does: it runs once the event loop
  // gets to it.
  void PostCommand(UINT id);

  QMainWindow* GetHostWindow() override { return this; }
  UINT GetResourceId() const override { return resourceId_; }
  BOOL IsCreated() const { return created_; }
  void SetTitle(const char* title);
  const std::string& GetTitle() const { return title_; }
  void SetWindowText(const char* text);

  // Docking: sides the frame accepts (CBRS_ALIGN_*), bars docked at the top.
  void EnableDocking(DWORD align);
  DWORD GetDockingSides() const { return dockSides_; }
  void DockControlBar(CBCGPToolBar* bar);
  void ShowControlBar(QWidget* bar, BOOL show, BOOL delay, BOOL activate);
  void RecalcLayout();
  // Repaints the frame and every child now.
  void RedrawWindow();

  // The client area: strips such as the caption bar above it, the client (splitter) below.
  void AddTopStrip(QWidget* strip);
  void SetClient(QWidget* client);
  QWidget* GetClient() const;

  CView* GetActiveView() const;
  void SetActiveView(CView* view);

  // The frame's bars, as they registered themselves on creation.
  CBCGPMenuBar* GetMenuBar() const { return menuBar_; }
  CBCGPStatusBar* GetStatusBar() const { return statusBar_; }
  const std::vector<CBCGPToolBar*>& GetToolBars() const { return toolBars_; }
  CBCGPToolBar* FindToolBar(UINT resourceId) const;

  // Updates every command item of the frame now (as at idle time).
  void OnIdleUpdateCmdUI();

  // Bars register here when created.
  void RegisterMenuBar(CBCGPMenuBar* bar) override;
  void RegisterStatusBar(CBCGPStatusBar* bar) override;
  void RegisterToolBar(CBCGPToolBar* bar) override;
  void UnregisterToolBar(CBCGPToolBar* bar) override;

  // Workspace state of bars and menus under the given profile section.
  void SaveBarState(const char* section) const override;
  void LoadBarState(const char* section) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void PlaceFirstWindow();

  UINT resourceId_ = 0;
  BOOL created_ = FALSE;
  BOOL destroyed_ = FALSE;
  BOOL updating_ = FALSE;
  DWORD dockSides_ = 0;
  std::string title_;
  CBCGPMenuBar* menuBar_ = nullptr;
  CBCGPStatusBar* statusBar_ = nullptr;
  std::vector<CBCGPToolBar*> toolBars_;
  QWidget* central_ = nullptr;
  QVBoxLayout* centralLayout_ = nullptr;
  QPointer<QWidget> client_;
  std::vector<QPointer<QWidget>> strips_;
  QPointer<QWidget> activeView_;
};

// Views: client windows that take part in command routing. A view becomes the frame's active
// view when it gets the focus. It handles ID_NEXT_PANE and ID_PREV_PANE while it sits in a
// splitter (the focus moves to the next or previous pane) unless built without the view's
// pane commands.
class CView : public QWidget, public CCmdTarget {
 public:
  explicit CView(QWidget* parent = nullptr, bool paneCommands = true);

  CBCGPFrameWnd* GetParentFrame();
  // Painting: OnDraw with a painter on the view.
  virtual void OnDraw(class QPainter* painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void ActivatePane(int step);
};

using CFrameWnd = CBCGPFrameWnd;

// The frame a window sits in (the window itself when it is one), or null.
CBCGPFrameWnd* AfxGetParentFrame(QWidget* window);
