// The about box: the program's name, release, maker and notice, and the maker's web address
// as a link that opens in the user's browser.
#pragma once

#include "platform/toolkit/controls.h"
#include "platform/toolkit/dialog.h"

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  CBCGPURLLinkButton companyUrl;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
