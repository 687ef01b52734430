/*
 * Implements the three library dialogs: a folder picker that reads and validates the folder, a
 * list of destination libraries built from the store, and a description editor cut to the field's
 * size. CSelectLibrary needs store and currentLibrary set before DoModal; OnInitDialog lists
 * descriptions and OnOK turns the chosen text back into a store index.
 */
#include "shell/library_dialogs.h"

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/command_ids.h"
#include "platform/toolkit/data_exchange.h"
#include "platform/toolkit/resource.h"
#include "resources/resource_ids.h"
#include "shell/field_text.h"
#include "store/library_store.h"

namespace {

// A description as the list shows it and gives it back (through the widget's text).
std::string AsListed(const char* description) {
  // Round-trips through QString so the text compared in OnOK is spelled as the list box gives it
  // back; null counts as an empty description.
  return AnsiFromQString(QStringFromAnsi(description != nullptr ? description : ""));
}

}  // namespace

CSelectFolder::CSelectFolder(QWidget* parent) : CDialog(IDD_SELECT_FOLDER, parent) {}

void CSelectFolder::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  const char* prompt = AfxLoadString(AFX_IDS_PICKER_FOLDER_PROMPT);
  DDX_GetFolderControl(pDX, IDC_FOLDER, folderControl, 0,
                       prompt != nullptr ? prompt : "Please Select a Valid Folder");
  DDX_FolderValue(pDX, IDC_FOLDER, folder);
  DDV_GetFolderControl(pDX, IDC_FOLDER, folderControl, GFLDR_MUST_EXIST);
}

CSelectLibrary::CSelectLibrary(QWidget* parent) : CDialog(IDD_SELECT_LIBRARY, parent) {}

void CSelectLibrary::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIBRARY_LIST, libraryList);
}

BOOL CSelectLibrary::OnInitDialog() {
  CDialog::OnInitDialog();
  chosenLibrary = 0;
  int count = store != nullptr ? store->GetLibraryCount() : 0;
  for (int i = 0; i < count; ++i) {
    // Skipping currentLibrary shifts the list positions away from store indices, which is why OnOK
    // matches by text and not by position.
    if (i != currentLibrary) libraryList.AddString(store->GetLibraryDescription(i));
  }
  libraryList.SetCurSel(0);
  if (moveMode) SetDlgItemText(IDC_LIBRARY_GROUP, "Move selected symbol to another library");
  return TRUE;
}

void CSelectLibrary::OnOK() {
  int selected = libraryList.GetCurSel();
  // -1 stays when nothing is selected, there is no store, or no description matches the text.
  chosenLibrary = -1;
  if (selected != LB_ERR && store != nullptr) {
    std::string text = libraryList.GetText(selected);
    for (int i = 0; i < store->GetLibraryCount(); ++i) {
      if (i != currentLibrary && AsListed(store->GetLibraryDescription(i)) == text) {
        chosenLibrary = i;
        break;
      }
    }
  }
  CDialog::OnOK();
}

CDescription::CDescription(QWidget* parent) : CDialog(IDD_DESCRIPTION, parent) {}

void CDescription::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DESCRIPTION, description);
  // Cuts only in the saving direction, after DDX_Text has read the control into description.
  if (pDX->m_bSaveAndValidate && pDX->Active())
    description = FitToField(description, sizeof(LibraryRecord::description));
}
