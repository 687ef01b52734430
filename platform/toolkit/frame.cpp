/*
 * Implements a main window that routes command ids, and the view base that takes part in that
 * routing. The constructor builds a margin-free central widget whose vertical layout holds top
 * strips above a stretching client. It binds the toolbar and status bar toggles, and hooks
 * idle-time command updates and focus tracking of the active view. LoadFrame must run once: it
 * sets the icon and title, calls the overridable PreCreateWindow and OnCreate, places the window,
 * loads accelerators and has the workspace restore state. Commands go to the active view, then the
 * frame's own map, then the application; closing has the workspace save state once and then calls
 * OnDestroy.
 */
#include "platform/toolkit/frame.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/toolkit/bars.h"
#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/imagelist.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/visualmanager.h"
#include "platform/toolkit/winapp.h"
#include "platform/toolkit/workspace.h"

CBCGPFrameWnd::CBCGPFrameWnd() {
  central_ = new QWidget(this);
  centralLayout_ = new QVBoxLayout(central_);
  centralLayout_->setContentsMargins(0, 0, 0, 0);
  centralLayout_->setSpacing(0);
  setCentralWidget(central_);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  CBCGPVisualManager::AddClient(this);

  // Passing isHidden() as the show flag toggles the bar: a hidden bar is shown, a shown one
  // hidden. Only the toolbar whose resource id equals the frame's takes part.
  OnCommand(ID_VIEW_TOOLBAR, [this] {
    if (CBCGPToolBar* bar = FindToolBar(resourceId_)) {
      ShowControlBar(bar, bar->isHidden(), FALSE, FALSE);
    }
  });
  OnUpdateCommand(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) {
    CBCGPToolBar* bar = FindToolBar(resourceId_);
    ui->Enable(bar != nullptr);
    ui->SetCheck(bar != nullptr && !bar->isHidden());
  });
  OnCommand(ID_VIEW_STATUS_BAR, [this] {
    if (statusBar_) ShowControlBar(statusBar_, statusBar_->isHidden(), FALSE, FALSE);
  });
  OnUpdateCommand(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) {
    ui->Enable(statusBar_ != nullptr);
    ui->SetCheck(statusBar_ != nullptr && !statusBar_->isHidden());
  });

  // aboutToBlock fires each time the loop is about to wait, so command states refresh after every
  // batch of events. Without a dispatcher there are no idle updates.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            &CBCGPFrameWnd::OnIdleUpdateCmdUI);
  }
  // Walks up from the new focus widget, stopping below the frame. The first view found ends the
  // walk, and it becomes active only if it belongs to this frame, so an outer view never takes
  // over from an inner one.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (QWidget* w = now; w != nullptr && w != this; w = w->parentWidget()) {
      if (auto* view = dynamic_cast<CView*>(w)) {
        if (AfxGetParentFrame(view) == this) SetActiveView(view);
        return;
      }
    }
  });
}

CBCGPFrameWnd::~CBCGPFrameWnd() {
  CBCGPVisualManager::RemoveClient(this);
  // Clears the application's main window pointer so nothing reaches a deleted frame through it.
  if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
  }
}

BOOL CBCGPFrameWnd::LoadFrame(UINT resourceId, DWORD style, QWidget* parent, void*) {
  resourceId_ = resourceId;
  // Passing the current flags keeps the window's flags, which a bare setParent would reset.
  if (parent != nullptr) setParent(parent, windowFlags());
  ResourceImage icon;
  if (AfxLoadIcon(resourceId, icon)) {
    setWindowIcon(QIcon(QPixmap::fromImage(CImageList::FromResourceImage(icon))));
  }
  CREATESTRUCT cs{style, 0, resourceId};
  if (!PreCreateWindow(cs)) return FALSE;
  // Only the first part of the resource string becomes the title, and only when PreCreateWindow
  // has not set one already; that is why it runs after PreCreateWindow.
  if (title_.empty()) {
    QString title = CommandStringPart(AfxLoadString(resourceId), 0);
    if (!title.isEmpty()) SetTitle(AnsiFromQString(title).c_str());
  }
  if (OnCreate(&cs) == -1) return FALSE;
  // Set only after OnCreate accepts; closeEvent saves workspace state only when this is set, so a
  // refused window never overwrites saved state.
  created_ = TRUE;
  // Placement comes before the workspace loads, so a restored geometry can replace it.
  PlaceFirstWindow();
  if (CBCGPKeyboardManager* keys = CBCGPKeyboardManager::GetInstance()) {
    keys->LoadAccelerators(this, resourceId);
  }
  if (CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance()) {
    workspace->PreLoadState();
    workspace->LoadState(this);
  }
  // A first pass so command states are right before the loop first goes idle.
  OnIdleUpdateCmdUI();
  return TRUE;
}

