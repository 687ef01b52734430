// The picker controls: an edit field with a browse button beside it, for a file name or a
// folder, with their data-exchange and validation routines.
#pragma once

#include <QStringList>
#include <string>

#include "platform/toolkit/controls.h"

class QPushButton;

// Shared by both pickers: the browse button right of the edit, same top and height, its width
// 8/10 of the edit's height, in the dialog's font; it comes right after the edit in tab order.
class CPickerControl : public CControl {
 public:
  QPushButton* GetBrowseButton() const { return button_; }
  QString GetFieldText() const;
  void SetFieldText(const QString& text);

 protected:
  void OnSubclassed() override;
  virtual void Browse() = 0;

 private:
  QPushButton* button_ = nullptr;
};

// File-name picker: the button opens an open-file dialog with the title and filter, the
// field's text as initial name; the file need not exist; a chosen path replaces the text
// (not one the ANSI code page can't spell: the text would name another file).
class CGetFilenameControl : public CPickerControl {
 public:
  void SetDialogTitle(const char* title) { title_ = title != nullptr ? title : ""; }
  void SetFilter(const char* filter) { filter_ = filter != nullptr ? filter : ""; }

 protected:
  void Browse() override;

 private:
  std::string title_;
  std::string filter_;
};

// Folder picker: the button opens the folder browser with the prompt, starting at the field's
// folder; a chosen folder replaces the text (as for files, only one the code page can spell).
class CGetFolderControl : public CPickerControl {
 public:
  void SetPrompt(const char* prompt) { prompt_ = prompt != nullptr ? prompt : ""; }
  const std::string& GetPrompt() const { return prompt_; }

 protected:
  void Browse() override;

 private:
  std::string prompt_;
};

// Flags of the folder routines.
constexpr DWORD GFLDR_MUST_EXIST = 0x1;

// "A (*.a)|*.a|All Files (*.*)|*.*||" as Qt name filters: "A (*.a)", "All Files (*)". Several
// patterns split by ';' become a space-separated list; "*.*" matches every name.
QStringList QtNameFilters(const char* filter);

// Binds the picker to edit `id` on the first exchange.
void DDX_GetFilenameControl(CDataExchange* pDX, int id, CGetFilenameControl& control, DWORD flags,
                            const char* title, const char* filter);
void DDX_GetFolderControl(CDataExchange* pDX, int id, CGetFolderControl& control, DWORD flags,
                          const char* prompt);
// The field's folder text; one trailing separator is removed both ways (a bare root keeps it).
void DDX_FolderValue(CDataExchange* pDX, int id, std::string& folder);
// With GFLDR_MUST_EXIST, on reading: the field must name an existing folder that the ANSI code
// page can spell, else the picker's prompt is shown, the field gets the focus and the exchange
// fails.
void DDV_GetFolderControl(CDataExchange* pDX, int id, CGetFolderControl& control, DWORD flags);

// One trailing '\' or '/' removed ("C:\" gives "C:"); the root "/" alone stays, since
// nothing would be left of it.
std::string RemoveTrailingSeparator(std::string folder);
