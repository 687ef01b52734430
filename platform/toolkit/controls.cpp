/*
 * Lets a control object take over an existing dialog item: SubclassDlgItem stores the item, the
 * dialog and the id, then calls the OnSubclassed hook. DDX_Control binds a control only once.
 * CListBox treats the item as a QListWidget, and every method returns LB_ERR, zero or an empty
 * result when it isn't one. The link button restyles its item and opens its address on each click.
 */
#include "platform/toolkit/controls.h"

#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/data_exchange.h"
#include "platform/toolkit/dialog.h"
#include "platform/toolkit/dialog_template.h"

BOOL CControl::SubclassDlgItem(int id, CDialog* dialog) {
  QWidget* item = dialog->GetDlgItem(id);
  if (item == nullptr) return FALSE;
  widget_ = item;
  dialog_ = dialog;
  id_ = id;
  OnSubclassed();
  return TRUE;
}

void DDX_Control(CDataExchange* pDX, int id, CControl& control) {
  // Inactive exchanges and controls already bound are skipped, so repeated exchanges keep the
  // first binding.
  if (!pDX->Active() || control.GetWidget() != nullptr) return;
  control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

QListWidget* CListBox::List() const { return qobject_cast<QListWidget*>(GetWidget()); }

int CListBox::AddString(const char* text) {
  QListWidget* list = List();
  if (list == nullptr) return LB_ERR;
  QString entry = QStringFromAnsi(text != nullptr ? text : "");
  int index = list->count();
  if ((list->property(kStyleProperty).value<DWORD>() & LBS_SORT) != 0) {
    // After the entries that sort before it or equal to it.
    int low = 0;
    while (low < index) {
      int mid = (low + index) / 2;
      if (QString::compare(list->item(mid)->text(), entry, Qt::CaseInsensitive) <= 0) {
        low = mid + 1;
      } else {
        index = mid;
      }
    }
  }
  list->insertItem(index, entry);
  return index;
}

int CListBox::GetCount() const { return List() != nullptr ? List()->count() : 0; }

int CListBox::GetCurSel() const {
  if (List() == nullptr) return LB_ERR;
  QList<QListWidgetItem*> selected = List()->selectedItems();
  return selected.isEmpty() ? LB_ERR : List()->row(selected.front());
}

int CListBox::SetCurSel(int index) {
  QListWidget* list = List();
  if (list == nullptr) return LB_ERR;
  // An out-of-range index, -1 included, clears the selection and reports LB_ERR.
  if (index < 0 || index >= list->count()) {
    list->clearSelection();
    return LB_ERR;
  }
  list->setCurrentRow(index);
  return index;
}

std::string CListBox::GetText(int index) const {
  if (List() == nullptr || index < 0 || index >= List()->count()) return {};
  return AnsiFromQString(List()->item(index)->text());
}

void CListBox::ResetContent() {
  if (List() != nullptr) List()->clear();
}

std::string CBCGPURLLinkButton::GetURL() const {
  // An empty stored address falls back to the button's current text, read at click time.
  return url_.empty() ? AnsiFromQString(ControlText(GetWidget())) : url_;
}

void CBCGPURLLinkButton::OnSubclassed() {
  auto* button = qobject_cast<QPushButton*>(GetWidget());
  if (button == nullptr) return;
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoDefault(false);
  QFont font = button->font();
  font.setUnderline(true);
  button->setFont(font);
  QPalette pal = button->palette();
  pal.setColor(QPalette::ButtonText, QColor(0, 0, 255));
  button->setPalette(pal);
  button->setStyleSheet(QStringLiteral("text-align: left; border: none; color: #0000ff;"));
  // The lambda captures this, so the control object must outlive the button. fromUserInput also
  // accepts addresses without a scheme.
  QObject::connect(button, &QPushButton::clicked, button, [this] {
    QDesktopServices::openUrl(QUrl::fromUserInput(QStringFromAnsi(GetURL())));
  });
}
