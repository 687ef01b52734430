// What the bars, menus, keys and workspace need of the frame window they sit in. The frame
// implements it, so that they needn't know the frame (which builds and drives all of them).
#pragma once

#include "platform/toolkit/window.h"

class CBCGPMenuBar;
class CBCGPPopupMenu;
class CBCGPStatusBar;
class CBCGPToolBar;
class QMainWindow;
class QWidget;

class CBarHost {
 public:
  virtual QMainWindow* GetHostWindow() = 0;
  // The resource the frame was loaded from: its menu, accelerators and title.
  virtual UINT GetResourceId() const = 0;
  // Before any of the frame's popup menus opens; FALSE keeps it shut.
  virtual BOOL OnShowPopupMenu(CBCGPPopupMenu* popup) = 0;
  // Whenever a toolbar's buttons are set from its resource.
  virtual LRESULT OnToolbarReset(WPARAM resourceId, LPARAM lp) = 0;

  // Bars register here when created.
  virtual void RegisterMenuBar(CBCGPMenuBar* bar) = 0;
  virtual void RegisterStatusBar(CBCGPStatusBar* bar) = 0;
  virtual void RegisterToolBar(CBCGPToolBar* bar) = 0;
  virtual void UnregisterToolBar(CBCGPToolBar* bar) = 0;

  // Workspace state of bars and menus under the given profile section.
  virtual void SaveBarState(const char* section) const = 0;
  virtual void LoadBarState(const char* section) = 0;

 protected:
  ~CBarHost() = default;
};

// The bar host a window sits in (the window itself when it is one), or null.
CBarHost* AfxGetBarHost(QWidget* window);
