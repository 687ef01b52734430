/*
 * Keeps two maps from key sequence to command id: the defaults read from an accelerator table and
 * the live set the user edits. One manager at a time is reachable through a static pointer. Every
 * change to the live map goes through Apply, which rebuilds the frame's shortcut actions and the
 * key text of its menu items. SaveState writes only how the live map differs from the defaults,
 * and LoadState rebuilds it from those defaults, so LoadAccelerators has to run first.
 */
#include "platform/toolkit/keyboard.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "platform/toolkit/command_ui.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/text.h"

namespace {

// A function-local static, so the pointer exists before any manager is built; the latest manager
// constructed takes it over.
CBCGPKeyboardManager*& Instance() {
  static CBCGPKeyboardManager* manager = nullptr;
  return manager;
}

// Returns 0 for an unknown code. Digits and capital letters share their codes with Qt::Key values,
// and F1 to F24 run in order in both, so VK_F1 + 3 gives Qt::Key_F4.
int QtKey(WORD vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
  switch (vk) {
    case VK_BACK:
      return Qt::Key_Backspace;
    case VK_TAB:
      return Qt::Key_Tab;
    case VK_RETURN:
      return Qt::Key_Return;
    case VK_ESCAPE:
      return Qt::Key_Escape;
    case VK_SPACE:
      return Qt::Key_Space;
    case VK_PRIOR:
      return Qt::Key_PageUp;
    case VK_NEXT:
      return Qt::Key_PageDown;
    case VK_END:
      return Qt::Key_End;
    case VK_HOME:
      return Qt::Key_Home;
    case VK_LEFT:
      return Qt::Key_Left;
    case VK_UP:
      return Qt::Key_Up;
    case VK_RIGHT:
      return Qt::Key_Right;
    case VK_DOWN:
      return Qt::Key_Down;
    case VK_INSERT:
      return Qt::Key_Insert;
    case VK_DELETE:
      return Qt::Key_Delete;
    default:
      return 0;
  }
}

constexpr char kBaseTextProperty[] = "kvText";

}  // namespace

CBCGPKeyboardManager::CBCGPKeyboardManager() { Instance() = this; }

CBCGPKeyboardManager::~CBCGPKeyboardManager() {
  for (const QPointer<QAction>& action : actions_) delete action.data();
  // Clears the pointer only if no later manager has taken it over.
  if (Instance() == this) Instance() = nullptr;
}

CBCGPKeyboardManager* CBCGPKeyboardManager::GetInstance() { return Instance(); }

QKeySequence CBCGPKeyboardManager::KeyFromAccel(const ACCEL& accel) {
  // Without FVIRTKEY the key field is already a character code and is used as it is. A key that
  // maps to 0 gives an empty sequence, which LoadAccelerators drops.
  int key = (accel.fVirt & FVIRTKEY) ? QtKey(accel.key) : accel.key;
  if (key == 0) return {};
  int modifiers = 0;
  if (accel.fVirt & FCONTROL) modifiers |= Qt::CTRL;
  if (accel.fVirt & FSHIFT) modifiers |= Qt::SHIFT;
  if (accel.fVirt & FALT) modifiers |= Qt::ALT;
  return QKeySequence(key | modifiers);
}

BOOL CBCGPKeyboardManager::LoadAccelerators(QWidget* frame, UINT tableId) {
  frame_ = frame;
  defaults_.clear();
  const AcceleratorResource* table = AfxFindAccelerators(tableId);
  if (table != nullptr) {
    for (const ACCEL& accel : table->entries) {
      QKeySequence key = KeyFromAccel(accel);
      if (!key.isEmpty()) defaults_.emplace(key, accel.cmd);
    }
  }
  keys_ = defaults_;
  Apply();
  return table != nullptr;
}

QList<QKeySequence> CBCGPKeyboardManager::GetKeys(UINT id) const {
  QList<QKeySequence> keys;
  for (const auto& [key, command] : keys_) {
    if (command == id) keys.push_back(key);
  }
  return keys;
}

UINT CBCGPKeyboardManager::FindCommand(const QKeySequence& key) const {
  auto it = keys_.find(key);
  return it != keys_.end() ? it->second : 0;
}

