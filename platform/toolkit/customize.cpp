/*
 * Builds the modeless customization dialog, whose four tabs share one list of command categories
 * taken from the frame's menu template. The categories are collected in the constructor before any
 * page is made, because the commands, keyboard and menu pages read them. When the menu is found,
 * the last category is the combined "All Commands" list. Each page's buttons call into the frame's
 * toolbars, the keyboard manager or the menu bar, then refill the page's list from that source.
 * Toolbar customize mode is switched on when the dialog is built and off when it is destroyed, and
 * the dialog deletes itself on close.
 */
#include "platform/toolkit/customize.h"

#include <QComboBox>
#include <QDockWidget>
#include <QDrag>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/toolkit/bars.h"
#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/frame.h"
#include "platform/toolkit/keyboard.h"
#include "platform/toolkit/outlookbar.h"
#include "platform/toolkit/resource.h"
#include "platform/toolkit/text.h"

namespace {

// The drag payload carries the command id as decimal text.
constexpr char kCommandMime[] = "application/x-kv-command";
constexpr int kIdRole = Qt::UserRole;

// Strips single ampersand mnemonic markers and a trailing ellipsis; e.g. "Save &As..." becomes
// "Save As".
QString PlainText(const char* text) {
  QString plain = QStringFromAnsi(text ? text : "");
  plain.remove(QRegularExpression("&(?!&)"));
  plain.replace("&&", "&");
  if (plain.endsWith("...")) plain.chop(3);
  return plain;
}

// Command items that can be dragged onto a toolbar.
class CommandList : public QListWidget {
 public:
  explicit CommandList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
  }

 protected:
  QStringList mimeTypes() const override { return {kCommandMime}; }
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
    // Only the first dragged item's id is carried.
    if (items.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setData(kCommandMime, QByteArray::number(items.front()->data(kIdRole).toUInt()));
    return data;
  }
};

}  // namespace