// Until a saved layout says otherwise: three quarters of the screen, centred.
void CBCGPFrameWnd::PlaceFirstWindow() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect area = screen->availableGeometry();
  // For an available area at (0,0) of 1920 by 1040 the size is 1440 by 780; QRect::center gives
  // (959,519), so the top-left lands at (239,129).
  QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
  resize(size);
  move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

BOOL CBCGPFrameWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

int CBCGPFrameWnd::OnCreate(LPCREATESTRUCT) { return 0; }

void CBCGPFrameWnd::OnDestroy() {}

BOOL CBCGPFrameWnd::OnShowPopupMenu(CBCGPPopupMenu*) { return TRUE; }

LRESULT CBCGPFrameWnd::OnToolbarContextMenu(WPARAM, LPARAM) { return 0; }

LRESULT CBCGPFrameWnd::OnToolbarReset(WPARAM, LPARAM) { return 0; }

BOOL CBCGPFrameWnd::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  // The active view gets each command first, so its handler wins over the frame's for the same id.
  if (auto* view = GetActiveView(); view != nullptr && view->OnCmdMsg(id, code, extra, info)) {
    return TRUE;
  }
  if (DispatchOwnMap(id, code, extra, info)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(id, code, extra, info);
}

void CBCGPFrameWnd::PostCommand(UINT id) {
  // Queued so the command runs after the current handler returns; with the frame as context, the
  // call is dropped if the frame is deleted first.
  QMetaObject::invokeMethod(
      this, [this, id] { RouteCommand(id); }, Qt::QueuedConnection);
}

// Only stores the title; the window caption changes through SetWindowText.
void CBCGPFrameWnd::SetTitle(const char* title) { title_ = title ? title : ""; }

void CBCGPFrameWnd::SetWindowText(const char* text) {
  setWindowTitle(QStringFromAnsi(text ? text : ""));
}

// Keeps only alignment bits, and sides accumulate across calls.
void CBCGPFrameWnd::EnableDocking(DWORD align) { dockSides_ |= align & CBRS_ALIGN_ANY; }

void CBCGPFrameWnd::DockControlBar(CBCGPToolBar* bar) {
  if (bar != nullptr) addToolBar(Qt::TopToolBarArea, bar);
}

void CBCGPFrameWnd::ShowControlBar(QWidget* bar, BOOL show, BOOL, BOOL activate) {
  if (bar == nullptr) return;
  bar->setVisible(show != FALSE);
  // Activation applies only when showing; a dock widget is raised first so a tabbed dock comes to
  // the front.
  if (show && activate) {
    if (auto* dock = qobject_cast<QDockWidget*>(bar)) dock->raise();
    bar->activateWindow();
  }
  RecalcLayout();
}

void CBCGPFrameWnd::RecalcLayout() {
  // Forces the central layout now, so a strip's visibility change takes effect before the next
  // paint.
  if (centralLayout_) centralLayout_->activate();
  updateGeometry();
}

void CBCGPFrameWnd::RedrawWindow() {
  setStyleSheet(CBCGPVisualManager::GetInstance()->GetStyleSheet());
  update();
  for (QWidget* child : findChildren<QWidget*>()) child->update();
  repaint();
}

void CBCGPFrameWnd::AddTopStrip(QWidget* strip) {
  // Strips go just above the client, in the order added: with [A, client], B lands at index 1,
  // giving [A, B, client]. When indexOf gives -1, the max puts the strip at the top.
  int at = client_ ? centralLayout_->indexOf(client_) : centralLayout_->count();
  strip->setParent(central_);
  centralLayout_->insertWidget(std::max(at, 0), strip);
  strips_.emplace_back(strip);
}

