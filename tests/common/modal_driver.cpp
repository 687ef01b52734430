/*
 * Drives modal windows from a polling timer. The constructor starts the timer, Then queues
 * answers, and each tick of timerEvent looks at the active modal widget. When another visible
 * modal window is on top and an answer is waiting, that answer is popped and run on a zero-delay
 * single shot. Otherwise the window is timed, and once the timeout passes it is rejected or closed
 * and counted. The free helpers are what answers call: they click a dialog control by id, send a
 * key, and read or press a message box button for an ID* result.
 */
#include "tests/common/modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QTimerEvent>

#include "platform/toolkit/dialog.h"
#include "platform/win/messagebox.h"

namespace {

// Interval of the polling timer, so an answer or a timeout begins within about this many
// milliseconds of a window coming on top.
constexpr int kPollMs = 5;

}  // namespace

ModalDriver::ModalDriver(int timeoutMs) : timeoutMs_(timeoutMs), timerId_(startTimer(kPollMs)) {}

ModalDriver::~ModalDriver() { killTimer(timerId_); }

ModalDriver& ModalDriver::Then(std::function<void(QWidget*)> answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

void ModalDriver::timerEvent(QTimerEvent* event) {
  // Other timers of this object go to the base handler; only the poll timer drives answers.
  if (event->timerId() != timerId_) return QObject::timerEvent(event);
  QWidget* modal = QApplication::activeModalWidget();
  // With no modal window showing, both markers reset, so a window that is shown again at the same
  // address counts as new and gets the next answer.
  if (modal == nullptr || !modal->isVisible()) {
    lastAnswered_ = nullptr;
    waitingOn_ = nullptr;
    return;
  }
  // While a queued answer has not started yet, ticks do nothing, so one window is neither answered
  // twice nor timed out before its answer runs.
  if (running_) return;
  // Example: answer 1 opens a nested box, and answer 2 handles it. When the box closes, the outer
  // dialog is on top again and differs from lastAnswered_, so answer 3 runs on it.
  if (modal != lastAnswered_ && !answers_.empty()) {
    lastAnswered_ = modal;
    waitingOn_ = nullptr;
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    running_ = true;
    // Guarded pointer: if the window is destroyed before the single shot fires, the answer is
    // skipped but stays used up.
    QPointer<QWidget> target = modal;
    // Its own event-loop turn: this timer does not fire while its own event is being handled,
    // and the answer may open a nested modal window.
    QTimer::singleShot(0, this, [this, target, answer = std::move(answer)] {
      running_ = false;
      if (target) answer(target);
    });
    return;
  }
  // The first tick on an unanswered window starts its clock; later ticks compare the elapsed time
  // with the timeout.
  if (waitingOn_ != modal) {
    waitingOn_ = modal;
    waited_.start();
  } else if (waited_.elapsed() >= timeoutMs_) {
    ++unanswered_;
    // The clock restarts, so a window that stays up after this is counted again only after another
    // full timeout.
    waited_.start();
    // A dialog is rejected so its exec returns; any other modal widget is closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

void ClickDlgButton(QWidget* dialogWindow, int id) {
  // Does nothing for a window with no CDialog behind it, or for an id whose control is not a
  // button.
  CDialog* dialog = CDialog::FromWindow(dialogWindow);
  if (dialog == nullptr) return;
  if (auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id))) button->click();
}

void PressKey(QWidget* window, int key) {
  // The key goes to the focused child, or to the window itself when nothing in it has focus.
  QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

QString MessageBoxText(QWidget* box) {
  auto* messageBox = qobject_cast<QMessageBox*>(box);
  // The box may let a long word break with zero-width spaces; the text is the one given.
  return messageBox != nullptr ? messageBox->text().remove(QChar(0x200B)) : QString();
}

QString MessageBoxCaption(QWidget* box) { return box != nullptr ? box->windowTitle() : QString(); }

void AnswerMessageBox(QWidget* box, int idResult) {
  auto* messageBox = qobject_cast<QMessageBox*>(box);
  if (messageBox == nullptr) return;
  // Any id not listed, IDOK included, presses Ok. If the box has no button of that kind, nothing
  // is clicked and the box stays open.
  QMessageBox::StandardButton which = QMessageBox::Ok;
  switch (idResult) {
    case IDCANCEL:
      which = QMessageBox::Cancel;
      break;
    case IDABORT:
      which = QMessageBox::Abort;
      break;
    case IDRETRY:
      which = QMessageBox::Retry;
      break;
    case IDIGNORE:
      which = QMessageBox::Ignore;
      break;
    case IDYES:
      which = QMessageBox::Yes;
      break;
    case IDNO:
      which = QMessageBox::No;
      break;
    default:
      break;
  }
  if (QAbstractButton* button = messageBox->button(which)) button->click();
}
