/*
 * Holds the current look as one owned manager, created as the base look on first use, plus a list
 * of registered windows that receive its style sheet. SetManager swaps the look and pushes the new
 * sheet to every live client, while AddClient applies the current sheet at once. The sheet is
 * built from the manager's virtual colours, so a subclass changes a look by overriding colours
 * alone.
 */
#include "platform/toolkit/visualmanager.h"

#include <QWidget>
#include <algorithm>
#include <vector>

// Off until set; it is read each time the outlook part of the sheet is built.
BOOL CBCGPVisualManager::m_b3DTabsXPTheme = FALSE;

namespace {

std::unique_ptr<CBCGPVisualManager>& Current() {
  static std::unique_ptr<CBCGPVisualManager> manager;
  return manager;
}

std::vector<QPointer<QWidget>>& Clients() {
  static std::vector<QPointer<QWidget>> clients;
  return clients;
}

// Example: RGB(10, 36, 106) gives "#0a246a".
QString Css(COLORREF c) {
  return QString("#%1%2%3")
      .arg(GetRValue(c), 2, 16, QChar('0'))
      .arg(GetGValue(c), 2, 16, QChar('0'))
      .arg(GetBValue(c), 2, 16, QChar('0'));
}

}  // namespace

CBCGPVisualManager* CBCGPVisualManager::GetInstance() {
  // After DestroyInstance or a null SetManager, the next call creates a fresh base manager.
  if (!Current()) Current() = std::make_unique<CBCGPVisualManager>();
  return Current().get();
}

void CBCGPVisualManager::SetManager(std::unique_ptr<CBCGPVisualManager> manager) {
  Current() = std::move(manager);
  // Restyling calls GetInstance, so a null manager here is replaced by the base look before
  // clients are restyled.
  RestyleClients();
}

void CBCGPVisualManager::DestroyInstance() { Current().reset(); }

void CBCGPVisualManager::AddClient(QWidget* window) {
  // QPointer turns null when the window is destroyed, so dead entries are skipped and later
  // pruned; registering a window twice gives two entries.
  Clients().emplace_back(window);
  window->setStyleSheet(GetInstance()->GetStyleSheet());
}

void CBCGPVisualManager::RemoveClient(QWidget* window) {
  // Drops every entry for this window and every entry whose window was destroyed.
  std::erase_if(Clients(), [window](const QPointer<QWidget>& w) { return w == window || !w; });
}

void CBCGPVisualManager::RestyleClients() {
  QString sheet = GetInstance()->GetStyleSheet();
  for (const QPointer<QWidget>& window : Clients()) {
    if (window) window->setStyleSheet(sheet);
  }
}

QString CBCGPVisualManager::GetStyleSheet() const {
  QString face = Css(GetBarFaceColor()), end = Css(GetBarGradientEndColor());
  QString text = Css(GetBarTextColor()), shadow = Css(GetBarShadowColor());
  QString light = Css(GetBarHighlightColor());
  // A flat colour when face and end match, as in the base look. Otherwise a top-to-bottom
  // gradient, e.g. from #c3daf9 to #81a9e2 for CBCGPVisualManager2003.
  QString bar =
      face == end
          ? face
          : QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(face, end);
  QString radius = QString::number(GetCornerRadius());
  // Raised buttons get a light top and left border and a shadow bottom and right; flat ones get a
  // highlight border on a highlight fill. The same rule serves both hover and checked.
  QString button = HasRaisedButtons()
                       ? QString("border: 1px solid; border-color: %1 %2 %2 %1;").arg(light, shadow)
                       : QString("border: 1px solid %1; background: %2;")
                             .arg(Css(GetHighlightBorderColor()), Css(GetHighlightColor()));
  // %3 and %4 are the highlight pair shared by menu-bar and menu selections; %8, the shadow,
  // serves as menu border and disabled menu text.
  return QString(
             "QMenuBar, QToolBar, QStatusBar { background: %1; color: %2; }"
             "QMenuBar::item { background: transparent; color: %2; padding: 2px 6px; }"
             "QMenuBar::item:selected { background: %3; color: %4; border-radius: %5px; }"
             "QMenu { background: %6; color: %7; border: 1px solid %8; }"
             "QMenu::item:selected { background: %3; color: %4; }"
             "QMenu::item:disabled { color: %8; }"
             "QToolBar { border: none; spacing: 1px; }"
             "QToolBar QToolButton { color: %2; border: 1px solid transparent; padding: 2px;"
             " border-radius: %5px; }"
             "QToolBar QToolButton:hover { %9 }"
             "QToolBar QToolButton:checked { %9 }"
             "QStatusBar QLabel { color: %2; }"
             "QDockWidget { color: %2; }"
             "QDockWidget::title { background: %1; padding: 3px; }")
             .arg(bar, text, Css(GetHighlightColor()), Css(GetHighlightTextColor()), radius,
                  Css(GetMenuBackColor()), Css(GetMenuTextColor()), shadow, button) +
         GetOutlookStyleSheet();
}

// The outlook bar: its pane's background and labels, and the page headers, drawn as round
// themed tabs while the Windows XP tab option is on.
QString CBCGPVisualManager::GetOutlookStyleSheet() const {
  // With the flag on: a gradient from white to the tab colour, a shadow border and a 4-pixel
  // radius. With it off: the tab colour with a raised light-and-shadow border.
  QString tab =
      m_b3DTabsXPTheme
          ? QString(
                "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
                " stop:1 %1); border: 1px solid %2; border-radius: 4px;")
                .arg(Css(GetTabColor()), Css(GetBarShadowColor()))
          : QString("background: %1; border: 1px solid; border-color: %2 %3 %3 %2;")
                .arg(Css(GetTabColor()), Css(GetBarHighlightColor()), Css(GetBarShadowColor()));
  // Only widgets whose object name is OutlookPaneButtons or OutlookTab match these rules.
  return QString(
             "QWidget#OutlookPaneButtons { background: %1; }"
             "QWidget#OutlookPaneButtons QToolButton { color: %2; background: transparent; }"
             "QWidget#OutlookPaneButtons QToolButton:hover { background: %3; color: %4; }"
             "QPushButton#OutlookTab { color: %5; padding: 4px; %6 }")
      .arg(Css(GetOutlookBackColor()), Css(GetOutlookTextColor()), Css(GetHighlightColor()),
           Css(GetHighlightTextColor()), Css(GetBarTextColor()), tab);
}
