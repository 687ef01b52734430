/*
 * Builds the frame's bars and the two-pane splitter in OnCreate, creating the library store and
 * scanning the folder inside CreateLibraryBar, then keeps activeLibrary and selectedSymbol in step
 * with the symbol view and the preview pane. Each library button's command id is ID_LIBRARY_FIRST
 * plus the library index, so a click is turned back into an index by subtraction. HasActiveLibrary
 * and HasSelectedSymbol guard every store access that depends on this state. OfferToSaveChanges
 * and RebuildStore serve the commands that rewrite libraries: the first asks about unsaved
 * changes, the second replaces the store and rescans.
 */
#include "shell/main_frame.h"

#include <QFocusEvent>
#include <new>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/workspace.h"
#include "resources/resources.h"
#include "shell/child_view.h"
#include "shell/preview_pane.h"
#include "shell/symbol_properties.h"
#include "store/library_store.h"

namespace {

constexpr char kTitle[] = "Kestrova Symbol Library Manager";
constexpr DWORD WS_VISIBLE_CHILD = WS_CHILD | WS_VISIBLE;
constexpr COLORREF kCaptionTransparent = RGB(0, 0, 128);
constexpr COLORREF kLibraryIconMask = RGB(255, 0, 255);

// A description as a button label: "&" shows as itself instead of marking a mnemonic.
std::string ButtonLabel(const char* description) {
  // Each "&" is doubled, so "Pens & Inks" becomes "Pens && Inks" and shows one ampersand.
  std::string label;
  for (const char* c = description; *c != '\0'; ++c) {
    label += *c;
    if (*c == '&') label += '&';
  }
  return label;
}

}  // namespace

CMainFrame::CMainFrame(std::string* libraryFolder) : libraryFolder_(libraryFolder) {
  CBCGPWorkspace* workspace = CBCGPWorkspace::GetInstance();
  // The look saved by OnAppLook on a previous run, or the 2003 look when there is none or no
  // workspace.
  appLook = workspace != nullptr ? workspace->GetInt("AppLook", ID_VIEW_APPLOOK_2003)
                                 : ID_VIEW_APPLOOK_2003;
  // One handler serves the whole library button range; ID_LIBRARY_FIRST + 3 selects library 3.
  OnCommandRange(ID_LIBRARY_FIRST, ID_LIBRARY_LAST, [this](UINT id) { OnLibraryButton(id); });
  BindCommands();
  BindViewCommands();
}

CMainFrame::~CMainFrame() {
  // The preview is pointed at no store before the store it may show is deleted.
  if (previewPane != nullptr) previewPane->SetSymbol(nullptr, -1, -1);
  delete store;
}

BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD style, QWidget* parent, void* context) {
  if (!CBCGPFrameWnd::LoadFrame(resourceId, style, parent, context)) return FALSE;
  // The restored pane state may hold other buttons: the current scan's win.
  FillLibraryBar();
  return TRUE;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CBCGPFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CBCGPFrameWnd::OnCreate(cs) == -1) return -1;
  // The stored look is installed before any bar is created, so every bar is drawn with it from the
  // start.
  OnAppLook(appLook);

  // Both rows ask for half of the frame's current height.
  int h = height();
  splitter.CreateStatic(this, 2, 1, WS_VISIBLE_CHILD, AFX_IDW_PANE_FIRST);
  splitter.CreateView(0, 0, AfxRuntimeClass<CChildView>(), SIZE{0, h / 2}, nullptr);
  splitter.CreateView(1, 0, AfxRuntimeClass<CPreviewPane>(), SIZE{0, h / 2}, nullptr);
  // The casts give null if a pane is of another class; every later use of these pointers checks
  // for null.
  symbolView = dynamic_cast<CChildView*>(splitter.GetPane(0, 0));
  previewPane = dynamic_cast<CPreviewPane*>(splitter.GetPane(1, 0));

  CBCGPToolBar::EnableQuickCustomization();
  if (!menuBar.Create(this, 0x50402808, AFX_IDW_MENUBAR)) return -1;
  menuBar.SetBarStyle(menuBar.GetBarStyle() | CBRS_SIZE_DYNAMIC);
  if (!toolBar.CreateEx(this, TBSTYLE_FLAT, 0x50402834, RECT{1, 1, 1, 1}, AFX_IDW_TOOLBAR) ||
      !toolBar.LoadToolBar(IDR_MAINFRAME)) {
    return -1;
  }
  static const UINT indicators[] = {ID_SEPARATOR};
  if (!statusBar.Create(this, 0x50008200, AFX_IDW_STATUS_BAR) ||
      !statusBar.SetIndicators(indicators, 1)) {
    return -1;
  }
  toolBar.SetWindowText(LoadResourceString(IDS_TOOLBAR_STANDARD));
  menuBar.EnableDocking(CBRS_ALIGN_ANY);
  toolBar.EnableDocking(CBRS_ALIGN_ANY);
  EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_RIGHT | CBRS_ALIGN_BOTTOM);
  if (!CreateLibraryBar()) return -1;
  // Left docking is enabled only after the library bar has been created.
  EnableDocking(CBRS_ALIGN_LEFT);

  if (!captionBar.Create(WS_VISIBLE_CHILD | WS_CLIPSIBLINGS, this, ID_VIEW_CAPTION_BAR, -1, FALSE))
    return -1;
  captionBar.SetFlatBorder();
  captionBar.SetText(kTitle, ALIGN_RIGHT);
  captionBar.SetBitmap(IDB_CAPTION, kCaptionTransparent, FALSE, ALIGN_RIGHT);

  DockControlBar(&toolBar);
  toolBar.EnableCustomizeButton(TRUE, ID_VIEW_CUSTOMIZE, "Customize...", TRUE);
  SetTitle(kTitle);
  SetWindowText(kTitle);
  return 0;
}

BOOL CMainFrame::CreateLibraryBar() {
  libraryBar.Create("Bar", this, RECT{0, 0, 100, 100}, ID_VIEW_LIBRARY_BAR, 0x50001400, 4);
  CBCGPOutlookWnd* pages = libraryBar.GetUnderlinedWindow();
  libraryPane.Create(&libraryBar, 0x50402848, ID_LIBRARY_PANE, 7);
  libraryPane.EnableDocking(CBRS_ALIGN_ANY);
  libraryPane.SetOwner(this);
  libraryPane.EnableTextLabels();
  libraryImages.Create(IDB_LIBRARY, 16, 0, kLibraryIconMask);

  // With nothrow, a failed allocation returns FALSE and OnCreate fails with -1 rather than
  // throwing.
  store = new (std::nothrow) CLibraryStore();
  if (store == nullptr) return FALSE;
  // A failed scan leaves libraryCount at 0, so the bar gets no buttons.
  if (store->ScanFolder(libraryFolder_->c_str())) libraryCount = store->GetLibraryCount();
  FillLibraryBar();
  // The splitter was built earlier in OnCreate, so symbolView is already set and the view is
  // filled here.
  SelectLibrary(0);

  if (pages != nullptr) pages->AddTab(&libraryPane, "Libraries", -1, TRUE, 15);
  libraryPane.SetDefaultState();
  return TRUE;
}

void CMainFrame::FillLibraryBar() {
  libraryPane.RemoveAllButtons();
  QIcon icon = libraryImages.ExtractIcon(0);
  // Loops over libraryCount, the last scan's count, not whatever the store reports now.
  for (int i = 0; i < libraryCount; ++i) {
    std::string label = ButtonLabel(store->GetLibraryDescription(i));
    libraryPane.AddButton(icon, label.c_str(), ID_LIBRARY_FIRST + i, -1, FALSE);
  }
}

void CMainFrame::OnLibraryButton(UINT id) {
  SelectLibrary(static_cast<int>(id - ID_LIBRARY_FIRST));
}

bool CMainFrame::HasActiveLibrary() const {
  return store != nullptr && activeLibrary >= 0 && activeLibrary < store->GetLibraryCount();
}

