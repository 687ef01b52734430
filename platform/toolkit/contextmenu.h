// The context-menu manager: popup menus registered by resource id under a name.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/toolkit/bars.h"
#include "platform/win/types.h"
class QWidget;

class CBCGPContextMenuManager {
 public:
  // The manager of the workspace, or null.
  static CBCGPContextMenuManager* GetInstance();

  BOOL AddMenu(const char* name, UINT resourceId);
  // The registered menus as (name, id), in the order of registration.
  const std::vector<std::pair<std::string, UINT>>& GetMenus() const { return menus_; }

  // Shows popup 0 of the menu registered under resourceId at the screen point (x, y); its
  // commands go to owner. (-1, -1), as for a menu asked for from the keyboard, places it 5
  // pixels right of and below the owner's client origin. FALSE when the id is not registered
  // or the menu can't be made.
  BOOL ShowPopupMenu(UINT resourceId, int x, int y, QWidget* owner, BOOL ownMessage = FALSE,
                     BOOL rightAlign = FALSE);
  CBCGPPopupMenu* GetLastPopup() const { return lastPopup_; }

 private:
  std::vector<std::pair<std::string, UINT>> menus_;
  QPointer<CBCGPPopupMenu> lastPopup_;
};
