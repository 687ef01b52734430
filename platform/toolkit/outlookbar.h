// The outlook-style bar: a dockable bar holding pages, each page a pane of large buttons with
// an icon and a label, one command each.
//
//   CBCGPOutlookBar bar;  bar.Create("Bar", frame, rect, id, WS_CHILD | WS_VISIBLE | CBRS_LEFT, 4);
//   CBCGPOutlookBarPane pane;  pane.Create(&bar, style, paneId, 7);
//   pane.AddButton(icon, "Pipes && Valves", 47000);   // "&&" shows one ampersand
//   bar.GetUnderlinedWindow()->AddTab(&pane, "Libraries", -1, TRUE, 15);
//
// A button sends its command to the pane's owner (SetOwner), usually the frame.
#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/toolkit/window.h"

class CBCGPFrameWnd;
class QToolButton;
class QVBoxLayout;
class QStackedWidget;

class CBCGPOutlookBarPane : public QWidget {
 public:
  CBCGPOutlookBarPane();
  ~CBCGPOutlookBarPane() override;

  BOOL Create(QWidget* parent, DWORD style, UINT id, DWORD barStyle = 0);
  void EnableDocking(DWORD align) { dockAlign_ = align; }
  void SetOwner(QWidget* owner) { owner_ = owner; }
  QWidget* GetOwner() const { return owner_; }
  void EnableTextLabels(BOOL enable = TRUE);

  // Appends a button; the label's "&" marks a mnemonic, "&&" shows "&".
  BOOL AddButton(const QIcon& icon, const char* label, UINT id, int image = -1,
                 BOOL alphaBlend = FALSE);
  void RemoveAllButtons();
  int GetCount() const { return static_cast<int>(buttons_.size()); }
  QToolButton* GetButton(int index) const;
  UINT GetButtonCommand(int index) const;

  // The buttons a reset brings back.
  void SetDefaultState();
  void RestoreDefaultState();

 private:
  struct Button {
    QIcon icon;
    std::string label;
    UINT id;
  };
  QPointer<QWidget> owner_;
  QVBoxLayout* column_ = nullptr;
  std::vector<QToolButton*> buttons_;
  std::vector<Button> defaults_;
  DWORD dockAlign_ = 0;
  BOOL textLabels_ = FALSE;
};

// The pages of an outlook bar: a header button per page, the active page's pane below them.
class CBCGPOutlookWnd : public QWidget {
 public:
  explicit CBCGPOutlookWnd(QWidget* parent = nullptr);

  BOOL AddTab(QWidget* page, const char* label, int image = -1, BOOL detachable = TRUE,
              DWORD style = 0);
  int GetTabsNum() const { return static_cast<int>(pages_.size()); }
  QString GetTabLabel(int index) const;
  QWidget* GetTabWnd(int index) const;
  int GetActiveTab() const;
  BOOL SetActiveTab(int index);

 private:
  QVBoxLayout* layout_;
  QStackedWidget* stack_;
  std::vector<QWidget*> pages_;
  std::vector<QWidget*> headers_;
};

class CBCGPOutlookBar : public QDockWidget {
 public:
  CBCGPOutlookBar();

  // Docks at the side its style names (CBRS_ALIGN_*) on the parent frame.
  BOOL Create(const char* caption, CBCGPFrameWnd* parent, RECT rect, UINT id, DWORD style,
              DWORD barStyle = 0, void* context = nullptr);
  CBCGPOutlookWnd* GetUnderlinedWindow() const { return pages_; }
  UINT GetDlgCtrlID() const { return id_; }
  // The WS_VISIBLE style bit: not hidden, whether or not the frame shows yet.
  BOOL IsVisible() const { return !isHidden(); }
  // The name the toolkit lists the bar under; the caption unless a bar says otherwise.
  virtual std::string GetBarName() const;

 private:
  CBCGPOutlookWnd* pages_;
  UINT id_ = 0;
};
