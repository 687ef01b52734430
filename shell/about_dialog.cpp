/*
 * Builds the about box from IDD_ABOUTBOX and binds its company-link control to companyUrl.
 */
#include "shell/about_dialog.h"

#include "platform/toolkit/data_exchange.h"
#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_COMPANY_URL, companyUrl);
}
