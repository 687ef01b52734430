#include "support/ui/mail.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/toolkit/command_ids.h"
#include "platform/win/host_path.h"
#include "platform/win/messagebox.h"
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

// True when some folder of PATH holds a file of that name, runnable or not.
bool OnPath(const QString& program) {
  const QStringList folders = qEnvironmentVariable("PATH").split(':', Qt::SkipEmptyParts);
  for (const QString& folder : folders)
    if (QFileInfo::exists(folder + '/' + program)) return true;
  return false;
}

// Waits for the program while the application keeps painting but takes no input. False when
// the wait ran out first; the program is then left to run on its own.
bool WaitForMailProgram(QProcess* mail) {
  if (QCoreApplication::instance() == nullptr) return mail->waitForFinished(kMailWaitMs);
  QEventLoop loop;
  QTimer::singleShot(kMailWaitMs, &loop, &QEventLoop::quit);
  QObject::connect(mail, &QProcess::finished, &loop, &QEventLoop::quit);
  if (mail->state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return mail->state() == QProcess::NotRunning;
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
    // Owned here until the wait runs out; a mail program still running then is let go (and
    // freed when it ends), since destroying its QProcess would kill the user's mail session.
    auto* mail = new QProcess;
    mail->start(QStringLiteral("xdg-email"),
                {QStringLiteral("--attach"), QString::fromStdString(HostPath(path))});
    if (!mail->waitForStarted())
      message =
          OnPath(QStringLiteral("xdg-email")) ? AFX_IDP_INVALID_MAPI_DLL : AFX_IDP_FAILED_MAPI_LOAD;
    else if (!WaitForMailProgram(mail)) {
      QObject::connect(mail, &QProcess::finished, mail, &QObject::deleteLater);
      mail = nullptr;
    } else if (mail->exitStatus() == QProcess::CrashExit)
      message = AFX_IDP_FAILED_MAPI_SEND;
    else
      message = MessageForExit(mail->exitCode());
    delete mail;
  }
  wait.Restore();
  if (message != 0) ShowMailMessage(message);
}