CBCGPToolbarCustomize::CBCGPToolbarCustomize(CBCGPFrameWnd* frame, BOOL autoSetFromMenus,
                                             UINT flags, void*)
    : QDialog(frame), frame_(frame), flags_(flags) {
  // Closing destroys the dialog, and the destructor turns customize mode off.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Customize"));
  if (autoSetFromMenus && frame != nullptr) {
    // Must run before the pages below are built, since they list these categories.
    categories_ = CollectMenuCommands(frame->GetResourceId());
  }
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->addTab(MakeCommandsPage(), tr("Commands"));
  pages_->addTab(MakeToolbarsPage(), tr("Toolbars"));
  pages_->addTab(MakeKeyboardPage(), tr("Keyboard"));
  pages_->addTab(MakeMenuPage(), tr("Menu"));
  layout->addWidget(pages_);
  auto* close = new QPushButton(tr("Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(close);
  layout->addLayout(row);
  CBCGPToolBar::SetCustomizeMode(TRUE);
}

CBCGPToolbarCustomize::~CBCGPToolbarCustomize() { CBCGPToolBar::SetCustomizeMode(FALSE); }

BOOL CBCGPToolbarCustomize::Create() {
  // Modeless: the dialog is shown and the call returns at once.
  setModal(false);
  show();
  return TRUE;
}

namespace {

// Walks one level of the menu template from `at`; top-level popups open categories, nested
// popups add to theirs. Returns the index after the level.
size_t CollectLevel(const MenuResource& menu, size_t at, int category,
                    std::vector<CustomizeCategory>& out) {
  while (at < menu.items.size()) {
    const MenuTemplateItem& item = menu.items[at++];
    // A popup's items follow it in the template, so the recursive call consumes them and returns
    // the index just past its MF_END item.
    if (item.flags & MF_POPUP) {
      int into = category;
      if (category < 0) {
        out.push_back({PlainText(item.text), {}});
        into = static_cast<int>(out.size()) - 1;
      }
      at = CollectLevel(menu, at, into, out);
    } else if (item.text != nullptr && *item.text != '\0' && category >= 0) {
      out[category].commands.push_back({item.id, PlainText(item.text)});
    }
    // MF_END closes the current level, handing control back to the enclosing popup's level.
    if (item.flags & MF_END) break;
  }
  return at;
}

}  // namespace

std::vector<CustomizeCategory> CBCGPToolbarCustomize::CollectMenuCommands(UINT menuId) {
  std::vector<CustomizeCategory> categories;
  const MenuResource* menu = AfxFindMenu(menuId);
  if (menu == nullptr) return categories;
  CollectLevel(*menu, 0, -1, categories);
  // The combined list repeats every command in category order, duplicates included.
  CustomizeCategory all{tr("All Commands"), {}};
  for (const CustomizeCategory& category : categories) {
    all.commands.insert(all.commands.end(), category.commands.begin(), category.commands.end());
  }
  categories.push_back(std::move(all));
  return categories;
}

void CBCGPToolbarCustomize::FillCommandList(QListWidget* list, int category) {
  list->clear();
  // A row of -1, as sent when the list empties or loses its current row, leaves the command list
  // empty.
  if (category < 0 || category >= static_cast<int>(categories_.size())) return;
  for (const CustomizeCommand& command : categories_[category].commands) {
    auto* item = new QListWidgetItem(CBCGPToolBar::GetCommandImage(command.id), command.text, list);
    item->setData(kIdRole, command.id);
  }
}

QWidget* CBCGPToolbarCustomize::MakeCommandsPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(tr("Categories:")), 0, 0);
  grid->addWidget(new QLabel(tr("Commands:")), 0, 1);
  auto* categories = new QListWidget(page);
  categories->setObjectName("Categories");
  for (const CustomizeCategory& category : categories_) categories->addItem(category.name);
  auto* commands = new CommandList(page);
  commands->setObjectName("Commands");
  connect(categories, &QListWidget::currentRowChanged, commands,
          [this, commands](int row) { FillCommandList(commands, row); });
  // Selecting row 0 after connecting fills the command list at once.
  categories->setCurrentRow(0);
  grid->addWidget(categories, 1, 0);
  grid->addWidget(commands, 1, 1);
  grid->addWidget(new QLabel(tr("Drag a command onto a toolbar to add it; drag a button off "
                                "its toolbar to remove it.")),
                  2, 0, 1, 2);
  return page;
}

QWidget* CBCGPToolbarCustomize::MakeToolbarsPage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  toolbarList_ = new QListWidget(page);
  toolbarList_->setObjectName("Toolbars");
  if (frame_) {
    for (QWidget* bar : ListedBars()) {
      auto* outlook = dynamic_cast<CBCGPOutlookBar*>(bar);
      QString name = outlook ? QStringFromAnsi(outlook->GetBarName()) : bar->windowTitle();
      auto* item = new QListWidgetItem(name, toolbarList_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Check states are set before itemChanged is connected below, so filling the list shows or
      // hides no bar.
      item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
    }
  }
  connect(toolbarList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The row number maps back to a bar through ListedBars, which lists bars in the same order as
    // this loop.
    ShowToolBar(toolbarList_->row(item), item->checkState() == Qt::Checked);
  });
  auto* buttons = new QVBoxLayout;
  auto* reset = new QPushButton(tr("&Reset"), page);
  // With no current row, -1 is passed and ResetToolBar does nothing.
  connect(reset, &QPushButton::clicked, this, [this] { ResetToolBar(toolbarList_->currentRow()); });
  auto* resetAll = new QPushButton(tr("Reset &All"), page);
  connect(resetAll, &QPushButton::clicked, this, [this] {
    for (int i = 0; i < toolbarList_->count(); ++i) ResetToolBar(i);
  });
  buttons->addWidget(reset);
  buttons->addWidget(resetAll);
  buttons->addStretch(1);
  row->addWidget(toolbarList_, 1);
  row->addLayout(buttons);
  return page;
}

