// The open-file dialog of the commands: several files at once, by the filter of a resource
// string ("All Files (*.*)|*.*||"). Returns the chosen files as full paths in the order the
// dialog gives them.
#pragma once

#include <string>
#include <vector>

class QWidget;

class CFileDialog {
 public:
  CFileDialog(const char* title, const char* filter, QWidget* parent = nullptr);

  // IDOK or IDCANCEL.
  int DoModal();
  const std::vector<std::string>& GetPathNames() const { return paths_; }

  // The object name of the dialog window, so scripted runs can find it.
  static constexpr char kObjectName[] = "kvFileDialog";

 private:
  std::string title_;
  std::string filter_;
  QWidget* parent_;
  std::vector<std::string> paths_;
};
