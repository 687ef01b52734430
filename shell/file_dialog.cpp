/*
 * Runs a non-native open dialog for several existing files and keeps the chosen ones as ANSI
 * paths. DoModal fills the list that GetPathNames reads afterwards.
 */
#include "shell/file_dialog.h"

#include <QFileDialog>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/pickers.h"
#include "platform/win/host_path.h"
#include "platform/win/messagebox.h"

CFileDialog::CFileDialog(const char* title, const char* filter, QWidget* parent)
    : title_(title != nullptr ? title : ""),
      filter_(filter != nullptr ? filter : ""),
      parent_(parent) {}

int CFileDialog::DoModal() {
  QFileDialog dialog(parent_, QStringFromAnsi(title_));
  dialog.setObjectName(kObjectName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(QtNameFilters(filter_.c_str()));
  // Emptied before showing, so a cancelled run leaves no paths from an earlier one.
  paths_.clear();
  if (dialog.exec() != QDialog::Accepted) return IDCANCEL;
  // A file the code page can't spell has no ANSI path: its "?" form could name another file.
  for (const QString& path : dialog.selectedFiles()) {
    std::string ansi = AnsiFromHostName(path.toStdString());
    if (!ansi.empty()) paths_.push_back(std::move(ansi));
  }
  // Also returns cancel when every chosen file was dropped.
  return paths_.empty() ? IDCANCEL : IDOK;
}
