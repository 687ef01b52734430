/*
 * Turns termination signals into a close of the main window. The handler only raises a flag, and a
 * timer owned by the application object checks it every 100 ms.
 */
#include "platform/toolkit/termination.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "platform/toolkit/winapp.h"

namespace {

volatile std::sig_atomic_t terminationAsked = 0;

void OnTerminationSignal(int) { terminationAsked = 1; }

}  // namespace

void AfxCloseMainWindowOnTermination() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, OnTerminationSignal);
  // The handler may only set the flag; the event loop looks at it.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [] {
    if (terminationAsked == 0) return;
    // The flag is cleared before closing, so a second signal during the close questions is noticed
    // on a later tick. With no main window, the signal is dropped.
    terminationAsked = 0;
    if (QWidget* main = AfxGetMainWnd()) main->close();
  });
  poll->start(100);
}
