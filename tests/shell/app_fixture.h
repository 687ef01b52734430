// The application started in the test's process: its own profile, a folder of libraries, the
// frame it builds, modal windows answered by a driver, and the state of commands.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>

#include "platform/toolkit/cmdtarget.h"
#include "shell/kv_app.h"
#include "shell/main_frame.h"
#include "tests/common/modal_driver.h"
#include "tests/shell/shell_fixtures.h"
#include "tests/store/library_builder.h"

// What the update handlers say about a command.
struct CommandState : CCmdUI {
  using CCmdUI::CCmdUI;
  void Enable(BOOL on) override { enabled = on; }
  void SetCheck(int value) override { check = value; }
  void SetRadio(BOOL on) override { radio = on; }
  BOOL enabled = TRUE;
  int check = -1;
  int radio = -1;
};

// Runs the event loop until done() or the time is up; false on time-out.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Answers: the folder dialog's field is set to `folder` and OK pressed; the field's text as
// the dialog opened goes to *preset.
std::function<void(QWidget*)> ChooseFolder(const std::string& folder, QString* preset = nullptr);
std::function<void(QWidget*)> PressCancel(QString* preset = nullptr);
// A message box answered with `button`; its text and caption are kept.
struct SeenBox {
  QString text, caption;
};
std::function<void(QWidget*)> AnswerBox(int button, std::vector<SeenBox>* seen);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The profile's library folder before the start (none given: no value at all).
  void SetProfileFolder(const std::string& folder);
  // Libraries "a.kvsl", "b.kvsl"... in folder.path(), each with these symbols.
  void WriteLibraries(const std::vector<std::string>& descriptions, int symbols = 3);
  BOOL Start();
  // Closes the frame (its save questions are answered by the driver) and ends the run.
  void Quit();
  // Starts on folder.path() holding these libraries; fails the test when the start fails.
  CMainFrame* StartWith(const std::vector<std::string>& descriptions, int symbols = 3);
  CMainFrame* Frame() { return app.GetMainFrame(); }
  CommandState State(UINT id);
  void Run(UINT id) { Frame()->RouteCommand(id); }
  // Selects these list items of the symbol view (and reports the first as the frame's symbol).
  void SelectItems(const std::vector<int>& items);
  std::string ProfileFolder();

  TestFolder folder;
  CKvZozOriVaradidModule module;
  CKvZozOriVaradidApp app;
  ModalDriver driver{8000};
  bool ended = false;
  std::vector<SeenBox> seen;  // boxes answered on the way out
};
