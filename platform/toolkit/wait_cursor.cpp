/*
 * Keeps a process-wide count of live CWaitCursor objects, so only the outermost one sets Qt's
 * override cursor and only its destruction restores it. Breathe runs pending non-input events
 * under a temporary application-wide filter that swallows clicks, keys, wheel, context-menu and
 * close events.
 */
#include "platform/toolkit/wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace {

int& Depth() {
  static int depth = 0;
  return depth;
}

// Drops what the user does while the work runs, instead of replaying it afterwards.
class InputHold : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

CWaitCursor::CWaitCursor() {
  // Post-increment: only the step from 0 to 1 sets the cursor, so nested objects leave Qt's
  // override stack one deep.
  if (Depth()++ == 0 && qApp != nullptr) QApplication::setOverrideCursor(Qt::WaitCursor);
}

CWaitCursor::~CWaitCursor() {
  if (--Depth() == 0 && qApp != nullptr) QApplication::restoreOverrideCursor();
}

bool CWaitCursor::IsWaiting() { return Depth() > 0; }

void CWaitCursor::Breathe() {
  if (qApp == nullptr) return;
  InputHold hold;
  // Returning true from the filter discards the event; the filter lives on the stack, so it has to
  // be removed before Breathe returns.
  qApp->installEventFilter(&hold);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  qApp->removeEventFilter(&hold);
}
