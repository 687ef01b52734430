// The frame's bars: menu bar, popup menus, toolbar and status bar.
#pragma once

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <set>
#include <utility>
#include <vector>

#include "platform/toolkit/resource.h"
#include "platform/toolkit/window.h"

class CBarHost;
class QLabel;
class QToolButton;

// The user's changes to the menu bar's menus: commands taken out of every popup, and commands
// added at the end of a top-level popup (its index on the menu bar).
struct MenuCustomization {
  std::set<UINT> removed;
  std::vector<std::pair<int, UINT>> added;
};

// A popup menu whose items are commands sent to its owner window. Before it opens, the owner's
// frame may veto it (OnShowPopupMenu) or change its items, then the items' states are updated.
// GetMenuBar() gives the popup itself: the item list that CommandToIndex, RemoveAllButtons and
// ImportFromMenu work on.
class CBCGPPopupMenu : public QMenu {
 public:
  explicit CBCGPPopupMenu(QWidget* owner, QWidget* parent = nullptr);

  // Fills the popup with popup `index` of menu resource `id` (the items of one popup level,
  // popups nested) and shows it at the screen point; it deletes itself when it closes. FALSE
  // when the menu is unknown (the caller still owns the popup then).
  BOOL Create(QWidget* parent, int x, int y, UINT menuId, int index = 0);

  CBCGPPopupMenu* GetMenuBar() { return this; }
  QWidget* GetOwner() const { return owner_; }
  // Index of the first item with that command, or -1.
  int CommandToIndex(UINT id) const;
  void RemoveAllButtons();
  // Appends the items of popup `index` of the menu resource.
  BOOL ImportFromMenu(UINT menuId, int index = 0);
  // Appends the items of one level of a menu template starting at `at`; returns the index
  // after that level.
  size_t AppendLevel(const MenuResource& menu, size_t at);

  // A popup made from a menu template gets its items afresh from it each time it opens.
  void SetTemplate(const MenuResource* menu, size_t at) {
    template_ = menu;
    templateAt_ = at;
  }

  // The menu bar's customization, for a popup of it (topIndex: its place on the bar, or -1 for
  // a nested popup).
  void SetCustomization(const MenuCustomization* custom, int topIndex) {
    custom_ = custom;
    topIndex_ = topIndex;
  }

  // Whether the last attempt to open was vetoed by the frame.
  BOOL WasVetoed() const { return vetoed_; }

  void setVisible(bool visible) override;

 private:
  void BeforeShow();

  QPointer<QWidget> owner_;
  BOOL vetoed_ = FALSE;
  const MenuResource* template_ = nullptr;
  size_t templateAt_ = 0;
  const MenuCustomization* custom_ = nullptr;
  int topIndex_ = -1;
};

// The menu bar shows the frame's menu resource (the id LoadFrame was given).
class CBCGPMenuBar : public QMenuBar {
 public:
  CBCGPMenuBar();
  BOOL Create(CBarHost* parent, DWORD style, UINT id);
  void SetBarStyle(DWORD style) { barStyle_ = style; }
  DWORD GetBarStyle() const { return barStyle_; }
  void EnableDocking(DWORD align) { dockAlign_ = align; }
  DWORD GetDockingAlignment() const { return dockAlign_; }
  // Back to the resource's menus, without the user's changes (the customization sheet's reset).
  void ResetAll();
  // The top-level popups in order.
  std::vector<CBCGPPopupMenu*> GetPopups() const;

  // Customization: take a command out of every menu, or add one at the end of a top-level
  // popup. Kept with the workspace.
  void RemoveCommand(UINT id);
  BOOL AddCommand(int popup, UINT id);
  const MenuCustomization& GetCustomization() const { return custom_; }
  void SaveState(const char* section) const;
  void LoadState(const char* section);

 private:
  void Rebuild();

  CBarHost* frame_ = nullptr;
  MenuCustomization custom_;
  DWORD barStyle_ = 0;
  DWORD dockAlign_ = 0;
};

// A toolbar of command buttons loaded from a toolbar resource. Buttons can be moved or dropped
// off by dragging with Alt held (when quick customization is on) or while the customization
// sheet is open; commands dragged from the sheet are added where they are dropped.
class CBCGPToolBar : public QToolBar {
 public:
  CBCGPToolBar();
  ~CBCGPToolBar() override;

  BOOL CreateEx(CBarHost* parent, DWORD controlStyle, DWORD style, RECT borders, UINT id);
  // Sets the buttons from the resource with their images from the bitmap of the same id, and
  // sends the frame's toolbar-reset notification.
  BOOL LoadToolBar(UINT resourceId);
  UINT GetResourceId() const { return resourceId_; }
  void SetWindowText(const char* text);
  void SetBarStyle(DWORD style) { barStyle_ = style; }
  DWORD GetBarStyle() const { return barStyle_; }
  void EnableDocking(DWORD align);

  // The customize button at the end: its menu holds the customize command and, with quick
  // customization, the resource's buttons to show or hide.
  void EnableCustomizeButton(BOOL enable, UINT customizeCommand, const char* text,
                             BOOL quickCustomize = TRUE);
  QToolButton* GetCustomizeButton() const { return customizeButton_; }

  // The most buttons a toolbar holds: more than any screen shows. A list of more (a damaged or
  // forged profile) keeps its first ones, and no button is inserted beyond it.
  static constexpr size_t kMaxButtons = 256;

  // Button commands in order, ID_SEPARATOR for separators.
  std::vector<UINT> GetButtons() const;
  void SetButtons(const std::vector<UINT>& buttons);
  int CommandToIndex(UINT id) const;
  void InsertButton(UINT id, int index);  // index -1 appends
  void RemoveButton(int index);
  // Back to the resource's buttons, with the reset notification.
  void RestoreOriginalState();
  QAction* GetButtonAction(int index) const;

  static void EnableQuickCustomization(BOOL enable = TRUE);
  static BOOL IsQuickCustomization();
  static BOOL IsCustomizeMode();
  static void SetCustomizeMode(BOOL on);
  // The image a command shows on toolbars, once a toolbar resource holding it was loaded.
  static QIcon GetCommandImage(UINT id);
  // Forgets every command image (the toolkit's clean-up at the end of the run).
  static void CleanUpImages();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void actionEvent(QActionEvent* event) override;

 private:
  // The window its commands go to: the frame it was created in.
  QWidget* Owner() const;
  QAction* MakeButton(UINT id);
  int DropIndex(const QPoint& pos) const;
  void StartDrag(int index);
  void RebuildCustomizeMenu();

  CBarHost* frame_ = nullptr;
  UINT resourceId_ = 0;
  DWORD barStyle_ = 0;
  std::vector<QAction*> buttons_;
  QToolButton* customizeButton_ = nullptr;
  QAction* customizeAction_ = nullptr;
  UINT customizeCommand_ = 0;
  QString customizeText_;
  BOOL quickCustomize_ = FALSE;
  QPoint pressPos_;
  int pressIndex_ = -1;
};

// The status bar; its first pane (ID_SEPARATOR) is the message pane, which shows the prompt of
// the command item under the mouse and "Ready" (string 57345) otherwise.
class CBCGPStatusBar : public QStatusBar {
 public:
  CBCGPStatusBar();
  BOOL Create(CBarHost* parent, DWORD style, UINT id);
  BOOL SetIndicators(const UINT* ids, int count);
  QString GetPaneText(int index) const;

 private:
  std::vector<QLabel*> panes_;
};
