#include "platform/toolkit/first_frame.h"

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

// Waits for the first paint of a widget of the main window; the report is queued behind the
// paint so that it follows the flush of the whole frame.
class FirstFrameWatch : public QObject {
 public:
  FirstFrameWatch(int fd, QWidget* (*mainWindow)())
      : QObject(qApp), fd_(fd), mainWindow_(mainWindow) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || reported_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* main = mainWindow_();
    if (widget == nullptr || main == nullptr || widget->window() != main) return false;
    reported_ = true;
    QTimer::singleShot(0, this, [this] { Report(); });
    return false;
  }

 private:
  void Report() {
    static const char line[] = "first frame\n";
    ssize_t written = write(fd_, line, sizeof line - 1);
    (void)written;  // a reader that went away loses nothing of the run
    close(fd_);
    qApp->removeEventFilter(this);
    deleteLater();
  }

  int fd_;
  QWidget* (*mainWindow_)();
  bool reported_ = false;
};

}  // namespace

void AfxReportFirstFrame(QWidget* (*mainWindow)()) {
  const char* value = std::getenv("KV_FIRST_FRAME_FD");
  if (value == nullptr || *value == '\0' || qApp == nullptr) return;
  char* end = nullptr;
  long fd = std::strtol(value, &end, 10);
  if (*end != '\0' || fd < 0 || fd > 65535) return;
  qApp->installEventFilter(new FirstFrameWatch(static_cast<int>(fd), mainWindow));
}