void CBCGPFrameWnd::SetClient(QWidget* client) {
  // The old client leaves the layout but stays a child of the central widget.
  if (client_) centralLayout_->removeWidget(client_);
  client_ = client;
  client->setParent(central_);
  centralLayout_->addWidget(client, 1);
}

QWidget* CBCGPFrameWnd::GetClient() const { return client_; }

// activeView_ is a QPointer, so a deleted view reads as null here.
CView* CBCGPFrameWnd::GetActiveView() const { return dynamic_cast<CView*>(activeView_.data()); }

void CBCGPFrameWnd::SetActiveView(CView* view) { activeView_ = view; }

CBCGPToolBar* CBCGPFrameWnd::FindToolBar(UINT resourceId) const {
  for (CBCGPToolBar* bar : toolBars_) {
    if (bar->GetResourceId() == resourceId) return bar;
  }
  return nullptr;
}

void CBCGPFrameWnd::OnIdleUpdateCmdUI() {
  // updating_ stops re-entry when a handler triggers another pass; destroyed_ stops updates once
  // the window has closed.
  if (updating_ || destroyed_) return;
  updating_ = TRUE;
  AfxUpdateCommandActions(this);
  updating_ = FALSE;
}

void CBCGPFrameWnd::RegisterMenuBar(CBCGPMenuBar* bar) { menuBar_ = bar; }

void CBCGPFrameWnd::RegisterStatusBar(CBCGPStatusBar* bar) { statusBar_ = bar; }

void CBCGPFrameWnd::RegisterToolBar(CBCGPToolBar* bar) {
  // Duplicate registrations are ignored.
  if (std::find(toolBars_.begin(), toolBars_.end(), bar) == toolBars_.end()) {
    toolBars_.push_back(bar);
  }
}

void CBCGPFrameWnd::UnregisterToolBar(CBCGPToolBar* bar) { std::erase(toolBars_, bar); }

void CBCGPFrameWnd::closeEvent(QCloseEvent* event) {
  // A later close is accepted without saving again or calling OnDestroy twice.
  if (destroyed_) return event->accept();
  if (CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance(); workspace && created_) {
    workspace->SaveState(this);
  }
  destroyed_ = TRUE;
  OnDestroy();
  event->accept();
}

// Right clicks that no bar or view took: the toolbar menu, except over the client area.
void CBCGPFrameWnd::contextMenuEvent(QContextMenuEvent* event) {
  // Both rectangles are in frame coordinates; ignoring the event leaves clicks over the client
  // area to others.
  if (central_ != nullptr && central_->geometry().contains(event->pos())) {
    event->ignore();
    return;
  }
  QPoint at = event->globalPos();
  OnToolbarContextMenu(0, MAKELPARAM(at.x(), at.y()));
  event->accept();
}

CView::CView(QWidget* parent, bool paneCommands) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  if (paneCommands) {
    OnCommand(ID_NEXT_PANE, [this] { ActivatePane(1); });
    OnCommand(ID_PREV_PANE, [this] { ActivatePane(-1); });
  }
}

CBCGPFrameWnd* CView::GetParentFrame() { return AfxGetParentFrame(this); }

void CView::OnDraw(QPainter*) {}

void CView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  OnDraw(&painter);
}

void CView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (CBCGPFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
}

void CView::ActivatePane(int step) {
  auto* splitter = qobject_cast<QSplitter*>(parentWidget());
  if (splitter == nullptr || splitter->count() < 2) return;
  int at = splitter->indexOf(this);
  // The index wraps: with three panes and the view at index 0, a step of -1 gives (0 - 1 + 3) % 3
  // = 2.
  int next = (at + step + splitter->count()) % splitter->count();
  QWidget* pane = splitter->widget(next);
  QWidget* target = pane->focusProxy() ? pane->focusProxy() : pane;
  // The active view is set here because focus may land on a proxy rather than the view, and then
  // the view's focusInEvent would not run.
  if (auto* view = dynamic_cast<CView*>(pane); view && view->GetParentFrame()) {
    view->GetParentFrame()->SetActiveView(view);
  }
  target->setFocus(Qt::OtherFocusReason);
}

