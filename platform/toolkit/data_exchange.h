// Dialog data exchange: DoDataExchange calls the DDX_ routines below with one CDataExchange.
// Reading (m_bSaveAndValidate TRUE) moves control contents into members, writing the reverse.
// A routine that fails has told the user, focused the control and marked the exchange failed;
// every later routine of that exchange does nothing, so the members after it keep their values.
#pragma once

#include <string>

#include "platform/win/types.h"

class CDialog;
class QWidget;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate);

  // The control an exchange routine works on; remembered for Fail. Null when absent.
  QWidget* PrepareCtrl(int id);
  QWidget* PrepareEditCtrl(int id);
  // Marks the exchange failed and puts the focus on the last prepared control (an edit gets
  // its text selected).
  void Fail();
  bool Failed() const { return failed_; }
  // True when routines should still run.
  bool Active() const { return !failed_; }

  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;

 private:
  QWidget* last_ = nullptr;
  bool failed_ = false;
};

// Text of an edit, label or button as an ANSI string.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// "%d"; a text that does not start with a number fails with "Enter an integer."
void DDX_Text(CDataExchange* pDX, int id, int& value);
// Written as "%.*g" with 15 digits, read as "%lf" (leading blanks skipped, trailing characters
// ignored); a text that does not start with a number fails with "Enter a number."
void DDX_Text(CDataExchange* pDX, int id, double& value);
// A check box's state: 0 clear, 1 ticked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int id, int& value);

// Number texts as the exchange writes and reads them, independent of the C locale.
std::string FormatDouble(double value);
bool ParseDouble(const std::string& text, double& value);
