// What the two views ask of the windows around them. The symbol view reaches the main frame
// only as the application's main window, and the context-menu service through the
// application object; these interfaces keep the views free of those classes.
#pragma once

#include "platform/win/types.h"

class QWidget;

class CSymbolViewHost {
 public:
  virtual void SelectSymbol(int symbol) = 0;
  virtual void ShowSymbolProperties(int symbol) = 0;

 protected:
  ~CSymbolViewHost() = default;
};

class CPopupMenuService {
 public:
  virtual BOOL ShowPopupMenu(UINT menuId, int x, int y, QWidget* owner) = 0;

 protected:
  ~CPopupMenuService() = default;
};
