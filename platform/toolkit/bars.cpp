/*
 * Builds the frame's Qt bars from menu and toolbar resources and keeps the user's changes to them.
 * The menu bar rebuilds its popups from the template whenever its MenuCustomization changes, and
 * each template popup refills on every opening. Toolbars make command actions from resource ids,
 * store each bitmap cell as an icon shared across toolbars, and let buttons be dragged out, moved
 * or dropped in. Bars register with the frame through CBarHost, and popups find it from their
 * owner window.
 */
#include "platform/toolkit/bars.h"

#include <QActionEvent>
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <map>

#include "platform/toolkit/bar_host.h"
#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/imagelist.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/text.h"

namespace {

// A dragged toolbar command travels under this format as the command id in decimal text, which
// dropEvent parses back.
constexpr char kCommandMime[] = "application/x-kv-command";
constexpr char kBaseTextProperty[] = "kvText";

// Command icons shared by all toolbars: LoadToolBar fills them, MakeButton reads them, and loading
// another resource with the same command replaces its icon.
std::map<UINT, QIcon>& CommandImages() {
  static std::map<UINT, QIcon> images;
  return images;
}

struct ToolbarModes {
  BOOL quickCustomization = FALSE;
  BOOL customizeMode = FALSE;
};

ToolbarModes& Modes() {
  static ToolbarModes modes;
  return modes;
}

// The index after one level of a menu template that starts at `at`.
size_t SkipLevel(const MenuResource& menu, size_t at) {
  // Nested popups are skipped by recursion, so only this level's MF_END stops it; e.g. items [A
  // popup, B, C end, D end] from 0 skip B and C inside A and return 4.
  while (at < menu.items.size()) {
    const MenuTemplateItem& item = menu.items[at++];
    if (item.flags & MF_POPUP) at = SkipLevel(menu, at);
    if (item.flags & MF_END) break;
  }
  return at;
}

// The popups a menu or menu bar made for its items.
std::vector<QMenu*> OwnPopups(QWidget* menu) {
  std::vector<QMenu*> popups;
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr && action->menu()->parent() == menu) {
      popups.push_back(action->menu());
    }
  }
  return popups;
}

// A command's text in a menu template, else its tooltip, else its number.
QString CommandMenuText(const MenuResource& menu, UINT id) {
  // Searches the whole template, nested levels included, taking the first command item with that
  // id and non-empty text.
  for (const MenuTemplateItem& item : menu.items) {
    if (!(item.flags & MF_POPUP) && item.id == id && item.text != nullptr && *item.text) {
      return QStringFromAnsi(item.text);
    }
  }
  QString tip = CommandStringPart(AfxLoadString(id), 1);
  return tip.isEmpty() ? QString::number(id) : tip;
}

}  // namespace

// ---- popup menus

CBCGPPopupMenu::CBCGPPopupMenu(QWidget* owner, QWidget* parent) : QMenu(parent), owner_(owner) {
  connect(this, &QMenu::aboutToShow, this, &CBCGPPopupMenu::BeforeShow);
}

void CBCGPPopupMenu::BeforeShow() {
  // Refilling on each opening lets menu bar customizations made since the last one show.
  if (template_ != nullptr) {
    RemoveAllButtons();
    AppendLevel(*template_, templateAt_);
  }
  CBarHost* frame = AfxGetBarHost(owner_);
  // The veto is only recorded here; setVisible reads it when the menu is then shown.
  vetoed_ = frame != nullptr && !frame->OnShowPopupMenu(this);
  if (!vetoed_) AfxUpdateCommandActions(this);
}

void CBCGPPopupMenu::setVisible(bool visible) {
  // A vetoed show is swallowed once and the flag reset, so the next opening asks the frame again.
  if (visible && vetoed_) {
    vetoed_ = FALSE;
    return;
  }
  QMenu::setVisible(visible);
}

BOOL CBCGPPopupMenu::Create(QWidget*, int x, int y, UINT menuId, int index) {
  // On failure nothing is shown and delete-on-close isn't set, so the popup stays the caller's.
  if (!ImportFromMenu(menuId, index)) return FALSE;
  setAttribute(Qt::WA_DeleteOnClose);
  popup(QPoint(x, y));
  return TRUE;
}

int CBCGPPopupMenu::CommandToIndex(UINT id) const {
  const QList<QAction*> items = actions();
  for (int i = 0; i < items.size(); ++i) {
    if (AfxGetActionCommand(items[i]) == id) return i;
  }
  return -1;
}

