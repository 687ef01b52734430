// Command items: actions that carry a command id and send it to their owner window.
//
// Every menu item, toolbar button, library button and accelerator of the toolkit is a QAction
// made here. Triggering one routes its command: first the owner window's own OnCmdMsg when
// the owner is a command target, then the frame the owner sits in (which asks its active view,
// itself and the application). The same road answers the state updates.
#pragma once

#include <QString>

#include "platform/toolkit/cmdtarget.h"

class QAction;
class QMenu;
class QObject;
class QWidget;

// Status-bar prompt is the string of the id up to "\n"; the tooltip is the rest.
QAction* AfxCreateCommandAction(UINT id, const QString& text, QWidget* owner, QObject* parent);

// The command id of an action made above; 0 (ID_SEPARATOR) for any other action.
UINT AfxGetActionCommand(const QAction* action);

// Sends command id as from owner; FALSE when nobody handled it.
BOOL AfxRouteCommand(QWidget* owner, UINT id);

// Updates the state of every command action under root (a menu, a bar, a frame). Commands
// without any handler are disabled.
void AfxUpdateCommandActions(QObject* root);
void AfxUpdateCommandAction(QAction* action);
