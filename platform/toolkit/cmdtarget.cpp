/*
 * Implements the command-state object and the message-map lookup behind command routing. CCmdUI
 * applies enable, check, radio and text changes to each QAction in m_actions. DoUpdate first asks
 * the target for an update handler and, when none ran, probes for a command handler to decide
 * whether the items are enabled. CCmdTarget keeps its entries in registration order.
 * DispatchOwnMap returns at the first entry whose range covers the id and that has a handler of
 * the kind the code asks for.
 */
#include "platform/toolkit/cmdtarget.h"

#include <QAction>
#include <QActionGroup>

#include "platform/toolkit/text.h"

void CCmdUI::Enable(BOOL on) {
  for (QAction* action : m_actions) action->setEnabled(on != FALSE);
  // Recorded so DoUpdate can tell whether Enable was called.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
  for (QAction* action : m_actions) {
    // Only a group parented to the action itself, as SetRadio makes, is deleted; a group shared
    // with other actions is kept.
    if (action->actionGroup() != nullptr && action->actionGroup()->parent() == action) {
      delete action->actionGroup();  // a radio item becomes a check item
    }
    action->setCheckable(true);
    action->setChecked(check != 0);
  }
}

void CCmdUI::SetRadio(BOOL on) {
  for (QAction* action : m_actions) {
    // A group of its own makes the menu draw a radio mark; others' marks are their own.
    if (action->actionGroup() == nullptr) {
      auto* group = new QActionGroup(action);
      // ExclusiveOptional lets the lone member be unchecked as well as checked.
      group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      group->addAction(action);
    }
    action->setCheckable(true);
    action->setChecked(on != FALSE);
  }
}

void CCmdUI::SetText(const char* text) {
  for (QAction* action : m_actions) action->setText(QStringFromAnsi(text ? text : ""));
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  m_bEnableChanged = FALSE;
  if (target == nullptr) return FALSE;
  // With null info the update handler runs; TRUE here means it did.
  if (target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr)) return TRUE;
  if (!m_bEnableChanged) {
    AFX_CMDHANDLERINFO info;
    BOOL handled = target->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
    // With a command handler the items are enabled; without one they are disabled only when
    // disableIfNoHandler is set, otherwise left as they are. The info argument makes OnCmdMsg only
    // probe, not run, the handler.
    if (handled || disableIfNoHandler) Enable(handled);
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  return DispatchOwnMap(id, code, extra, info);
}

BOOL CCmdTarget::DispatchOwnMap(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  for (const Entry& entry : map_) {
    // Ranges include both ends.
    if (id < entry.first || id > entry.last) continue;
    if (code == CN_UPDATE_COMMAND_UI) {
      if (!entry.update) continue;
      // With info given, the update handler is not run; the entry only reports that it exists.
      if (info == nullptr) entry.update(static_cast<CCmdUI*>(extra));
      return TRUE;
    }
    // An entry lacking the asked kind of handler is skipped, so a later entry for the same id can
    // still match.
    if (code != CN_COMMAND || !entry.command) continue;
    if (info != nullptr) {
      info->target = this;
    } else {
      entry.command(id);
    }
    return TRUE;
  }
  return FALSE;
}

void CCmdTarget::OnCommand(UINT id, std::function<void()> handler) {
  // A single id is stored as a range of one, with a handler that ignores the id.
  map_.push_back({id, id, [h = std::move(handler)](UINT) { h(); }, {}});
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler) {
  map_.push_back({first, last, std::move(handler), {}});
}

void CCmdTarget::OnUpdateCommand(UINT id, std::function<void(CCmdUI*)> handler) {
  map_.push_back({id, id, {}, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler) {
  map_.push_back({first, last, {}, std::move(handler)});
}