void CBCGPPopupMenu::RemoveAllButtons() {
  // Popups are collected before clear() removes the actions that lead to them, then deleted by
  // hand.
  std::vector<QMenu*> popups = OwnPopups(this);
  clear();  // deletes the items the popup owns
  for (QMenu* popup : popups) delete popup;
}

size_t CBCGPPopupMenu::AppendLevel(const MenuResource& menu, size_t at) {
  // Every command targets owner_, and its raw text is kept in kBaseTextProperty.
  auto addCommand = [&](UINT id, const char* text) {
    QAction* action = AfxCreateCommandAction(id, AfxMenuItemText(text, id), owner_, this);
    action->setProperty(kBaseTextProperty, QStringFromAnsi(text));
    addAction(action);
  };
  while (at < menu.items.size()) {
    const MenuTemplateItem& item = menu.items[at++];
    // A nested popup shares the template and customization but has topIndex -1, so added commands
    // never land in it.
    if (item.flags & MF_POPUP) {
      auto* sub = new CBCGPPopupMenu(owner_, this);
      sub->setTitle(QStringFromAnsi(item.text ? item.text : ""));
      sub->SetTemplate(&menu, at);
      sub->SetCustomization(custom_, -1);
      at = sub->AppendLevel(menu, at);
      addMenu(sub);
    } else if (item.text == nullptr) {
      addSeparator();
    } else if (custom_ == nullptr || !custom_->removed.contains(item.id)) {
      addCommand(item.id, item.text);
    }
    if (item.flags & MF_END) break;
  }
  // Added commands follow the template items in the order added; a command both in the template
  // and added shows twice, and one later removed is skipped.
  if (custom_ != nullptr && topIndex_ >= 0) {
    for (const auto& [popup, id] : custom_->added) {
      if (popup != topIndex_ || custom_->removed.contains(id)) continue;
      // Text comes from the template wherever the id appears, else its tooltip or number, turned
      // back into ANSI for addCommand.
      addCommand(id, AnsiFromQString(CommandMenuText(menu, id)).c_str());
    }
  }
  return at;
}

BOOL CBCGPPopupMenu::ImportFromMenu(UINT menuId, int index) {
  const MenuResource* menu = AfxFindMenu(menuId);
  if (menu == nullptr) return FALSE;
  // Skip to popup `index` of the top level.
  size_t at = 0;
  for (int popup = 0; at < menu->items.size(); ++popup) {
    const MenuTemplateItem& item = menu->items[at++];
    if (!(item.flags & MF_POPUP)) {
      // A command ending the top level ends the search with FALSE.
      if (item.flags & MF_END) return FALSE;
      continue;
    }
    if (popup == index) {
      // No template is set, so a popup imported this way keeps these items and doesn't refill when
      // it opens.
      AppendLevel(*menu, at);
      return TRUE;
    }
    at = SkipLevel(*menu, at);
    if (item.flags & MF_END) break;
  }
  return FALSE;
}

// ---- menu bar

CBCGPMenuBar::CBCGPMenuBar() { setObjectName("MenuBar"); }

BOOL CBCGPMenuBar::Create(CBarHost* parent, DWORD style, UINT) {
  if (parent == nullptr) return FALSE;
  // frame_ must be set before Rebuild, which finds the menu resource through it.
  frame_ = parent;
  barStyle_ = style;
  parent->GetHostWindow()->setMenuBar(this);
  parent->RegisterMenuBar(this);
  Rebuild();
  setVisible(style & WS_VISIBLE);
  // FALSE when the frame has no menu resource, though the bar is installed and registered anyway.
  return AfxFindMenu(parent->GetResourceId()) != nullptr;
}

void CBCGPMenuBar::ResetAll() {
  custom_ = {};
  Rebuild();
}

void CBCGPMenuBar::RemoveCommand(UINT id) {
  // Applies to every popup; entries for the id in added stay but are skipped while it is removed.
  custom_.removed.insert(id);
  Rebuild();
}

BOOL CBCGPMenuBar::AddCommand(int popup, UINT id) {
  if (popup < 0 || popup >= static_cast<int>(GetPopups().size()) || id == ID_SEPARATOR) {
    return FALSE;
  }
  // Adding undoes an earlier removal everywhere, not only in this popup; adding the same pair
  // twice shows it twice.
  custom_.removed.erase(id);
  custom_.added.emplace_back(popup, id);
  Rebuild();
  return TRUE;
}