// Saved under <section>/Bars: the dock layout with the bars' visibility, the window's
// geometry, the status bar's and strips' visibility, the menus' changes and each toolbar's
// buttons.
void CBCGPFrameWnd::SaveBarState(const char* section) const {
  // Each toolbar gets its own key under <section>/Bars/<object name>.
  std::string bars = std::string(section) + "/Bars";
  QByteArray layout = saveState();
  AfxWriteProfileBinary(bars.c_str(), "Layout", {layout.begin(), layout.end()});
  QByteArray geometry = saveGeometry();
  AfxWriteProfileBinary(bars.c_str(), "Window", {geometry.begin(), geometry.end()});
  if (statusBar_) AfxWriteProfileInt(bars.c_str(), "StatusBar", !statusBar_->isHidden());
  if (menuBar_) menuBar_->SaveState((bars + "/MenuBar").c_str());
  for (const QPointer<QWidget>& strip : strips_) {
    if (strip && !strip->objectName().isEmpty()) {
      AfxWriteProfileInt(bars.c_str(), AnsiFromQString(strip->objectName()).c_str(),
                         !strip->isHidden());
    }
  }
  for (CBCGPToolBar* bar : toolBars_) {
    QStringList ids;
    // Button ids are joined with commas: ids 100 and 101 are saved as "100,101".
    for (UINT id : bar->GetButtons()) ids << QString::number(id);
    std::string key = bars + "/" + AnsiFromQString(bar->objectName());
    AfxWriteProfileString(key.c_str(), "Buttons", AnsiFromQString(ids.join(',')).c_str());
  }
}

void CBCGPFrameWnd::LoadBarState(const char* section) {
  std::string bars = std::string(section) + "/Bars";
  for (CBCGPToolBar* bar : toolBars_) {
    std::string key = bars + "/" + AnsiFromQString(bar->objectName());
    // The "\x01" default tells a missing key from a saved empty list; an empty list still applies,
    // leaving the toolbar with no buttons.
    std::string saved = AfxGetProfileString(key.c_str(), "Buttons", "\x01");
    if (saved == "\x01") continue;  // never saved: the resource's buttons stay
    std::vector<UINT> ids;
    // Empty parts and non-numbers are dropped, and at most kMaxButtons ids are kept.
    for (const QString& id : QStringFromAnsi(saved).split(',', Qt::SkipEmptyParts)) {
      bool ok = false;
      UINT value = id.toUInt(&ok);
      if (ok) ids.push_back(value);
      if (ids.size() == CBCGPToolBar::kMaxButtons) break;
    }
    bar->SetButtons(ids);
  }
  if (menuBar_) menuBar_->LoadState((bars + "/MenuBar").c_str());
  std::vector<BYTE> layout = AfxGetProfileBinary(bars.c_str(), "Layout");
  if (!layout.empty()) {
    // QMainWindow matches toolbars and dock widgets to the saved layout by object name.
    restoreState(QByteArray(reinterpret_cast<const char*>(layout.data()),
                            static_cast<qsizetype>(layout.size())));
  }
  std::vector<BYTE> geometry = AfxGetProfileBinary(bars.c_str(), "Window");
  if (!geometry.empty()) {
    restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry.data()),
                               static_cast<qsizetype>(geometry.size())));
  }
  if (statusBar_) {
    // The current visibility is the default, so a missing value leaves the bar as it is.
    statusBar_->setVisible(AfxGetProfileInt(bars.c_str(), "StatusBar", !statusBar_->isHidden()));
  }
  for (const QPointer<QWidget>& strip : strips_) {
    if (strip && !strip->objectName().isEmpty()) {
      strip->setVisible(AfxGetProfileInt(bars.c_str(), AnsiFromQString(strip->objectName()).c_str(),
                                         !strip->isHidden()));
    }
  }
  RecalcLayout();
}

CBCGPFrameWnd* AfxGetParentFrame(QWidget* window) {
  // Starts at the window itself, so a frame passed in is returned as is.
  for (QWidget* w = window; w != nullptr; w = w->parentWidget()) {
    if (auto* frame = dynamic_cast<CBCGPFrameWnd*>(w)) return frame;
  }
  return nullptr;
}
