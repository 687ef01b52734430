// The main frame: menu bar, toolbar, status bar, caption bar, the library bar with one button
// per library, and a splitter with the symbol view above the preview pane. It owns the store
// of the library folder and the state every command works on: the number of libraries the
// last scan found, the active library and the selected symbol.
#pragma once

#include <string>

#include "platform/toolkit/bars.h"
#include "platform/toolkit/captionbar.h"
#include "platform/toolkit/frame.h"
#include "platform/toolkit/imagelist.h"
#include "platform/toolkit/outlookbar.h"
#include "platform/toolkit/splitter.h"
#include "shell/view_host.h"

class CChildView;
class CLibraryStore;
class CPreviewPane;

class CLibOutlookBar : public CBCGPOutlookBar {
 public:
  std::string GetBarName() const override { return "Outlook Bar"; }
};

class CMainFrame : public CBCGPFrameWnd, public CSymbolViewHost {
 public:
  // libraryFolder: the application's folder text, read for every scan of the libraries and
  // replaced by "Select Library Path"; it outlives the frame.
  explicit CMainFrame(std::string* libraryFolder);
  ~CMainFrame() override;

  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                 QWidget* parent = nullptr, void* context = nullptr) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
  BOOL OnShowPopupMenu(CBCGPPopupMenu* popup) override;
  LRESULT OnToolbarContextMenu(WPARAM wp, LPARAM lp) override;
  LRESULT OnToolbarReset(WPARAM resourceId, LPARAM lp) override;

  void FillLibraryBar();
  void SelectLibrary(int library);
  void SelectSymbol(int symbol) override;
  void ShowSymbolProperties(int symbol) override;
  int GetScannedLibraryCount() const { return libraryCount; }

  // State and parts, for the tests and the benchmarks.
  CLibraryStore* GetStore() const { return store; }
  int GetActiveLibrary() const { return activeLibrary; }
  int GetSelectedSymbol() const { return selectedSymbol; }
  UINT GetAppLook() const { return appLook; }
  CChildView* GetSymbolView() const { return symbolView; }
  CPreviewPane* GetPreviewPane() const { return previewPane; }
  CLibOutlookBar& GetLibraryBar() { return libraryBar; }
  CBCGPOutlookBarPane& GetLibraryPane() { return libraryPane; }
  CBCGPCaptionBar& GetCaptionBar() { return captionBar; }

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  BOOL CreateLibraryBar();
  void OnLibraryButton(UINT id);
  // The active library's selected symbol, when the library holds it.
  bool HasSelectedSymbol() const;
  bool HasActiveLibrary() const;
  // Drops the store with every unsaved change and scans the library folder afresh, then
  // activates `library` (library 0 when the new scan has no such library).
  void RebuildStore(int library);
  // Asks, library by library, whether to save unsaved changes, as closing does. Commands that
  // end by rebuilding the store ask first, before they write, so that a rebuild drops only what
  // the user chose not to keep. False when a save the user asked for didn't reach the file
  // (said in a message); the command then stops and the changes stay. The library `saving`, if
  // any, is not asked about: the command saves it itself, whatever the answer would be.
  bool OfferToSaveChanges(int saving = -1);

  // Library and symbol commands.
  void BindCommands();
  void OnSelectLibraryPath();
  void OnCreateNewLibrary();
  void OnChangeLibraryDescription();
  void OnSaveLibrary();
  void OnAddFromFile();
  void OnSymbolProperties();
  void OnDeleteSymbol();
  void OnCopyToClipboard();
  // The library chosen in "Select Destination Library", or -1 when there is none to act on.
  int ChooseDestination(BOOL moveMode);
  void OnCopyToLibrary();
  void OnMoveToLibrary();

  // View commands and looks.
  void BindViewCommands();
  void OnAppLook(UINT id);
  void OnViewLibraryBar();
  void OnViewCaptionBar();
  void OnViewCustomize();

  CBCGPMenuBar menuBar;
  CBCGPStatusBar statusBar;
  CBCGPToolBar toolBar;
  CLibOutlookBar libraryBar;
  CBCGPOutlookBarPane libraryPane;
  CBCGPCaptionBar captionBar;
  CChildView* symbolView = nullptr;
  CPreviewPane* previewPane = nullptr;
  CBCGPSplitterWnd splitter;
  CImageList libraryImages;
  CLibraryStore* store = nullptr;
  std::string* libraryFolder_;
  int libraryCount = 0;
  int activeLibrary = 0;
  int selectedSymbol = 0;
  UINT appLook;
};
