/*
 * Makes QActions that carry a command id and an owner widget as dynamic properties. Their triggers
 * and state updates go through a short-lived OwnerRoute wrapped around that owner. OwnerRoute asks
 * the owner's own map first, when the owner is a command target, then the frame that AfxGetBarHost
 * finds for it.
 */
#include "platform/toolkit/command_ui.h"

#include <QAction>
#include <QPointer>
#include <QWidget>

#include "platform/toolkit/bar_host.h"
#include "platform/toolkit/resource.h"
#include "platform/toolkit/text.h"

namespace {

constexpr char kCommandProperty[] = "kvCommand";
constexpr char kOwnerProperty[] = "kvOwner";

QWidget* ActionOwner(const QAction* action) {
  return qobject_cast<QWidget*>(action->property(kOwnerProperty).value<QObject*>());
}

// The owner's own map first, then its frame's routing.
class OwnerRoute : public CCmdTarget {
 public:
  explicit OwnerRoute(QWidget* owner) : owner_(owner) {}
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    auto* frame = dynamic_cast<CCmdTarget*>(AfxGetBarHost(owner_));
    auto* own = dynamic_cast<CCmdTarget*>(owner_);
    // The owner is skipped when it is the frame itself, so the frame's map is not asked twice.
    if (own != nullptr && own != frame && own->OnCmdMsg(id, code, extra, info)) return TRUE;
    return frame != nullptr && frame->OnCmdMsg(id, code, extra, info);
  }

 private:
  QWidget* owner_;
};

}  // namespace

QAction* AfxCreateCommandAction(UINT id, const QString& text, QWidget* owner, QObject* parent) {
  auto* action = new QAction(text, parent);
  action->setProperty(kCommandProperty, id);
  action->setProperty(kOwnerProperty, QVariant::fromValue<QObject*>(owner));
  const char* prompt = AfxLoadString(id);
  // Parts 0 and 1 of the id's string become the status prompt and the tooltip; an empty tooltip
  // part leaves the action's default.
  action->setStatusTip(CommandStringPart(prompt, 0));
  QString tip = CommandStringPart(prompt, 1);
  if (!tip.isEmpty()) action->setToolTip(tip);
  QObject::connect(action, &QAction::triggered, action, [action, id] {
    // The owner is read from the property when the action fires, and routing is skipped when there
    // is none.
    QPointer<QWidget> from = ActionOwner(action);
    if (from) AfxRouteCommand(from, id);
  });
  return action;
}

UINT AfxGetActionCommand(const QAction* action) {
  return action ? action->property(kCommandProperty).toUInt() : ID_SEPARATOR;
}

BOOL AfxRouteCommand(QWidget* owner, UINT id) {
  OwnerRoute route(owner);
  return route.RouteCommand(id);
}

void AfxUpdateCommandAction(QAction* action) {
  UINT id = AfxGetActionCommand(action);
  QWidget* owner = ActionOwner(action);
  // Actions with no command id or no owner are left unchanged.
  if (id == ID_SEPARATOR || owner == nullptr) return;
  OwnerRoute route(owner);
  CCmdUI ui(id);
  ui.m_actions.push_back(action);
  ui.DoUpdate(&route, TRUE);
}

void AfxUpdateCommandActions(QObject* root) {
  for (QAction* action : root->findChildren<QAction*>()) AfxUpdateCommandAction(action);
}