// Writes Removed as ids and Added as popup:id pairs, comma-separated: removed {9, 5} and added
// {(1, 32771)} give "5,9" and "1:32771", since the set sorts ids.
void CBCGPMenuBar::SaveState(const char* section) const {
  QStringList removed, added;
  for (UINT id : custom_.removed) removed << QString::number(id);
  for (const auto& [popup, id] : custom_.added) added << QString("%1:%2").arg(popup).arg(id);
  AfxWriteProfileString(section, "Removed", AnsiFromQString(removed.join(',')).c_str());
  AfxWriteProfileString(section, "Added", AnsiFromQString(added.join(',')).c_str());
}

void CBCGPMenuBar::LoadState(const char* section) {
  // Starting empty means missing or empty profile entries give the resource's menus.
  custom_ = {};
  QString removed = QStringFromAnsi(AfxGetProfileString(section, "Removed"));
  for (const QString& id : removed.split(',', Qt::SkipEmptyParts)) {
    bool ok = false;
    UINT value = id.toUInt(&ok);
    if (ok) custom_.removed.insert(value);
  }
  // Pairs are checked against the popups the bar has now; that count doesn't depend on
  // customization, since Rebuild makes one per top-level template popup.
  int popups = static_cast<int>(GetPopups().size());
  QString added = QStringFromAnsi(AfxGetProfileString(section, "Added"));
  for (const QString& pair : added.split(',', Qt::SkipEmptyParts)) {
    bool okPopup = false, okId = false;
    int popup = pair.section(':', 0, 0).toInt(&okPopup);
    // "2:32771" gives 2 and 32771; a pair without a colon has an empty id and fails.
    UINT id = pair.section(':', 1, 1).toUInt(&okId);
    if (okPopup && okId && popup >= 0 && popup < popups && id != ID_SEPARATOR) {
      custom_.added.emplace_back(popup, id);
    }
  }
  Rebuild();
}

void CBCGPMenuBar::Rebuild() {
  // Old items and popups go first; popups hold a pointer to custom_ and are made anew each time.
  std::vector<QMenu*> popups = OwnPopups(this);
  clear();
  for (QMenu* popup : popups) delete popup;
  const MenuResource* menu = frame_ ? AfxFindMenu(frame_->GetResourceId()) : nullptr;
  if (menu == nullptr) return;
  size_t at = 0;
  while (at < menu->items.size()) {
    const MenuTemplateItem& item = menu->items[at++];
    if (item.flags & MF_POPUP) {
      // Top-level popups send commands to the host window; their bar index is the number of popups
      // added before, e.g. 2 for the third.
      auto* popup = new CBCGPPopupMenu(frame_->GetHostWindow(), this);
      popup->setTitle(QStringFromAnsi(item.text ? item.text : ""));
      popup->SetTemplate(menu, at);
      popup->SetCustomization(&custom_, static_cast<int>(GetPopups().size()));
      at = popup->AppendLevel(*menu, at);
      addMenu(popup);
    } else if (item.text != nullptr) {
      QAction* action = AfxCreateCommandAction(item.id, QStringFromAnsi(item.text),
                                               frame_->GetHostWindow(), this);
      addAction(action);
    }
    if (item.flags & MF_END) break;
  }
}

std::vector<CBCGPPopupMenu*> CBCGPMenuBar::GetPopups() const {
  std::vector<CBCGPPopupMenu*> popups;
  for (QAction* action : actions()) {
    if (auto* popup = dynamic_cast<CBCGPPopupMenu*>(action->menu())) popups.push_back(popup);
  }
  return popups;
}

// ---- status bar

CBCGPStatusBar::CBCGPStatusBar() { setObjectName("StatusBar"); }

BOOL CBCGPStatusBar::Create(CBarHost* parent, DWORD style, UINT) {
  if (parent == nullptr) return FALSE;
  parent->GetHostWindow()->setStatusBar(this);
  parent->RegisterStatusBar(this);
  setVisible(style & WS_VISIBLE);
  return TRUE;
}