// The toolbars, then the outlook bars under their bar names.
std::vector<QWidget*> CBCGPToolbarCustomize::ListedBars() const {
  std::vector<QWidget*> bars;
  if (!frame_) return bars;
  // Toolbars come first, so rows below their count match GetToolBars indexes in ResetToolBar;
  // outlook bar rows fall past that range and are never reset.
  bars.assign(frame_->GetToolBars().begin(), frame_->GetToolBars().end());
  for (QDockWidget* dock : frame_->findChildren<QDockWidget*>()) {
    if (dynamic_cast<CBCGPOutlookBar*>(dock) != nullptr) bars.push_back(dock);
  }
  return bars;
}

void CBCGPToolbarCustomize::ShowToolBar(int index, bool show) {
  std::vector<QWidget*> bars = ListedBars();
  if (index < 0 || index >= static_cast<int>(bars.size())) return;
  frame_->ShowControlBar(bars[index], show, FALSE, FALSE);
}

void CBCGPToolbarCustomize::ResetToolBar(int index) {
  if (!frame_ || index < 0 || index >= static_cast<int>(frame_->GetToolBars().size())) return;
  frame_->GetToolBars()[index]->RestoreOriginalState();
}

QWidget* CBCGPToolbarCustomize::MakeKeyboardPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(tr("Commands:")), 0, 0);
  keyCommands_ = new QListWidget(page);
  keyCommands_->setObjectName("KeyCommands");
  if (!categories_.empty()) {
    // The keyboard page lists the last category, the combined list, when one exists.
    for (const CustomizeCommand& command : categories_.back().commands) {
      auto* item = new QListWidgetItem(command.text, keyCommands_);
      item->setData(kIdRole, command.id);
    }
  }
  grid->addWidget(keyCommands_, 1, 0, 4, 1);
  grid->addWidget(new QLabel(tr("Current keys:")), 0, 1);
  keyList_ = new QListWidget(page);
  grid->addWidget(keyList_, 1, 1);
  grid->addWidget(new QLabel(tr("Press new shortcut key:")), 2, 1);
  keyEdit_ = new QKeySequenceEdit(page);
  grid->addWidget(keyEdit_, 3, 1);
  auto* buttons = new QHBoxLayout;
  auto* assign = new QPushButton(tr("&Assign"), page);
  auto* remove = new QPushButton(tr("&Remove"), page);
  auto* resetAll = new QPushButton(tr("Reset &All"), page);
  buttons->addWidget(assign);
  buttons->addWidget(remove);
  buttons->addWidget(resetAll);
  grid->addLayout(buttons, 4, 1);
  auto current = [this] {
    QListWidgetItem* item = keyCommands_->currentItem();
    // 0 when no command is chosen.
    return item ? item->data(kIdRole).toUInt() : 0u;
  };
  connect(keyCommands_, &QListWidget::currentRowChanged, this,
          [this, current] { ShowKeysOf(current()); });
  connect(assign, &QPushButton::clicked, this, [this, current] {
    // The edit is cleared only on success, so a refused key stays visible.
    if (AssignKey(current(), keyEdit_->keySequence())) keyEdit_->clear();
  });
  connect(remove, &QPushButton::clicked, this, [this, current] {
    CBCGPKeyboardManager* keys = CBCGPKeyboardManager::GetInstance();
    if (keys && keyList_->currentItem()) {
      // The shown text is parsed back in the same native format it was displayed in.
      keys->RemoveKey(QKeySequence(keyList_->currentItem()->text(), QKeySequence::NativeText));
    }
    ShowKeysOf(current());
  });
  connect(resetAll, &QPushButton::clicked, this, [this, current] {
    if (CBCGPKeyboardManager* keys = CBCGPKeyboardManager::GetInstance()) keys->ResetAll();
    ShowKeysOf(current());
  });
  return page;
}

void CBCGPToolbarCustomize::ShowKeysOf(UINT id) {
  keyList_->clear();
  CBCGPKeyboardManager* keys = CBCGPKeyboardManager::GetInstance();
  if (keys == nullptr) return;
  for (const QKeySequence& key : keys->GetKeys(id)) {
    keyList_->addItem(key.toString(QKeySequence::NativeText));
  }
}

BOOL CBCGPToolbarCustomize::AssignKey(UINT id, const QKeySequence& key) {
  CBCGPKeyboardManager* keys = CBCGPKeyboardManager::GetInstance();
  BOOL done = keys != nullptr && keys->AssignKey(id, key);
  // The key list is refreshed even when the assignment fails.
  ShowKeysOf(id);
  return done;
}

