/*
 * Starts and ends the application. InitInstance sets up resources, message boxes, drawing
 * components, OLE and the COM module, the profile key and the toolkit managers, then settles the
 * library folder from the profile or a folder dialog before it builds and shows the main frame.
 * ExitInstance writes that folder back to the profile and, once InitATL has run, revokes and ends
 * the COM module. KvApp gives other code the global application object as this class.
 */
#include "shell/kv_app.h"

#include <unistd.h>

#include <string>

#include "platform/com/com.h"
#include "platform/drawing/drawing_interfaces.h"
#include "platform/toolkit/contextmenu.h"
#include "platform/toolkit/message_boxes.h"
#include "platform/toolkit/termination.h"
#include "platform/win/host_path.h"
#include "resources/resources.h"
#include "shell/about_dialog.h"
#include "shell/library_dialogs.h"
#include "shell/main_frame.h"

namespace {

constexpr DWORD kMainFrameStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;  // 0xCF8000
constexpr char kOleFailed[] =
    "OLE initialization failed. Make sure that the OLE libraries are the correct version.";

// The module's object map: only its terminating entry.
ATL_OBJMAP_ENTRY objectMap[] = {{nullptr, nullptr, 0}};

// HostPath maps the path before access runs; F_OK tests only that the path exists, not that it can
// be read.
bool PathExists(const std::string& path) { return access(HostPath(path).c_str(), F_OK) == 0; }

}  // namespace

// dynamic_cast yields null when AfxGetApp returns an object of another class.
CKvZozOriVaradidApp* KvApp() { return dynamic_cast<CKvZozOriVaradidApp*>(AfxGetApp()); }

CKvZozOriVaradidApp::CKvZozOriVaradidApp() : CWinApp(nullptr), CBCGPWorkspace(TRUE) {
  OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
}

CKvZozOriVaradidApp::~CKvZozOriVaradidApp() = default;

CMainFrame* CKvZozOriVaradidApp::GetMainFrame() const {
  return dynamic_cast<CMainFrame*>(m_pMainWnd.data());
}

BOOL CKvZozOriVaradidApp::InitInstance() {
  // What Windows gives every program before it starts: resources, boxes, the components.
  AfxSetResourceModule(&KvResources());
  InstallQtMessageBoxes();
  AfxCloseMainWindowOnTermination();
  RegisterDrawingComponents();

  if (FAILED(OleInitialize(nullptr))) {
    AfxMessageBox(kOleFailed, MB_OK);
    return FALSE;
  }
  if (!InitATL()) return FALSE;
  if (CComModule* module = CComModule::GetInstance())
    module->RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
  SetRegistryKey("Kestrova Software");

  // The profile reads below, starting with Library/Folder, use the key and base set here, so these
  // calls come before them.
  SetRegistryBase("GUI10");
  InitContextMenuManager();
  InitKeyboardManager();

  libraryFolder = GetProfileString("Library", "Folder");
  // An empty or vanished stored folder brings up the folder dialog; cancelling it fails the start
  // before any frame exists.
  if (libraryFolder.empty() || !PathExists(libraryFolder)) {
    CSelectFolder dialog(nullptr);
    if (dialog.DoModal() != IDOK) return FALSE;
    libraryFolder = dialog.folder;
  }

  // The frame keeps a pointer to this member, so every later scan and any new folder chosen in the
  // frame use the same string the exit writes back.
  auto* frame = new CMainFrame(&libraryFolder);
  m_pMainWnd = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME, kMainFrameStyle, nullptr, nullptr)) {
    // A frame that could not be built is never used: the start fails.
    m_pMainWnd = nullptr;
    delete frame;
    return FALSE;
  }
  frame->show();
  frame->update();

  // Zero libraries after the frame's own scan: the error is shown, then ID_LIBRARY_PATH is posted,
  // so the frame asks for a folder once the message loop runs.
  if (frame->GetScannedLibraryCount() == 0) {
    std::string text = "No libraries found in the following folder: \"" + libraryFolder + "\"";
    MessageBoxA(frame, text.c_str(), "Libraries Not Found Error", MB_OK | MB_ICONHAND);
    frame->PostCommand(ID_LIBRARY_PATH);
  }
  return TRUE;
}

BOOL CKvZozOriVaradidApp::InitATL() {
  // The flag is set before Init, so ExitInstance revokes and ends the module only after this has
  // run.
  atlInitialized = TRUE;
  if (CComModule* module = CComModule::GetInstance()) module->Init(objectMap, nullptr);
  return TRUE;
}

int CKvZozOriVaradidApp::ExitInstance() {
  BCGCBProCleanUp();
  // Written on every exit, so a folder chosen at start or later replaces the stored one.
  WriteProfileString("Library", "Folder", libraryFolder.c_str());
  if (atlInitialized) {
    if (CComModule* module = CComModule::GetInstance()) {
      module->RevokeClassObjects();
      module->Term();
    }
  }
  return CWinApp::ExitInstance();
}

void CKvZozOriVaradidApp::PreLoadState() {
  // Registers IDR_SYMBOL_MENU with the context-menu manager; ShowPopupMenu later shows menus by
  // that id.
  if (CBCGPContextMenuManager* menus = GetContextMenuManager())
    menus->AddMenu("My menu", IDR_SYMBOL_MENU);
}

BOOL CKvZozOriVaradidApp::ShowPopupMenu(UINT menuId, int x, int y, QWidget* owner) {
  CBCGPContextMenuManager* menus = GetContextMenuManager();
  // FALSE when there is no manager; otherwise whatever the manager's own call returns.
  return menus != nullptr && menus->ShowPopupMenu(menuId, x, y, owner, FALSE, FALSE);
}

void CKvZozOriVaradidApp::OnAppAbout() {
  CAboutDlg dialog;
  dialog.DoModal();
}

LONG CKvZozOriVaradidModule::Lock() {
  CComModule::Lock();
  return 1;
}

LONG CKvZozOriVaradidModule::Unlock() {
  CComModule::Unlock();
  return 0;
}
