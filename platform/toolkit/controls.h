// Controls that take over a dialog item on the first exchange (DDX_Control), as the framework
// subclasses a control: a list box, and a push button shown as a hyperlink.
#pragma once

#include <string>

#include "platform/win/types.h"

class CDataExchange;
class CDialog;
class QListWidget;
class QWidget;

class CControl {
 public:
  CControl() = default;
  virtual ~CControl() = default;
  CControl(const CControl&) = delete;
  CControl& operator=(const CControl&) = delete;

  // Takes over the dialog's item; FALSE when the dialog has no such item.
  BOOL SubclassDlgItem(int id, CDialog* dialog);
  QWidget* GetWidget() const { return widget_; }
  CDialog* GetDialog() const { return dialog_; }
  int GetDlgCtrlID() const { return id_; }

 protected:
  virtual void OnSubclassed() {}

 private:
  QWidget* widget_ = nullptr;
  CDialog* dialog_ = nullptr;
  int id_ = 0;
};

// Binds the control to the dialog's item on the first exchange.
void DDX_Control(CDataExchange* pDX, int id, CControl& control);

constexpr int LB_ERR = -1;

// A list box; with the template's LBS_SORT it keeps its entries sorted, ignoring letter case.
class CListBox : public CControl {
 public:
  int AddString(const char* text);  // the index of the new entry
  int GetCount() const;
  int GetCurSel() const;     // LB_ERR when nothing is selected
  int SetCurSel(int index);  // LB_ERR when the index is out of range (selection cleared)
  std::string GetText(int index) const;  // ANSI; empty when out of range
  void ResetContent();

 private:
  QListWidget* List() const;
};

// A push button drawn as a link; a click opens its text (a web address) in the user's browser.
class CBCGPURLLinkButton : public CControl {
 public:
  // The address opened; by default the button's text.
  void SetURL(const char* url) { url_ = url != nullptr ? url : ""; }
  std::string GetURL() const;

 protected:
  void OnSubclassed() override;

 private:
  std::string url_;
};
