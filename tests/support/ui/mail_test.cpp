/*
 * Checks SendFileByMail, which runs xdg-email with --attach and the file's path, then turns the
 * program's outcome into a message box, or into none on success. The fixture points PATH at a
 * folder holding only a shell script named xdg-email. The script writes its arguments to a file
 * and exits as each test says. Every message box request is recorded instead of shown.
 */
#include "support/ui/mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/messagebox.h"
#include "tests/support/ui/qt_app.h"

namespace {

// Each test has its own folder, holding a stand-in xdg-email that records its arguments (one
// a line) and exits as told; PATH holds that folder only.
class SendMail : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    char dir[] = "/tmp/kvmailXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp_ = dir;
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    setenv("PATH", tmp_.c_str(), 1);
    // Every box is recorded and answered with IDOK so nothing waits on a user; TearDown puts the
    // previous handler back.
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      shown_.push_back(request);
      return IDOK;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(previous_);
    setenv("PATH", oldPath_.c_str(), 1);
    QDir(QString::fromStdString(tmp_)).removeRecursively();
  }
  void WriteStandIn(const std::string& body, mode_t mode = 0700) {
    std::string path = tmp_ + "/xdg-email";
    // The script writes each argument on its own line to args, then runs body; mode decides
    // whether the script can be run at all.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << tmp_ << "/args'\n"
                        << body << "\n";
    chmod(path.c_str(), mode);
  }
  std::string RecordedArguments() {
    std::ifstream in(tmp_ + "/args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string tmp_, oldPath_;
  MessageBoxHandler previous_;
  std::vector<MessageBoxRequest> shown_;
};

TEST_F(SendMail, EachOutcomeOfTheMailProgram) {
  struct Case {
    const char* standIn;
    const char* message;  // null: nothing shown
  } cases[] = {
      {"exit 0", nullptr},
      {"exit 1", "Mail system DLL is invalid."},
      {"exit 2", "Send Mail failed to send message."},
      {"exit 3", "Unable to load mail system support."},
      {"exit 4", "Send Mail failed to send message."},
      {"exit 5", "Send Mail failed to send message."},
      {"kill -9 $$", "Send Mail failed to send message."},
  };
  // The path holds $( ), quotes, a space and a semicolon. It must reach the program as one
  // unchanged argument, and the pwned file must never appear, so no shell reads the path.
  std::string file = tmp_ + "/Doors $(touch pwned) 'x';.kvsl";
  // Exit 0 shows nothing. Exits 1 and 3 have their own texts, while 2, 4, 5 and a killed program
  // all give the send failure. Each box has the application's name as caption, an OK button and
  // the exclamation icon.
  for (const Case& c : cases) {
    shown_.clear();
    WriteStandIn(c.standIn);
    SendFileByMail(file.c_str());
    EXPECT_EQ(RecordedArguments(), "--attach\n" + file + "\n") << c.standIn;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(tmp_ + "/pwned")));
    if (c.message == nullptr) {
      EXPECT_TRUE(shown_.empty()) << c.standIn;
      continue;
    }
    ASSERT_EQ(shown_.size(), 1u) << c.standIn;
    EXPECT_EQ(shown_[0].text, c.message);
    EXPECT_EQ(shown_[0].caption, kAppName);
    EXPECT_EQ(shown_[0].flags, MB_OK | MB_ICONEXCLAMATION);
  }
}

TEST_F(SendMail, MissingOrUnrunnableMailProgram) {
  // With no xdg-email on PATH, the program can't be found. A file without execute permission is
  // found but can't run, and it gets the other text.
  SendFileByMail("/tmp/a.kvsl");
  WriteStandIn("exit 0", 0600);  // not executable
  SendFileByMail("/tmp/a.kvsl");
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].text, "Unable to load mail system support.");
  EXPECT_EQ(shown_[1].text, "Mail system DLL is invalid.");
}

TEST_F(SendMail, ApplicationIsBlockedUnderTheWaitCursorWhileTheProgramRuns) {
  QWidget window;
  window.show();
  QWidget alreadyDisabled;
  alreadyDisabled.setEnabled(false);
  alreadyDisabled.show();
  // The stand-in runs until the probe has seen the blocked state (at most ten seconds), so the
  // test doesn't depend on how fast the machine is. PATH holds no sleep: name it whole.
  const std::string go = tmp_ + "/go";
  WriteStandIn("i=0\nwhile [ ! -e '" + go +
               "' ] && [ $i -lt 500 ]; do /bin/sleep 0.02; i=$((i+1)); done\nexit 0");
  bool sawBlocked = false;
  QTimer probe;
  // The probe fires every 20 ms during SendFileByMail, so the call must keep handling events while
  // the program runs. Once the probe sees the window disabled under the wait cursor, it creates
  // go, which lets the script exit.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!window.isEnabled() && QApplication::overrideCursor() != nullptr &&
        QApplication::overrideCursor()->shape() == Qt::WaitCursor && !sawBlocked) {
      sawBlocked = true;
      std::ofstream{go};
    }
  });
  probe.start(20);
  SendFileByMail("/tmp/a.kvsl");
  // Afterwards the window is enabled again, the widget disabled beforehand stays disabled, and the
  // override cursor is gone.
  EXPECT_TRUE(sawBlocked);
  EXPECT_TRUE(window.isEnabled());
  EXPECT_FALSE(alreadyDisabled.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
