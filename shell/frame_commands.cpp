// The library and symbol commands of the main frame, with their enable rules.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <vector>

#include "import/add_symbols.h"
#include "platform/gdi/gdi.h"
#include "platform/toolkit/bars.h"
#include "platform/toolkit/wait_cursor.h"
#include "platform/win/codepage.h"
#include "resources/resources.h"
#include "shell/child_view.h"
#include "shell/field_text.h"
#include "shell/file_dialog.h"
#include "shell/library_dialogs.h"
#include "shell/main_frame.h"
#include "shell/new_library_dialog.h"
#include "shell/preview_pane.h"
#include "store/library_store.h"
#include "store/symlib_format.h"

namespace {

// The symbol indices of the view's selected items, first to last.
std::vector<int> SelectedSymbols(const CChildView& view) {
  std::vector<int> symbols;
  for (int position = view.GetFirstSelectedSymbolPos(); position != 0;) {
    int symbol = view.GetItemSymbolIndex(view.GetNextSelectedSymbolItem(position));
    if (symbol >= 0) symbols.push_back(symbol);
  }
  return symbols;
}

// With several items selected, Delete and Copy act on the view's selection; with one or none,
// on the frame's symbol, which must then be one the view lists. The frame's symbol may be a
// deleted one while the user selects others: that must not stop the command.
bool ActsOnSelection(const CChildView* view) {
  return view != nullptr && view->GetSelectedSymbolCount() > 1;
}

}  // namespace

void CMainFrame::BindCommands() {
  auto libraries = [this] { return store != nullptr ? store->GetLibraryCount() : 0; };
  auto enableWhen = [this](UINT id, std::function<bool()> rule) {
    OnUpdateCommand(id, [rule](CCmdUI* ui) { ui->Enable(rule()); });
  };
  auto symbolRule = [this, libraries] { return selectedSymbol >= 0 && libraries() != 0; };

  OnCommand(ID_LIBRARY_PATH, [this] { OnSelectLibraryPath(); });
  OnCommand(ID_LIBRARY_NEW, [this] { OnCreateNewLibrary(); });
  OnCommand(ID_LIBRARY_DESCRIPTION, [this] { OnChangeLibraryDescription(); });
  enableWhen(ID_LIBRARY_DESCRIPTION, [libraries] { return libraries() > 0; });
  OnCommand(ID_LIBRARY_SAVE, [this] { OnSaveLibrary(); });
  enableWhen(ID_LIBRARY_SAVE,
             [this] { return HasActiveLibrary() && store->IsLibraryModified(activeLibrary); });
  OnCommand(ID_SYMBOL_ADD_FROM_FILE, [this] { OnAddFromFile(); });
  enableWhen(ID_SYMBOL_ADD_FROM_FILE, [libraries] { return libraries() > 0; });
  OnCommand(ID_SYMBOL_PROPERTIES, [this] { OnSymbolProperties(); });
  enableWhen(ID_SYMBOL_PROPERTIES, symbolRule);
  OnCommand(ID_SYMBOL_MOVE, [this] { OnMoveToLibrary(); });
  enableWhen(ID_SYMBOL_MOVE, [libraries] { return libraries() > 1; });
  OnCommand(ID_SYMBOL_COPY, [this] { OnCopyToLibrary(); });
  enableWhen(ID_SYMBOL_COPY, [libraries] { return libraries() > 1; });
  OnCommand(ID_SYMBOL_DELETE, [this] { OnDeleteSymbol(); });
  enableWhen(ID_SYMBOL_DELETE, symbolRule);
  OnCommand(ID_SYMBOL_COPY_TO_CLIPBOARD, [this] { OnCopyToClipboard(); });
  enableWhen(ID_SYMBOL_COPY_TO_CLIPBOARD, symbolRule);
  // ID_LIBRARY_SAVE_ALL has no handler, so it stays disabled.
}

