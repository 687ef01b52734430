// The keyboard manager: the frame's accelerator table and the user's shortcuts.
//
// LoadAccelerators takes the frame's table (accelerators 128 for the main frame) as the
// defaults. The user may give a command more keys or take keys away (the customization
// sheet); a key belongs to one command at a time. Every key is a shortcut of the frame's
// window that sends its command to the frame; a command that nobody handles does nothing.
// Menu items show the first key of their command after a tab.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <map>
#include <vector>

#include "platform/toolkit/resource.h"

class QWidget;
class QAction;

class CBCGPKeyboardManager {
 public:
  CBCGPKeyboardManager();
  ~CBCGPKeyboardManager();

  // The manager of the workspace, or null.
  static CBCGPKeyboardManager* GetInstance();

  BOOL LoadAccelerators(QWidget* frame, UINT tableId);

  QList<QKeySequence> GetKeys(UINT id) const;
  // The command of a key, 0 when none.
  UINT FindCommand(const QKeySequence& key) const;
  // Gives key to command id, taking it from any other command.
  BOOL AssignKey(UINT id, const QKeySequence& key);
  BOOL RemoveKey(const QKeySequence& key);
  // Back to the accelerator table.
  void ResetAll();

  BOOL SaveState(const char* section) const;
  BOOL LoadState(const char* section, QWidget* frame);

  static QKeySequence KeyFromAccel(const ACCEL& accel);
  // The first key of the command as menus show it, or empty.
  static QString GetCommandKeysText(UINT id);

 private:
  void Apply();

  QPointer<QWidget> frame_;
  std::map<QKeySequence, UINT> defaults_;
  std::map<QKeySequence, UINT> keys_;
  std::vector<QPointer<QAction>> actions_;
};

// Menu texts: "&" stays a mnemonic; the keys that run the command show after a tab.
QString AfxMenuItemText(const char* text, UINT id);