QWidget* CBCGPToolbarCustomize::MakeMenuPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(tr("Application frame menus:")), 0, 0);
  menuTree_ = new QTreeWidget(page);
  menuTree_->setObjectName("Menus");
  menuTree_->setHeaderHidden(true);
  grid->addWidget(menuTree_, 1, 0, 4, 1);
  grid->addWidget(new QLabel(tr("Command to add:")), 0, 1);
  menuCommand_ = new QComboBox(page);
  menuCommand_->setObjectName("MenuCommand");
  if (!categories_.empty()) {
    for (const CustomizeCommand& command : categories_.back().commands) {
      menuCommand_->addItem(command.text, command.id);
    }
  }
  grid->addWidget(menuCommand_, 1, 1);
  auto* add = new QPushButton(tr("&Add to Menu"), page);
  auto* remove = new QPushButton(tr("Re&move from Menus"), page);
  auto* reset = new QPushButton(tr("&Reset"), page);
  grid->addWidget(add, 2, 1);
  grid->addWidget(remove, 3, 1);
  grid->addWidget(reset, 4, 1);
  connect(add, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* item = menuTree_->currentItem();
    if (item == nullptr) return;
    // Adds to the top-level popup of whatever is selected, whether a popup row or one of its
    // command rows.
    QTreeWidgetItem* top = item->parent() ? item->parent() : item;
    AddMenuCommand(menuTree_->indexOfTopLevelItem(top), menuCommand_->currentData().toUInt());
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* item = menuTree_->currentItem();
    // Only command rows, which have a parent, are removed; a selected popup row does nothing.
    if (item != nullptr && item->parent() != nullptr) {
      RemoveMenuCommand(item->data(0, kIdRole).toUInt());
    }
  });
  connect(reset, &QPushButton::clicked, this, &CBCGPToolbarCustomize::ResetMenus);
  FillMenuTree();
  return page;
}

// The menu bar's popups with their commands as they stand, nested popups' commands included.
void CBCGPToolbarCustomize::FillMenuTree() {
  menuTree_->clear();
  CBCGPMenuBar* bar = frame_ ? frame_->GetMenuBar() : nullptr;
  if (bar == nullptr) return;
  for (CBCGPPopupMenu* popup : bar->GetPopups()) {
    auto* top =
        new QTreeWidgetItem(menuTree_, {PlainText(AnsiFromQString(popup->title()).c_str())});
    // findChildren searches recursively, so commands of nested popups appear directly under their
    // top-level popup.
    for (QAction* action : popup->findChildren<QAction*>()) {
      UINT id = AfxGetActionCommand(action);
      QVariant text = action->property("kvText");
      // Separators and actions without the kvText property, or with empty text, get no row.
      if (id == ID_SEPARATOR || !text.isValid() || text.toString().isEmpty()) continue;
      auto* item = new QTreeWidgetItem(top, {PlainText(AnsiFromQString(text.toString()).c_str())});
      item->setData(0, kIdRole, id);
    }
  }
  menuTree_->expandAll();
}

BOOL CBCGPToolbarCustomize::AddMenuCommand(int popup, UINT id) {
  CBCGPMenuBar* bar = frame_ ? frame_->GetMenuBar() : nullptr;
  BOOL done = bar != nullptr && bar->AddCommand(popup, id);
  // The tree is rebuilt after every attempt, whether or not the command was added.
  FillMenuTree();
  return done;
}

void CBCGPToolbarCustomize::RemoveMenuCommand(UINT id) {
  if (frame_ && frame_->GetMenuBar()) frame_->GetMenuBar()->RemoveCommand(id);
  FillMenuTree();
}

void CBCGPToolbarCustomize::ResetMenus() {
  if (frame_ && frame_->GetMenuBar()) frame_->GetMenuBar()->ResetAll();
  // Refilling is skipped while the menu page's tree does not exist.
  if (menuTree_ != nullptr) FillMenuTree();
}