void CMainFrame::OnSelectLibraryPath() {
  CSelectFolder dialog(this);
  dialog.folder = *libraryFolder_;
  if (dialog.DoModal() != IDOK) return;
  if (!OfferToSaveChanges()) return;
  *libraryFolder_ = dialog.folder;
  RebuildStore(0);
}

void CMainFrame::OnCreateNewLibrary() {
  // Before the dialog: the new file may take the place of a library with unsaved changes.
  if (!OfferToSaveChanges()) return;
  CNewLibrary dialog(nullptr, [this] { return *libraryFolder_; });
  if (dialog.DoModal() == IDOK) RebuildStore(0);
}

void CMainFrame::OnChangeLibraryDescription() {
  if (!HasActiveLibrary()) return;
  CDescription dialog(this);
  dialog.description = store->GetLibraryDescription(activeLibrary);
  if (dialog.DoModal() != IDOK) return;
  std::string text = FitToField(dialog.description, sizeof(LibraryRecord::description));
  store->SetLibraryDescription(activeLibrary, text.c_str());
  FillLibraryBar();
}

void CMainFrame::OnSaveLibrary() {
  CWaitCursor wait;
  if (HasActiveLibrary()) store->SaveLibrary(activeLibrary);
}

void CMainFrame::OnAddFromFile() {
  CFileDialog dialog(LoadResourceString(IDS_SELECT_FILES_TO_ADD),
                     LoadResourceString(IDS_ALL_FILES_FILTER), nullptr);
  if (dialog.DoModal() != IDOK) return;
  if (!OfferToSaveChanges()) return;
  CWaitCursor wait;
  if (HasActiveLibrary()) {
    // A run past a second says how far it is, in the status bar, between blocks.
    QElapsedTimer elapsed;
    elapsed.start();
    auto progress = [&](LONG done, LONG total) {
      if (elapsed.elapsed() < 1000 || GetStatusBar() == nullptr) return;
      GetStatusBar()->showMessage(
          QStringLiteral("Adding symbols: block %1 of %2").arg(done).arg(total));
      CWaitCursor::Breathe();
    };
    for (const std::string& path : dialog.GetPathNames()) {
      AddSymbolsFromDrawing(store, activeLibrary, path.c_str(), progress);
      CWaitCursor::Breathe();
    }
    if (GetStatusBar() != nullptr) GetStatusBar()->clearMessage();
  }
  RebuildStore(activeLibrary);
}

void CMainFrame::OnSymbolProperties() { ShowSymbolProperties(selectedSymbol); }

void CMainFrame::OnDeleteSymbol() {
  if (symbolView == nullptr || !(ActsOnSelection(symbolView) || HasSelectedSymbol())) return;
  if (symbolView->GetSelectedSymbolCount() <= 1) {
    store->DeleteSymbol(activeLibrary, selectedSymbol);
  } else if (AfxMessageBox(LoadResourceString(IDS_MULTIPLE_SELECTION),
                           MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
    for (int symbol : SelectedSymbols(*symbolView)) store->DeleteSymbol(activeLibrary, symbol);
  }
  symbolView->FillSymbols(store, activeLibrary);
  selectedSymbol = 0;
  if (previewPane != nullptr) previewPane->SetSymbol(store, activeLibrary, 0);
}

void CMainFrame::OnCopyToClipboard() {
  if (!HasSelectedSymbol()) return;
  int storedSize = 0, rawSize = 0;
  const BYTE* stored = store->GetPicture(activeLibrary, selectedSymbol, &storedSize, &rawSize);
  if (stored == nullptr) return;
  std::vector<BYTE> raw;
  if (!UnpackSymbolBlob(stored, storedSize, rawSize, &raw)) return;
  // Only what makes a metafile goes to the clipboard.
  HENHMETAFILE picture = SetEnhMetaFileBits(static_cast<UINT>(raw.size()), raw.data());
  if (picture == nullptr) return;
  std::vector<BYTE> bits(GetEnhMetaFileBits(picture, 0, nullptr));
  GetEnhMetaFileBits(picture, static_cast<UINT>(bits.size()), bits.data());
  DeleteEnhMetaFile(picture);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr || bits.empty()) return;
  auto* data = new QMimeData();
  data->setData("image/emf", QByteArray(reinterpret_cast<const char*>(bits.data()),
                                        static_cast<qsizetype>(bits.size())));
  clipboard->setMimeData(data);
}

