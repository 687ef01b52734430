// The small library dialogs: the library folder, the destination library of a copy or move,
// and a library's description. Each hands its result to the caller through its members.
#pragma once

#include <string>

#include "platform/toolkit/controls.h"
#include "platform/toolkit/dialog.h"
#include "platform/toolkit/pickers.h"

class CLibraryStore;

// "Enter Symbol Library Folder". After IDOK, `folder` names a folder that existed when OK was
// pressed, without a trailing separator.
class CSelectFolder : public CDialog {
 public:
  explicit CSelectFolder(QWidget* parent = nullptr);

  std::string folder;
  CGetFolderControl folderControl;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// "Select Destination Library": the libraries other than the current one, by description in
// sorted order. After IDOK, `chosenLibrary` is the first library in store order whose
// description is the chosen entry's, or -1 when nothing was chosen.
class CSelectLibrary : public CDialog {
 public:
  explicit CSelectLibrary(QWidget* parent = nullptr);

  CLibraryStore* store = nullptr;  // not owned
  int currentLibrary = 0;
  int symbol = 0;  // the caller's selected symbol; not read here
  int chosenLibrary = 0;
  BOOL moveMode = FALSE;
  CListBox libraryList;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// "Libary Description": edits a library's description. After IDOK, `description` holds the
// text cut to what a library's description field keeps.
class CDescription : public CDialog {
 public:
  explicit CDescription(QWidget* parent = nullptr);

  std::string description;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
