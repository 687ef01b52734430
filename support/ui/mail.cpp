#include "support/ui/mail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/toolkit/command_ids.h"
#include "platform/win/host_path.h"
#include "platform/win/messagebox.h"
#include "platform/win/process.h"
#include "resources/resources.h"

namespace {

// xdg-email's exit statuses.
constexpr int kMailSent = 0;
constexpr int kMailSyntaxError = 1;
constexpr int kMailToolMissing = 3;

// How long the application stays blocked for the mail program. A mail program that xdg-email
// runs in the foreground may live on for the user's whole mail session; after this the wait
// ends and the program is left to run.
constexpr int kMailWaitMs = 30000;
constexpr int kPollMs = 20;

class WaitCursor {
 public:
  WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      shown_ = true;
    }
  }
  ~WaitCursor() { Restore(); }
  void Restore() {
    if (shown_) QApplication::restoreOverrideCursor();
    shown_ = false;
  }

 private:
  bool shown_ = false;
};

// Disables the application's top-level windows for the call, then enables them again and hands
// the activation and focus back to the window that had them.
class ModalScope {
 public:
  ModalScope() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    owner_ = QApplication::activeWindow();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isEnabled()) continue;
      window->setEnabled(false);
      disabled_.emplace_back(window);
    }
  }
  ~ModalScope() {
    for (const QPointer<QWidget>& window : disabled_)
      if (window) window->setEnabled(true);
    if (owner_) {
      owner_->activateWindow();
      owner_->setFocus();
    }
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  QPointer<QWidget> owner_;
  std::vector<QPointer<QWidget>> disabled_;
};

// Waits for the child while the application keeps painting but takes no input. False when the
// wait ran out first.
bool WaitForChild(ChildProcess* child, int* exitCode) {
  QElapsedTimer elapsed;
  elapsed.start();
  bool ended = child->Poll(exitCode);
  if (QCoreApplication::instance() == nullptr) {
    while (!ended && elapsed.elapsed() < kMailWaitMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      ended = child->Poll(exitCode);
    }
    return ended;
  }
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    ended = child->Poll(exitCode);
    if (ended || elapsed.elapsed() >= kMailWaitMs) loop.quit();
  });
  if (!ended) {
    poll.start(kPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  return ended;
}

void ShowMailMessage(UINT id) { AfxMessageBox(LoadResourceString(id), MB_OK); }

// The message for how the mail program ended, or 0 for none.
UINT MessageForExit(int exitCode) {
  switch (exitCode) {
    case kMailSent:
      return 0;
    case kMailToolMissing:
      return AFX_IDP_FAILED_MAPI_LOAD;
    case kMailSyntaxError:
      return AFX_IDP_INVALID_MAPI_DLL;
    default:
      return AFX_IDP_FAILED_MAPI_SEND;
  }
}

}  // namespace

void SendFileByMail(const char* path) {
  WaitCursor wait;
  UINT message = 0;
  {
    ModalScope modal;
    ChildProcess mail;
    int error = mail.Start({"xdg-email", "--attach", HostPath(path)});
    int exitCode = 0;
    if (error == ENOENT)
      message = AFX_IDP_FAILED_MAPI_LOAD;
    else if (error != 0)
      message = AFX_IDP_INVALID_MAPI_DLL;
    else if (WaitForChild(&mail, &exitCode))
      message = MessageForExit(exitCode);
  }
  wait.Restore();
  if (message != 0) ShowMailMessage(message);
}