BOOL CBCGPStatusBar::SetIndicators(const UINT* ids, int count) {
  if (ids == nullptr || count <= 0) return FALSE;
  // Old panes are deleted, so a repeated call replaces them.
  for (QLabel* pane : panes_) delete pane;
  panes_.clear();
  for (int i = 0; i < count; ++i) {
    auto* pane = new QLabel(this);
    // The separator becomes the stretching message pane with the idle text; other ids become
    // permanent panes showing part 0 of their string.
    if (ids[i] == ID_SEPARATOR) {
      pane->setText(CommandStringPart(AfxLoadString(AFX_IDS_IDLEMESSAGE), 0));
      addWidget(pane, 1);
    } else {
      pane->setText(CommandStringPart(AfxLoadString(ids[i]), 0));
      addPermanentWidget(pane);
    }
    panes_.push_back(pane);
  }
  return TRUE;
}

QString CBCGPStatusBar::GetPaneText(int index) const {
  // Out-of-range indexes give an empty text; index 0 prefers a temporary message on the bar.
  if (index < 0 || index >= static_cast<int>(panes_.size())) return {};
  if (index == 0 && !currentMessage().isEmpty()) return currentMessage();
  return panes_[index]->text();
}

// ---- toolbar

CBCGPToolBar::CBCGPToolBar() {
  setAcceptDrops(true);
  setIconSize(QSize(16, 16));
  setToolButtonStyle(Qt::ToolButtonIconOnly);
}

CBCGPToolBar::~CBCGPToolBar() {
  if (frame_) frame_->UnregisterToolBar(this);
}

BOOL CBCGPToolBar::CreateEx(CBarHost* parent, DWORD, DWORD style, RECT borders, UINT id) {
  if (parent == nullptr) return FALSE;
  frame_ = parent;
  barStyle_ = style;
  setParent(parent->GetHostWindow());
  setObjectName(QString("ToolBar-%1").arg(id));
  setContentsMargins(borders.left, borders.top, borders.right, borders.bottom);
  setAllowedAreas(Qt::TopToolBarArea);
  parent->RegisterToolBar(this);
  setVisible(style & WS_VISIBLE);
  return TRUE;
}

QWidget* CBCGPToolBar::Owner() const { return frame_ ? frame_->GetHostWindow() : nullptr; }

BOOL CBCGPToolBar::LoadToolBar(UINT resourceId) {
  const ToolbarResource* toolbar = AfxFindToolbar(resourceId);
  if (toolbar == nullptr) return FALSE;
  resourceId_ = resourceId;
  setObjectName(QString("ToolBar-%1").arg(resourceId));
  ResourceImage bitmap;
  QImage strip;
  if (AfxLoadBitmap(resourceId, bitmap)) strip = CImageList::FromResourceImage(bitmap);
  int image = 0;
  for (UINT id : toolbar->buttons) {
    if (id == ID_SEPARATOR) continue;
    // Cells are cut left to right, one per non-separator button: with width 16 the third button
    // takes x 32 to 47.
    QRect cell(image++ * toolbar->buttonWidth, 0, toolbar->buttonWidth, toolbar->buttonHeight);
    // A missing bitmap or a cell beyond the strip leaves any earlier icon for the command in
    // place.
    if (!strip.isNull() && strip.rect().contains(cell)) {
      CommandImages()[id] = QIcon(QPixmap::fromImage(strip.copy(cell)));
    }
  }
  // Buttons are made after the icons are stored so they show them; the reset notification comes
  // once they're in place.
  SetButtons({toolbar->buttons.begin(), toolbar->buttons.end()});
  if (frame_) frame_->OnToolbarReset(resourceId, 0);
  return TRUE;
}

void CBCGPToolBar::SetWindowText(const char* text) {
  setWindowTitle(QStringFromAnsi(text ? text : ""));
}

void CBCGPToolBar::EnableDocking(DWORD align) {
  setAllowedAreas(Qt::ToolBarAreas(AfxAlignToAreas(align)));
}

QAction* CBCGPToolBar::MakeButton(UINT id) {
  if (id == ID_SEPARATOR) {
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    return separator;
  }
  QString text = CommandStringPart(AfxLoadString(id), 1);
  QAction* action =
      AfxCreateCommandAction(id, text.isEmpty() ? QString::number(id) : text, Owner(), this);
  QIcon icon = GetCommandImage(id);
  if (!icon.isNull()) action->setIcon(icon);
  return action;
}

std::vector<UINT> CBCGPToolBar::GetButtons() const {
  std::vector<UINT> ids;
  for (QAction* button : buttons_) ids.push_back(AfxGetActionCommand(button));
  return ids;
}

