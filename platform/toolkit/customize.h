// The customization sheet: a modeless window with four pages.
//   Commands: the frame's commands by menu; drag one onto a toolbar to add a button, drag a
//             toolbar button off its toolbar to remove it.
//   Toolbars: show or hide each toolbar and outlook bar (listed by its bar name); Reset sets a
//   toolbar's buttons from its resource (the
//             frame gets the reset notification with the toolbar's resource id).
//   Keyboard: the keys of a command; assign a new key, remove one, or reset all.
//   Menu:     the menu bar's popups and commands; add a command at the end of a popup, take
//             one out of the menus, or reset the menus to their resource.
// While it is open the toolkit is in customization mode (CBCGPToolBar::IsCustomizeMode). It
// deletes itself when closed.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/win/types.h"

class CBCGPFrameWnd;
class QListWidget;
class QKeySequenceEdit;
class QTabWidget;
class QTreeWidget;
class QComboBox;

// A command as the sheet lists it: its menu text without "&" and "...".
struct CustomizeCommand {
  UINT id;
  QString text;
};
struct CustomizeCategory {
  QString name;
  std::vector<CustomizeCommand> commands;
};

class CBCGPToolbarCustomize : public QDialog {
 public:
  // autoSetFromMenus: the commands come from the frame's menu resource.
  CBCGPToolbarCustomize(CBCGPFrameWnd* frame, BOOL autoSetFromMenus = FALSE, UINT flags = 0,
                        void* extraPages = nullptr);
  ~CBCGPToolbarCustomize() override;

  // Shows the sheet without blocking.
  BOOL Create();

  const std::vector<CustomizeCategory>& GetCategories() const { return categories_; }
  QTabWidget* GetPages() const { return pages_; }
  UINT GetFlags() const { return flags_; }

  // The page actions, as its buttons run them.
  void ShowToolBar(int index, bool show);
  void ResetToolBar(int index);
  BOOL AssignKey(UINT id, const QKeySequence& key);
  BOOL AddMenuCommand(int popup, UINT id);
  void RemoveMenuCommand(UINT id);
  void ResetMenus();

  static std::vector<CustomizeCategory> CollectMenuCommands(UINT menuId);

 private:
  QWidget* MakeCommandsPage();
  QWidget* MakeToolbarsPage();
  QWidget* MakeKeyboardPage();
  QWidget* MakeMenuPage();
  void FillCommandList(QListWidget* list, int category);
  std::vector<QWidget*> ListedBars() const;
  void ShowKeysOf(UINT id);
  void FillMenuTree();

  QPointer<CBCGPFrameWnd> frame_;
  UINT flags_;
  std::vector<CustomizeCategory> categories_;
  QTabWidget* pages_ = nullptr;
  QListWidget* toolbarList_ = nullptr;
  QListWidget* keyList_ = nullptr;
  QListWidget* keyCommands_ = nullptr;
  QKeySequenceEdit* keyEdit_ = nullptr;
  QTreeWidget* menuTree_ = nullptr;
  QComboBox* menuCommand_ = nullptr;
};
