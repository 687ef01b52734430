// Modal dialogs built from their templates, in the framework's manner: controls reached by
// id, data exchange through DoDataExchange, OnInitDialog / OnOK / OnCancel to override, and
// DoModal answering IDOK or IDCANCEL (Esc and the close box cancel).
#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "platform/toolkit/dialog_template.h"
#include "platform/win/messagebox.h"
#include "platform/win/types.h"

class CDataExchange;
#include <QDialog>
class QFont;
class QPainter;
class QWidget;

// The dialog font's base units: average character width and character height in pixels.
struct DialogBaseUnits {
  int cx;
  int cy;
};

int MulDiv(int number, int numerator, int denominator);
DialogBaseUnits GetDialogBaseUnits(const QFont& font);
// Dialog units to pixels: horizontal by cx / 4, vertical by cy / 8, rounded as MulDiv does.
int DialogUnitsToPixelsX(int units, DialogBaseUnits base);
int DialogUnitsToPixelsY(int units, DialogBaseUnits base);
// The installed font standing for a template font ("MS Sans Serif" becomes DejaVu Sans), sized
// in pixels from its points at the screen's logical resolution.
QFont DialogFont(const char* faceName, WORD pointSize);

// The widget property that holds a control's template style.
constexpr char kStyleProperty[] = "kvStyle";

// Notification codes a dialog can map.
constexpr UINT BN_CLICKED = 0;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;

// Owner drawing.
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x1;
constexpr UINT ODA_SELECT = 0x2;
constexpr UINT ODA_FOCUS = 0x4;

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemAction;
  UINT itemState;
  QWidget* hwndItem;
  QPainter* hDC;  // paints the item's client area; origin at its top left
  RECT rcItem;
};

class CDialog {
 public:
  // The template of that id in the resource module (resource.h).
  explicit CDialog(UINT templateId, QWidget* parent = nullptr);
  explicit CDialog(const DialogTemplate* dialogTemplate, QWidget* parent = nullptr);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Builds the window when needed, runs OnInitDialog and the modal loop.
  virtual int DoModal();
  void EndDialog(int result);
  // TRUE reads the controls into the members (and validates), FALSE writes them.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  QDialog* GetWindow();  // builds the window on first use
  QWidget* GetDlgItem(int id);
  std::string GetDlgItemText(int id);  // ANSI
  void SetDlgItemText(int id, const char* text);
  void GotoDlgCtrl(QWidget* control);  // focus, selecting an edit's text
  void InvalidateDlgItem(int id);
  // A box owned by this dialog, showing only the icon the flags name.
  int MessageBox(const char* text, const char* caption = nullptr, UINT flags = MB_OK);
  DialogBaseUnits GetBaseUnits();
  const DialogTemplate& GetTemplate() { return GetWindow(), *template_; }

  // The dialog that built this window, or null.
  static CDialog* FromWindow(const QWidget* window);

  // Routes a command (a button click) the way the message map says; IDOK and IDCANCEL fall back
  // to OnOK and OnCancel.
  void OnCommand(UINT id);

 protected:
  virtual BOOL OnInitDialog();  // TRUE: the focus goes to the first tab stop
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* drawItem);

  // The message map, filled by the derived constructor.
  void MapCommand(UINT id, std::function<void()> handler);
  void MapNotify(UINT id, UINT code, std::function<void()> handler);

 private:
  friend class DialogWindow;
  friend class OwnerDrawButton;
  friend class NotifyFilter;
  void Build();
  void Notify(UINT id, UINT code);

  const DialogTemplate* template_;
  UINT templateId_ = 0;
  QWidget* parent_;
  QPointer<QDialog> window_;
  std::map<int, QWidget*> items_;
  std::map<UINT, std::function<void()>> commands_;
  std::map<std::pair<UINT, UINT>, std::function<void()>> notifications_;
  DialogBaseUnits baseUnits_{};
};