void CBCGPToolBar::SetButtons(const std::vector<UINT>& buttons) {
  for (QAction* button : buttons_) {
    removeAction(button);
    delete button;
  }
  buttons_.clear();
  // Ids beyond kMaxButtons are dropped; each button goes before the customize action.
  for (size_t i = 0; i < buttons.size() && i < kMaxButtons; ++i) InsertButton(buttons[i], -1);
}

int CBCGPToolBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (AfxGetActionCommand(buttons_[i]) == id && !buttons_[i]->isSeparator()) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CBCGPToolBar::InsertButton(UINT id, int index) {
  if (buttons_.size() >= kMaxButtons) return;
  if (index < 0 || index > static_cast<int>(buttons_.size())) {
    index = static_cast<int>(buttons_.size());
  }
  QAction* button = MakeButton(id);
  // Appending goes before the customize action so that button stays last; with none, a null before
  // appends at the end.
  QAction* before = index < static_cast<int>(buttons_.size()) ? buttons_[index] : customizeAction_;
  insertAction(before, button);
  buttons_.insert(buttons_.begin() + index, button);
  // The filter lets presses on the button start a drag.
  if (QWidget* widget = widgetForAction(button)) widget->installEventFilter(this);
  RebuildCustomizeMenu();
}

void CBCGPToolBar::RemoveButton(int index) {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
  QAction* button = buttons_[index];
  buttons_.erase(buttons_.begin() + index);
  removeAction(button);
  delete button;
  RebuildCustomizeMenu();
}

QAction* CBCGPToolBar::GetButtonAction(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

void CBCGPToolBar::RestoreOriginalState() {
  if (resourceId_ != 0) LoadToolBar(resourceId_);
}

void CBCGPToolBar::EnableCustomizeButton(BOOL enable, UINT customizeCommand, const char* text,
                                         BOOL quickCustomize) {
  // Any earlier customize button goes first, so repeated calls leave one; disabling ends here.
  if (customizeAction_) {
    removeAction(customizeAction_);
    delete customizeAction_;
    customizeAction_ = nullptr;
    customizeButton_ = nullptr;
  }
  if (!enable) return;
  customizeCommand_ = customizeCommand;
  customizeText_ = QStringFromAnsi(text ? text : "");
  quickCustomize_ = quickCustomize;
  customizeButton_ = new QToolButton(this);
  customizeButton_->setObjectName("CustomizeButton");
  customizeButton_->setArrowType(Qt::DownArrow);
  customizeButton_->setAutoRaise(true);
  customizeButton_->setToolTip(customizeText_);
  customizeButton_->setPopupMode(QToolButton::InstantPopup);
  customizeButton_->setMenu(new QMenu(customizeButton_));
  // addWidget appends, so the customize button ends the toolbar and later inserts go before it.
  customizeAction_ = addWidget(customizeButton_);
  RebuildCustomizeMenu();
}

// Rebuilt whenever the buttons change, also from inside a toggle of this very menu: the old
// items go later, never under the signal that runs.
void CBCGPToolBar::RebuildCustomizeMenu() {
  if (!customizeButton_) return;
  QMenu* menu = customizeButton_->menu();
  for (QAction* item : menu->actions()) {
    menu->removeAction(item);
    if (item->menu() != nullptr) item->menu()->deleteLater();
    if (item->parent() == menu) item->deleteLater();
  }
  if (quickCustomize_) {
    auto* add = new QMenu(QApplication::translate("Toolbar", "&Add or Remove Buttons"), menu);
    menu->addMenu(add);
    const ToolbarResource* toolbar = AfxFindToolbar(resourceId_);
    for (UINT id : toolbar ? toolbar->buttons : std::span<const UINT>()) {
      if (id == ID_SEPARATOR) continue;
      QString text = CommandStringPart(AfxLoadString(id), 1);
      QAction* toggle =
          add->addAction(GetCommandImage(id), text.isEmpty() ? QString::number(id) : text);
      toggle->setCheckable(true);
      // Checked when the toolbar shows the command now.
      toggle->setChecked(CommandToIndex(id) >= 0);
      connect(toggle, &QAction::toggled, this, [this, id](bool on) {
        // Looks the command up afresh since buttons may have moved; both branches rebuild this
        // menu.
        int at = CommandToIndex(id);
        if (on && at < 0) InsertButton(id, -1);
        if (!on && at >= 0) RemoveButton(at);
      });
    }
  }
  menu->addAction(AfxCreateCommandAction(customizeCommand_, customizeText_, Owner(), menu));
}

void CBCGPToolBar::EnableQuickCustomization(BOOL enable) { Modes().quickCustomization = enable; }
BOOL CBCGPToolBar::IsQuickCustomization() { return Modes().quickCustomization; }
BOOL CBCGPToolBar::IsCustomizeMode() { return Modes().customizeMode; }
void CBCGPToolBar::SetCustomizeMode(BOOL on) { Modes().customizeMode = on; }

QIcon CBCGPToolBar::GetCommandImage(UINT id) {
  auto it = CommandImages().find(id);
  return it != CommandImages().end() ? it->second : QIcon();
}

void CBCGPToolBar::CleanUpImages() { CommandImages().clear(); }

void CBCGPToolBar::actionEvent(QActionEvent* event) {
  QToolBar::actionEvent(event);
  // Widgets made for any action added later, the customize button's too, get the filter;
  // eventFilter lets the latter through.
  if (event->type() == QEvent::ActionAdded) {
    if (QWidget* widget = widgetForAction(event->action())) widget->installEventFilter(this);
  }
}

// Buttons are dragged with Alt held (quick customization) or while the sheet is open.
bool CBCGPToolBar::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget == customizeButton_) return QToolBar::eventFilter(watched, event);
  // Maps the widget to its place in buttons_, or -1 for one that isn't a button.
  auto indexOfWidget = [this, widget] {
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (widgetForAction(buttons_[i]) == widget) return static_cast<int>(i);
    }
    return -1;
  };
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    bool dragging =
        IsCustomizeMode() || (IsQuickCustomization() && (mouse->modifiers() & Qt::AltModifier));
    if (mouse->button() == Qt::LeftButton && dragging) {
      // Index and position are kept for the move test; a press on a widget that isn't a button
      // isn't eaten.
      pressIndex_ = indexOfWidget();
      pressPos_ = mouse->globalPosition().toPoint();
      return pressIndex_ >= 0;  // the button does not run its command
    }
    pressIndex_ = -1;
  } else if (event->type() == QEvent::MouseMove && pressIndex_ >= 0) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Starts once the pointer moves the drag distance in Manhattan length: 3 right and 2 down
    // count 5.
    if ((mouse->globalPosition().toPoint() - pressPos_).manhattanLength() >=
        QApplication::startDragDistance()) {
      int index = pressIndex_;
      pressIndex_ = -1;
      // The button's widget goes away with the drag: start it outside the widget's events.
      QTimer::singleShot(0, this, [this, index] { StartDrag(index); });
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonRelease && pressIndex_ >= 0) {
    // A release without a drag is eaten, so the button's command doesn't run.
    pressIndex_ = -1;
    return true;
  }
  return QToolBar::eventFilter(watched, event);
}

