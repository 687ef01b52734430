// Answers modal windows (dialogs, message boxes, file dialogs) from the event loop, so tests
// and scripted runs can drive code that blocks in DoModal or a message box.
//
//   ModalDriver driver;
//   driver.Then([](QWidget* box) { EXPECT_EQ(MessageBoxText(box), "Enter a number.");
//                                  AnswerMessageBox(box, IDOK); });
//   driver.Then([&](QWidget*) { dialog.EndDialog(IDOK); });
//   dialog.DoModal();
//   EXPECT_TRUE(driver.Done());
//
// Each answer runs once, in order, whenever the top modal window (QApplication::
// activeModalWidget, polled every few milliseconds) is another than the one the last answer ran
// on: a window that opens, or a window that is on top again after a nested one closed. It runs
// from its own event-loop turn, so it may open nested modal windows that later answers handle.
// A modal window left on top with no answer for it is rejected after the timeout (counted in
// Unanswered()), so a test fails instead of hanging.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <string>

class QWidget;

class ModalDriver : public QObject {
 public:
  explicit ModalDriver(int timeoutMs = 5000);
  ~ModalDriver() override;

  ModalDriver& Then(std::function<void(QWidget* modal)> answer);
  bool Done() const { return answers_.empty() && !running_; }
  int Unanswered() const { return unanswered_; }

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  std::deque<std::function<void(QWidget*)>> answers_;
  QPointer<QWidget> lastAnswered_;
  QPointer<QWidget> waitingOn_;
  QElapsedTimer waited_;
  int timeoutMs_;
  int timerId_;
  int unanswered_ = 0;
  bool running_ = false;
};

// Helpers for answers.
// Clicks the control of a CDialog's window by id (IDOK, IDCANCEL or any button).
void ClickDlgButton(QWidget* dialogWindow, int id);
// Sends a key press (Escape, Return...) to the window's focused widget or the window.
void PressKey(QWidget* window, int key);
// The text and caption of a message box; the ID* button pressed.
QString MessageBoxText(QWidget* box);
QString MessageBoxCaption(QWidget* box);
void AnswerMessageBox(QWidget* box, int idResult);
