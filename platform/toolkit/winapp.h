// The application object: the last command target of the routing, the profile and the run.
//
// The program derives its application from CWinApp (one static object) and overrides
// InitInstance and ExitInstance. AfxWinMain makes the QApplication, runs InitInstance, the
// event loop while it returned TRUE, then ExitInstance, and returns its result. The
// application's name is string 57344 unless the constructor was given one. CWinApp handles
// ID_APP_EXIT (closes the main window).
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/toolkit/cmdtarget.h"

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return exitCode_; }

  const char* GetAppName() const;
  // Profile of the application (see profile.h); SetRegistryKey moves it under the company.
  void SetRegistryKey(const char* company);
  std::string GetProfileString(const char* section, const char* entry,
                               const char* defaultValue = nullptr);
  int GetProfileInt(const char* section, const char* entry, int defaultValue);
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);

  // The main window; closing it ends the event loop.
  QPointer<QWidget> m_pMainWnd;

 protected:
  int exitCode_ = 0;

 private:
  mutable std::string appName_;
};

CWinApp* AfxGetApp();
QWidget* AfxGetMainWnd();

// Runs the application object: see the header comment.
int AfxWinMain(int argc, char** argv);
