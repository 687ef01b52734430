/*
 * Finds the nearest CBarHost by walking up from the window through its parent widgets.
 */
#include "platform/toolkit/bar_host.h"

#include <QWidget>

CBarHost* AfxGetBarHost(QWidget* window) {
  for (QWidget* w = window; w != nullptr; w = w->parentWidget()) {
    if (auto* host = dynamic_cast<CBarHost*>(w)) return host;
  }
  return nullptr;
}