bool CMainFrame::HasSelectedSymbol() const {
  // After a delete the frame points at symbol 0, which may itself be deleted: no command may
  // then copy, show or delete a symbol the view no longer lists.
  // A library not loaded counts no symbols.
  return HasActiveLibrary() && selectedSymbol >= 0 &&
         selectedSymbol < store->GetSymbolCount(activeLibrary) &&
         !store->IsSymbolDeleted(activeLibrary, selectedSymbol);
}

void CMainFrame::SelectLibrary(int library) {
  activeLibrary = library;
  if (symbolView != nullptr) {
    // A library that isn't there or didn't load shows nothing, not the previous one's items.
    if (HasActiveLibrary() && store->LoadSymbols(activeLibrary))
      symbolView->FillSymbols(store, activeLibrary);
    else
      symbolView->GetListCtrl()->clear();
  }
  // The selection goes back to symbol 0 on every library change, even when the view was cleared.
  selectedSymbol = 0;
  if (previewPane != nullptr) previewPane->SetSymbol(store, activeLibrary, 0);
}

void CMainFrame::SelectSymbol(int symbol) {
  selectedSymbol = symbol;
  if (previewPane != nullptr) previewPane->SetSymbol(store, activeLibrary, selectedSymbol);
}

void CMainFrame::ShowSymbolProperties(int symbol) {
  selectedSymbol = symbol;
  // selectedSymbol keeps the new value even when the check fails and no dialog opens.
  if (!HasSelectedSymbol()) return;
  CSymbolProperties dialog(this);
  dialog.store = store;
  dialog.library = activeLibrary;
  dialog.symbol = selectedSymbol;
  dialog.DoModal();
  // The view is reloaded only when the dialog left the library changed.
  if (store->IsLibraryModified(activeLibrary)) {
    SelectLibrary(activeLibrary);
    if (previewPane != nullptr) previewPane->SetSymbol(store, activeLibrary, selectedSymbol);
  }
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) {
  // The symbol view gets the first chance at each command; the frame's own handlers run only when
  // it declines.
  if (symbolView != nullptr && symbolView->OnCmdMsg(id, code, extra, info)) return TRUE;
  return CBCGPFrameWnd::OnCmdMsg(id, code, extra, info);
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
  CBCGPFrameWnd::focusInEvent(event);
  // Focus given to the frame is passed on to the symbol view, so keys reach the list.
  if (symbolView != nullptr) symbolView->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnDestroy() {
  // Its result is ignored here: the window is destroyed whatever the user answered or whether a
  // save failed.
  OfferToSaveChanges();
  CBCGPFrameWnd::OnDestroy();
}

bool CMainFrame::OfferToSaveChanges(int saving) {
  if (store == nullptr) return true;
  bool saved = true;
  for (int i = 0; i < store->GetLibraryCount(); ++i) {
    // The library `saving` and libraries without changes are passed over without a question.
    if (i == saving || !store->IsLibraryModified(i)) continue;
    const std::string description = store->GetLibraryDescription(i);
    std::string text = "Library \"" + description + "\" is changed, save ?";
    // Any answer but Yes leaves that library unsaved and does not make the result false.
    if (MessageBoxA(this, text.c_str(), kAppName, MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
    store->SaveLibrary(i);
    // A save that couldn't open the file (another program holds it) leaves the library changed.
    if (store->IsLibraryModified(i)) {
      text = "Library \"" + description + "\" could not be saved.";
      MessageBoxA(this, text.c_str(), kAppName, MB_OK | MB_ICONEXCLAMATION);
      saved = false;
    }
  }
  return saved;
}

void CMainFrame::RebuildStore(int library) {
  // As in the destructor, the preview drops the store before it is deleted.
  if (previewPane != nullptr) previewPane->SetSymbol(nullptr, -1, -1);
  delete store;
  store = new CLibraryStore();
  // A failed scan gives 0 libraries, so the bar is left empty.
  libraryCount = store->ScanFolder(libraryFolder_->c_str()) ? store->GetLibraryCount() : 0;
  FillLibraryBar();
  // Files may have left the folder meanwhile: an index the scan no longer has means library 0.
  SelectLibrary(library < libraryCount ? library : 0);
}
