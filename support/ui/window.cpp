#include "support/ui/window.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstring>
#include <string>

#include "platform/win/host_path.h"

namespace {

// The widget's outer rectangle in screen coordinates, as GetWindowRect gives it.
QRect ScreenRect(const QWidget* widget) {
  if (widget->isWindow()) return widget->frameGeometry();
  return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QRect PrimaryScreenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect();
}

}  // namespace

BOOL CenterWindowOn(QWidget* window, QWidget* reference, SHORT verticalOffset) {
  if (window == nullptr) return FALSE;
  if (reference == nullptr) reference = window->parentWidget();
  QRect own = ScreenRect(window);
  QRect around = reference != nullptr ? ScreenRect(reference) : PrimaryScreenRect();
  int w = own.width(), h = own.height();
  int centreX = around.left() + around.width() / 2;
  int centreY = around.top() + around.height() / 2;
  int x = centreX - w / 2;
  int y = centreY - h / 2 + verticalOffset;

  QRect screen = PrimaryScreenRect();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + w > screen.width()) x = screen.width() - w;
  if (y + h > screen.height()) y = screen.height() - h;

  // A child window is placed in its parent's coordinates.
  QPoint position(x, y);
  if (!window->isWindow() && window->parentWidget() != nullptr)
    position = window->parentWidget()->mapFromGlobal(position);
  window->move(position);
  return TRUE;
}

int BrowseForFolder(QWidget* owner, char* buffer) {
  if (buffer == nullptr) return 0;
  // The same chooser as the folder picker's, so the application shows one kind.
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setDirectory(QDir::homePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  // A name the code page can't spell has no ANSI path.
  std::string path =
      AnsiFromHostName(QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString());
  if (path.empty() || path.size() >= static_cast<size_t>(MAX_PATH)) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}
