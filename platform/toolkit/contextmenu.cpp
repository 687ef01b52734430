/*
 * Keeps a list of named menu resources and shows one of them as a popup. The last popup is held
 * through a QPointer, so showing another deletes it.
 */
#include "platform/toolkit/contextmenu.h"

#include <QWidget>

#include "platform/toolkit/bars.h"
#include "platform/toolkit/resource.h"

BOOL CBCGPContextMenuManager::AddMenu(const char* name, UINT resourceId) {
  // Only ids with a menu resource are registered; registering an id again renames it instead of
  // adding a duplicate.
  if (AfxFindMenu(resourceId) == nullptr) return FALSE;
  for (auto& [known, id] : menus_) {
    if (id == resourceId) {
      known = name ? name : "";
      return TRUE;
    }
  }
  menus_.emplace_back(name ? name : "", resourceId);
  return TRUE;
}

BOOL CBCGPContextMenuManager::ShowPopupMenu(UINT resourceId, int x, int y, QWidget* owner, BOOL,
                                            BOOL) {
  bool known = false;
  for (const auto& menu : menus_) known = known || menu.second == resourceId;
  if (!known) return FALSE;
  if (x == -1 && y == -1 && owner != nullptr) {
    QPoint at = owner->mapToGlobal(QPoint(5, 5));
    x = at.x();
    y = at.y();
  }
  // Deleting through the QPointer does nothing once the popup has already been destroyed.
  delete lastPopup_.data();
  auto* popup = new CBCGPPopupMenu(owner, owner);
  if (!popup->Create(owner, x, y, resourceId, 0)) {
    delete popup;
    return FALSE;
  }
  lastPopup_ = popup;
  return TRUE;
}
