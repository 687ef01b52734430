// Commands by numeric id: message maps, routing and the command-state object.
//
// A command target keeps a message map of command handlers (one id or a range) and update
// handlers. OnCmdMsg answers CN_COMMAND by running the handler and CN_UPDATE_COMMAND_UI by
// running the update handler with the CCmdUI passed as `extra`; with an AFX_CMDHANDLERINFO it
// only tells whether a handler exists. Classes override OnCmdMsg to route further (a frame asks
// its active view, itself, then the application).
#pragma once

#include <functional>
#include <vector>

#include "platform/toolkit/command_ids.h"
#include "platform/win/types.h"

class QAction;
class CCmdTarget;

struct AFX_CMDHANDLERINFO {
  CCmdTarget* target = nullptr;  // set to the target that holds the handler
};

// The state of one command's user-interface items (menu items, toolbar buttons).
class CCmdUI {
 public:
  explicit CCmdUI(UINT id) : m_nID(id) {}
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);  // 0 clear, 1 checked
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(const char* text);

  // Asks target for the state; with no update handler the item is enabled when a command
  // handler exists and, if disableIfNoHandler, disabled otherwise. TRUE when a handler ran.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

  UINT m_nID;
  // The items updated: every action carrying m_nID. Set by the one who runs the update.
  std::vector<QAction*> m_actions;
  BOOL m_bEnableChanged = FALSE;
};

class CCmdTarget {
 public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);

  // Runs the command through OnCmdMsg; FALSE when nobody handled it.
  BOOL RouteCommand(UINT id) { return OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }

 protected:
  // The message map, filled by constructors (ON_COMMAND, ON_COMMAND_RANGE,
  // ON_UPDATE_COMMAND_UI, ON_UPDATE_COMMAND_UI_RANGE). The first matching entry wins.
  void OnCommand(UINT id, std::function<void()> handler);
  void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
  void OnUpdateCommand(UINT id, std::function<void(CCmdUI*)> handler);
  void OnUpdateCommandRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

  // This target's own map only.
  BOOL DispatchOwnMap(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);

 private:
  struct Entry {
    UINT first, last;
    std::function<void(UINT)> command;
    std::function<void(CCmdUI*)> update;
  };
  std::vector<Entry> map_;
};
