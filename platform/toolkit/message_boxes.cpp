#include "platform/toolkit/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/toolkit/ansi_text.h"

namespace {

constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_RETRYCANCEL = 0x5;

QMessageBox::Icon IconOf(UINT flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

struct ButtonSet {
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton escape;
};

ButtonSet ButtonsOf(UINT flags) {
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel};
    case MB_ABORTRETRYIGNORE:
      return {QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::NoButton};
    case MB_YESNOCANCEL:
      return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel};
    case MB_YESNO:
      return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No};
    case MB_RETRYCANCEL:
      return {QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel};
    default:
      return {QMessageBox::Ok, QMessageBox::Ok};
  }
}

int ResultOf(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Cancel:
      return IDCANCEL;
    case QMessageBox::Abort:
      return IDABORT;
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Ignore:
      return IDIGNORE;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

}  // namespace

int ShowQtMessageBox(const MessageBoxRequest& request) {
  auto* owner = static_cast<QWidget*>(request.owner);
  if (owner == nullptr) owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = QApplication::activeWindow();
  ButtonSet set = ButtonsOf(request.flags);
  QMessageBox box(IconOf(request.flags), QStringFromAnsi(request.caption),
                  QStringFromAnsi(request.text), set.buttons, owner);
  box.setTextFormat(Qt::PlainText);
  // Windows boxes start on their first button.
  for (QMessageBox::StandardButton first :
       {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Abort, QMessageBox::Retry}) {
    if (set.buttons.testFlag(first)) {
      box.setDefaultButton(first);
      break;
    }
  }
  if (set.escape != QMessageBox::NoButton) box.setEscapeButton(set.escape);
  return ResultOf(box.exec());
}

void InstallQtMessageBoxes() { SetMessageBoxHandler(ShowQtMessageBox); }