void CBCGPToolBar::StartDrag(int index) {
  QAction* button = GetButtonAction(index);
  // The button may be gone by the time the timer fires.
  if (button == nullptr) return;
  UINT id = AfxGetActionCommand(button);
  auto* data = new QMimeData;
  data->setData(kCommandMime, QByteArray::number(id));
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  if (!button->icon().isNull()) drag->setPixmap(button->icon().pixmap(16, 16));
  // The button leaves its place; a drop on a toolbar puts it back where it lands, a drop
  // anywhere else removes it.
  RemoveButton(index);
  // exec blocks until the drop, whose default action is a move.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// A drop goes before the first button whose center lies past the point along the bar; past all, it
// appends. Centers at x 8, 24 and 40 and a drop at x 30 give 2.
int CBCGPToolBar::DropIndex(const QPoint& pos) const {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    QRect rect = actionGeometry(buttons_[i]);
    bool horizontal = orientation() == Qt::Horizontal;
    if (horizontal ? pos.x() < rect.center().x() : pos.y() < rect.center().y()) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(buttons_.size());
}

void CBCGPToolBar::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(kCommandMime)) event->acceptProposedAction();
}

void CBCGPToolBar::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(kCommandMime)) event->acceptProposedAction();
}

void CBCGPToolBar::dropEvent(QDropEvent* event) {
  bool ok = false;
  UINT id = event->mimeData()->data(kCommandMime).toUInt(&ok);
  if (!ok) return;
  // A command dragged off this toolbar was removed at drag start, so dropping it back inserts it
  // once.
  InsertButton(id, DropIndex(event->position().toPoint()));
  event->acceptProposedAction();
}
