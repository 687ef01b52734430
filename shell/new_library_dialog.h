// "Create New Symbol Library": names a drawing, the new library file and its description, then
// builds the library while showing each block's picture and the counts.
#pragma once

#include <functional>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/toolkit/dialog.h"
#include "platform/toolkit/pickers.h"

class QLabel;

class CNewLibrary : public CDialog {
 public:
  // applicationFolder gives the application's library folder when the dialog opens.
  explicit CNewLibrary(QWidget* parent = nullptr,
                       std::function<std::string()> applicationFolder = {});
  ~CNewLibrary() override;

  CGetFilenameControl fileControl;
  std::string libraryFolder;
  std::string drawingPath;
  std::string description;
  std::string libraryName;
  std::string totalText;
  std::string processedText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNameSetFocus();

 private:
  friend class NewLibraryProgress;
  // Shows the run's state at once: the run holds the thread and no paint event comes.
  void ShowCounts(long total, long processed);
  void ShowPicture(HENHMETAFILE picture, HBRUSH background);

  std::function<std::string()> applicationFolder_;
  QLabel* preview_ = nullptr;
};
