// "Symbol Properties": shows and edits one symbol of a loaded library beside its thumbnail;
// "&Next Symbol" and "&Previous Symbol" step through the library. Every change goes straight
// into the store (which marks the library modified); nothing is written to the file here.
#pragma once

#include <string>

#include "platform/toolkit/dialog.h"

class CLibraryStore;

class CSymbolProperties : public CDialog {
 public:
  explicit CSymbolProperties(QWidget* parent = nullptr);

  std::string description;
  std::string hyperlink;
  std::string name;
  std::string partId;
  BOOL deleted = 0;
  double scale = 0.0;
  CLibraryStore* store = nullptr;  // not owned
  int library = 0;
  int symbol = 0;

  // Reads the symbol from the store into the members and the controls.
  void LoadFields();
  // Reads the controls and, when the name is unique in the library, writes every field into
  // the store. FALSE (after telling the user) when another symbol bears the name.
  BOOL ApplyFields();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDrawItem(int id, DRAWITEMSTRUCT* drawItem) override;
  void OnNextSymbol();
  void OnPreviousSymbol();

 private:
  // A symbol of the library to show: the dialog reads and writes nothing without one.
  bool HasSymbol() const;
  void Step(int delta);
};
