/*
 * Provides the single application object that the Afx functions reach through a static pointer,
 * its cached name, thin forwards to the profile functions, and AfxWinMain. AfxWinMain builds the
 * QApplication, runs InitInstance and the event loop, deletes the main window and returns
 * ExitInstance's code.
 */
#include "platform/toolkit/winapp.h"

#include <QApplication>

#include "platform/toolkit/first_frame.h"
#include "platform/toolkit/profile.h"
#include "platform/toolkit/resource.h"

namespace {

CWinApp*& TheApp() {
  static CWinApp* app = nullptr;
  return app;
}

}  // namespace

// Registration happens in the constructor, so AfxGetApp returns the CWinApp constructed last. The
// exit command reaches the main window through the QPointer, which is null once the window is
// gone.
CWinApp::CWinApp(const char* appName) : appName_(appName ? appName : "") {
  TheApp() = this;
  OnCommand(ID_APP_EXIT, [this] {
    if (m_pMainWnd) m_pMainWnd->close();
  });
}

CWinApp::~CWinApp() {
  if (TheApp() == this) TheApp() = nullptr;
}

const char* CWinApp::GetAppName() const {
  // The name is loaded on first use and cached in the mutable member; an empty result is retried
  // on the next call.
  if (appName_.empty()) {
    const char* name = AfxLoadString(57344);
    appName_ = name ? name : "";
  }
  return appName_.c_str();
}

void CWinApp::SetRegistryKey(const char* company) {
  AfxSetProfileApplication(GetAppName());
  AfxSetRegistryKey(company);
}

std::string CWinApp::GetProfileString(const char* section, const char* entry,
                                      const char* defaultValue) {
  return AfxGetProfileString(section, entry, defaultValue);
}

int CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) {
  return AfxGetProfileInt(section, entry, defaultValue);
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  return AfxWriteProfileString(section, entry, value);
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  return AfxWriteProfileInt(section, entry, value);
}

CWinApp* AfxGetApp() { return TheApp(); }

QWidget* AfxGetMainWnd() { return TheApp() ? TheApp()->m_pMainWnd.data() : nullptr; }

int AfxWinMain(int argc, char** argv) {
  QApplication qt(argc, argv);
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return 1;
  AfxSetProfileApplication(app->GetAppName());
  qt.setApplicationName(QString::fromLocal8Bit(app->GetAppName()));
  AfxReportFirstFrame(&AfxGetMainWnd);
  // The loop runs only when InitInstance returns nonzero; ExitInstance runs either way.
  if (app->InitInstance()) qt.exec();
  // The window is deleted while the QApplication still exists; if it was already destroyed, the
  // QPointer yields null and the delete does nothing.
  delete app->m_pMainWnd.data();
  return app->ExitInstance();
}
