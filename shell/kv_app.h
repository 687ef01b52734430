// The application object: start-up, the library folder for the whole run, the symbol view's
// context menus, the about box and the end of the run; and the COM module object beside it.
//
// The program has one of each (theApp and theModule, built by the executable's static
// initialisers in that order); tests build their own.
#pragma once

#include <string>

#include "platform/com/atl_module.h"
#include "platform/toolkit/winapp.h"
#include "platform/toolkit/workspace.h"
#include "shell/view_host.h"

class CMainFrame;

class CKvZozOriVaradidApp : public CWinApp, public CBCGPWorkspace, public CPopupMenuService {
 public:
  CKvZozOriVaradidApp();
  ~CKvZozOriVaradidApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  void PreLoadState() override;
  BOOL ShowPopupMenu(UINT menuId, int x, int y, QWidget* owner) override;
  void OnAppAbout();

  CMainFrame* GetMainFrame() const;

  // The folder whose ".kvsl" files are the libraries shown.
  std::string libraryFolder;
  BOOL atlInitialized = FALSE;

 private:
  BOOL InitATL();
};

// Serves no COM class: its object map is empty.
class CKvZozOriVaradidModule : public CComModule {
 public:
  LONG Lock() override;
  LONG Unlock() override;
};

// The running application object, or null when the running one is another kind.
CKvZozOriVaradidApp* KvApp();