int CMainFrame::ChooseDestination(BOOL moveMode) {
  CSelectLibrary dialog(this);
  dialog.store = store;
  dialog.currentLibrary = activeLibrary;
  dialog.symbol = selectedSymbol;
  dialog.moveMode = moveMode;
  if (dialog.DoModal() != IDOK || dialog.chosenLibrary == activeLibrary) return -1;
  return dialog.chosenLibrary;
}

void CMainFrame::OnCopyToLibrary() {
  if (symbolView == nullptr || !(ActsOnSelection(symbolView) || HasSelectedSymbol())) return;
  int destination = ChooseDestination(FALSE);
  if (destination < 0) return;
  if (!OfferToSaveChanges()) return;

  CWaitCursor wait;
  bool copied = false;
  if (symbolView->GetSelectedSymbolCount() > 1) {
    CLibraryStore::PictureCopyScope sharedCopy(store);  // one copy of the source for them all
    for (int symbol : SelectedSymbols(*symbolView)) {
      CopySymbolToLibrary(store, destination, activeLibrary, symbol);
      copied = true;
    }
  } else {
    copied = CopySymbolToLibrary(store, destination, activeLibrary, selectedSymbol) == 1;
  }
  if (copied) RebuildStore(activeLibrary);
}

void CMainFrame::OnMoveToLibrary() {
  if (!HasActiveLibrary() || symbolView == nullptr) return;
  int destination = ChooseDestination(TRUE);
  if (destination < 0) return;
  // The move saves the source library with every change it holds: asking about it would offer
  // a "No" that the move's own save then overrides.
  if (!OfferToSaveChanges(activeLibrary)) return;

  CWaitCursor wait;
  const std::vector<int> selected = SelectedSymbols(*symbolView);
  std::vector<bool> copied(selected.size());
  std::vector<std::string> elementNames(selected.size());
  {
    CLibraryStore::PictureCopyScope sharedCopy(store);  // one copy of the source for them all
    for (std::size_t i = 0; i < selected.size(); ++i) {
      copied[i] = CopySymbolToLibrary(store, destination, activeLibrary, selected[i]) == 1;
      elementNames[i] =
          DeriveStreamName(store->GetSymbolName(activeLibrary, selected[i])).streamName;
    }
  }
  if (std::find(copied.begin(), copied.end(), true) == copied.end()) return;
  // A later copy under the same element name (but for letter case) replaced an earlier one in
  // the destination: that earlier symbol stays in the source, or the move would lose it.
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (!copied[i]) continue;
    bool replaced = false;
    for (std::size_t j = i + 1; j < selected.size() && !replaced; ++j)
      replaced = MbsCompareNoCase(elementNames[i].c_str(), elementNames[j].c_str()) == 0;
    if (!replaced) store->DeleteSymbol(activeLibrary, selected[i]);
  }
  store->SaveLibrary(activeLibrary);
  // A source that didn't take the move keeps it in memory, with its other changes: a rebuild
  // would drop them all, while the destination holds the copies either way.
  if (store->IsLibraryModified(activeLibrary)) {
    const std::string text = std::string("Library \"") +
                             store->GetLibraryDescription(activeLibrary) + "\" could not be saved.";
    MessageBoxA(this, text.c_str(), kAppName, MB_OK | MB_ICONEXCLAMATION);
    symbolView->FillSymbols(store, activeLibrary);
    selectedSymbol = 0;
    if (previewPane != nullptr) previewPane->SetSymbol(store, activeLibrary, 0);
    return;
  }
  RebuildStore(activeLibrary);
}