BOOL CBCGPKeyboardManager::AssignKey(UINT id, const QKeySequence& key) {
  if (key.isEmpty() || id == 0) return FALSE;
  // The map holds one command per key, so this replaces the key's previous command instead of
  // adding a second binding.
  keys_[key] = id;
  Apply();
  return TRUE;
}

BOOL CBCGPKeyboardManager::RemoveKey(const QKeySequence& key) {
  if (keys_.erase(key) == 0) return FALSE;
  Apply();
  return TRUE;
}

void CBCGPKeyboardManager::ResetAll() {
  keys_ = defaults_;
  Apply();
}

// Only the difference to the table is kept: keys the user added and keys taken away.
BOOL CBCGPKeyboardManager::SaveState(const char* section) const {
  QStringList added, removed;
  for (const auto& [key, command] : keys_) {
    auto it = defaults_.find(key);
    // Example: defaults {Ctrl+S: 100} and live {Ctrl+S: 200, F5: 300} save Added as
    // "Ctrl+S=200;F5=300" with Removed empty; a key that changed command is stored only as added.
    if (it == defaults_.end() || it->second != command) {
      added << QString("%1=%2").arg(key.toString(QKeySequence::PortableText)).arg(command);
    }
  }
  for (const auto& [key, command] : defaults_) {
    if (!keys_.contains(key)) removed << key.toString(QKeySequence::PortableText);
  }
  AfxWriteProfileString(section, "Added", AnsiFromQString(added.join(';')).c_str());
  AfxWriteProfileString(section, "Removed", AnsiFromQString(removed.join(';')).c_str());
  return TRUE;
}

BOOL CBCGPKeyboardManager::LoadState(const char* section, QWidget* frame) {
  if (frame != nullptr) frame_ = frame;
  // Removals run before additions, so an added key wins over the default binding it replaces.
  keys_ = defaults_;
  QString removed = QStringFromAnsi(AfxGetProfileString(section, "Removed"));
  for (const QString& key : removed.split(';', Qt::SkipEmptyParts)) {
    keys_.erase(QKeySequence(key, QKeySequence::PortableText));
  }
  QString added = QStringFromAnsi(AfxGetProfileString(section, "Added"));
  for (const QString& pair : added.split(';', Qt::SkipEmptyParts)) {
    // Splitting at the last '=' lets a key that contains '=' survive: "Ctrl+==5" gives key
    // "Ctrl+=" and id 5. A pair with no '=', or with '=' first, gets id 0 and is skipped.
    qsizetype cut = pair.lastIndexOf('=');
    bool ok = false;
    UINT id = cut > 0 ? pair.mid(cut + 1).toUInt(&ok) : 0;
    QKeySequence key(pair.left(cut), QKeySequence::PortableText);
    if (ok && id != 0 && !key.isEmpty()) keys_[key] = id;
  }
  Apply();
  return TRUE;
}

QString CBCGPKeyboardManager::GetCommandKeysText(UINT id) {
  CBCGPKeyboardManager* manager = Instance();
  if (manager == nullptr) return {};
  QList<QKeySequence> keys = manager->GetKeys(id);
  return keys.isEmpty() ? QString() : keys.front().toString(QKeySequence::NativeText);
}

// One window shortcut per key, each sending its command to the frame; menu items show keys.
void CBCGPKeyboardManager::Apply() {
  // A QPointer to an action that was already destroyed gives null, and deleting null does nothing.
  for (const QPointer<QAction>& action : actions_) delete action.data();
  actions_.clear();
  if (!frame_) return;
  for (const auto& [key, id] : keys_) {
    QAction* action = AfxCreateCommandAction(id, QString(), frame_, frame_);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    frame_->addAction(action);
    actions_.emplace_back(action);
  }
  // Only actions with the base-text property count as menu items. Their text is rebuilt from that
  // base each time, so repeated calls never pile up key suffixes.
  for (QAction* item : frame_->findChildren<QAction*>()) {
    QVariant base = item->property(kBaseTextProperty);
    if (!base.isValid()) continue;
    QString keys = GetCommandKeysText(AfxGetActionCommand(item));
    item->setText(keys.isEmpty() ? base.toString() : base.toString() + "\t" + keys);
  }
}

QString AfxMenuItemText(const char* text, UINT id) {
  QString item = QStringFromAnsi(text ? text : "");
  QString keys = CBCGPKeyboardManager::GetCommandKeysText(id);
  return keys.isEmpty() ? item : item + "\t" + keys;
}
