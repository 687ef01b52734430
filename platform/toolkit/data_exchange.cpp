/*
 * Moves values between a dialog's controls and its members: UpdateData makes one CDataExchange and
 * hands it to DoDataExchange, whose DDX_ calls each fetch their control through PrepareCtrl, which
 * remembers it so Fail can focus it. Numbers go through strtol_l, strtod_l and std::to_chars, none
 * of which follow the process locale.
 */
#include "platform/toolkit/data_exchange.h"

#include <locale.h>

#include <QCheckBox>
#include <QLineEdit>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/dialog.h"
#include "platform/win/messagebox.h"

namespace {

// Numbers are read and written in the "C" locale whatever the process locale says.
locale_t CLocale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}

std::string ReadText(CDataExchange* pDX, int id) {
  return AnsiFromQString(ControlText(pDX->PrepareCtrl(id)));
}

void WriteText(CDataExchange* pDX, int id, const std::string& text) {
  if (QWidget* control = pDX->PrepareCtrl(id)) SetControlText(control, QStringFromAnsi(text));
}

}  // namespace

// The dialog's entry to the exchange lives with the exchange, so the dialog needn't know it.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  // Builds the window first so the controls the routines look up exist.
  GetWindow();
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  return exchange.Failed() ? FALSE : TRUE;
}

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

QWidget* CDataExchange::PrepareCtrl(int id) {
  // Overwritten even with null; Fail then focuses nothing, since GotoDlgCtrl ignores null.
  last_ = m_pDlgWnd->GetDlgItem(id);
  return last_;
}

QWidget* CDataExchange::PrepareEditCtrl(int id) { return PrepareCtrl(id); }

void CDataExchange::Fail() {
  failed_ = true;
  m_pDlgWnd->GotoDlgCtrl(last_);
}

// Shortest form within 15 significant digits: 0.1 gives "0.1", 1.0 / 3 gives "0.333333333333333",
// 1e20 gives "1e+20".
std::string FormatDouble(double value) {
  char buffer[64];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

// Leading blanks are skipped and trailing text ignored, so "12abc" reads 12; only a text with no
// number at all, such as "" or "abc", fails, and then value is left as it was.
bool ParseDouble(const std::string& text, double& value) {
  char* end = nullptr;
  double parsed = strtod_l(text.c_str(), &end, CLocale());
  if (end == text.c_str()) return false;
  value = parsed;
  return true;
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  if (!pDX->Active()) return;
  if (pDX->m_bSaveAndValidate) {
    value = ReadText(pDX, id);
  } else {
    WriteText(pDX, id, value);
  }
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  if (!pDX->Active()) return;
  if (!pDX->m_bSaveAndValidate) {
    WriteText(pDX, id, std::to_string(value));
    return;
  }
  std::string text = ReadText(pDX, id);
  char* end = nullptr;
  long parsed = strtol_l(text.c_str(), &end, 10, CLocale());
  // Where long is wider than int, "3000000000" parses but fails the range check.
  if (end == text.c_str() || parsed < INT_MIN || parsed > INT_MAX) {
    AfxMessageBox("Enter an integer.", MB_ICONEXCLAMATION);
    pDX->Fail();
    return;
  }
  value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
  if (!pDX->Active()) return;
  if (!pDX->m_bSaveAndValidate) {
    WriteText(pDX, id, FormatDouble(value));
    return;
  }
  // On failure the member keeps its old value, since ParseDouble only writes on success.
  if (!ParseDouble(ReadText(pDX, id), value)) {
    AfxMessageBox("Enter a number.", MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  if (!pDX->Active()) return;
  auto* box = qobject_cast<QCheckBox*>(pDX->PrepareCtrl(id));
  // A missing control, or one that is not a check box, is skipped without failing the exchange.
  if (box == nullptr) return;
  if (pDX->m_bSaveAndValidate) {
    value = box->checkState() == Qt::Checked            ? 1
            : box->checkState() == Qt::PartiallyChecked ? 2
                                                        : 0;
  } else {
    // Only value 2 turns on the third state, so the user cannot click a two-state box into it; any
    // value other than 1 or 2 is written as clear.
    box->setTristate(value == 2);
    box->setCheckState(value == 1   ? Qt::Checked
                       : value == 2 ? Qt::PartiallyChecked
                                    : Qt::Unchecked);
  }
}
