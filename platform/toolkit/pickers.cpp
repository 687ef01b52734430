/*
 * Builds a browse button beside a subclassed edit field and runs a Qt file or folder dialog from
 * it, writing the choice back into the field. It also turns filter strings into Qt name filters,
 * trims folder separators, and exchanges and validates folder fields. OnSubclassed creates the
 * button and wires its click to the subclass's Browse, which starts from the field's current text
 * and hands an accepted choice to TakeChoice. The DDX binding routines act only on the first
 * active exchange. DDX_FolderValue and DDV_GetFolderControl then read and check the field's text
 * with one trailing separator removed.
 */
#include "platform/toolkit/pickers.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>

#include "platform/toolkit/ansi_text.h"
#include "platform/toolkit/command_ids.h"
#include "platform/toolkit/data_exchange.h"
#include "platform/toolkit/dialog.h"
#include "platform/toolkit/resource.h"
#include "platform/win/messagebox.h"

namespace {

// Goes through the ANSI form so the trimming rule of RemoveTrailingSeparator applies: "D:\work\"
// gives "D:\work".
QString WithoutTrailingSeparator(const QString& folder) {
  return QStringFromAnsi(RemoveTrailingSeparator(AnsiFromQString(folder)));
}

// The chosen entry goes into the field only when its ANSI path can reach it.
void TakeChoice(CPickerControl* control, const QFileDialog& dialog) {
  // A dialog accepted with nothing selected leaves the field as it was.
  if (dialog.selectedFiles().isEmpty()) return;
  // Qt reports paths with '/' separators; the field shows the platform's own, so on Windows
  // "C:/data/a.txt" becomes "C:\data\a.txt".
  QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().front());
  if (HasAnsiForm(chosen)) control->SetFieldText(chosen);
}

}  // namespace

QString CPickerControl::GetFieldText() const { return ControlText(GetWidget()); }

void CPickerControl::SetFieldText(const QString& text) { SetControlText(GetWidget(), text); }

void CPickerControl::OnSubclassed() {
  QWidget* edit = GetWidget();
  // The edit's geometry in its parent's coordinates, which are also the button's because the
  // button gets the same parent.
  QRect field = edit->geometry();
  // Without a resource module, or without that string, the button reads "...".
  const char* text = AfxLoadString(AFX_IDS_PICKER_BROWSE_BUTTON);
  button_ = new QPushButton(QStringFromAnsi(text != nullptr ? text : "..."), edit->parentWidget());
  // As wide as its text needs at the dialog's face, and no narrower than it was laid out.
  button_->setFont(edit->font());  // the dialog's face, whatever a look's style sheet says
  QStyle* style = button_->style();
  // Example: a text advance of 12, a button margin of 6 and a frame width of 2 give 12 + 2 * (6 +
  // 2) = 28. A 20-pixel field gives a floor of 16, so the button is 28 wide.
  int textWidth = button_->fontMetrics().horizontalAdvance(button_->text()) +
                  2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button_) +
                       style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button_));
  // Placed flush against the edit's right edge, with the same top and height.
  button_->setGeometry(field.x() + field.width(), field.y(),
                       std::max(field.height() * 8 / 10, textWidth), field.height());
  // Without auto-default, a focused button would become the dialog's default one; with it off,
  // Enter keeps going to the dialog's own default button.
  button_->setAutoDefault(false);
  button_->setFocusPolicy(Qt::StrongFocus);
  // Tab from the edit reaches the button next, before whatever followed the edit.
  QWidget::setTabOrder(edit, button_);
  button_->show();
  // The button is the connection's context, so the connection ends when the button is deleted; a
  // click calls the subclass's Browse.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { Browse(); });
}

void CGetFilenameControl::Browse() {
  QFileDialog dialog(GetWidget()->window(), QStringFromAnsi(title_));
  // Qt's widget-based dialog is used rather than the platform's own.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile together with AcceptOpen lets a name that does not exist yet be typed and accepted.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(QtNameFilters(filter_.c_str()));
  QString current = GetFieldText();
  if (!current.isEmpty()) {
    // Example: "C:\data\out.txt" with C:\data present opens in C:\data with out.txt proposed. If
    // C:\data is missing, the dialog keeps its default folder but still proposes out.txt.
    QFileInfo info(current);
    if (info.dir().exists()) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() == QDialog::Accepted) TakeChoice(this, dialog);
}

void CGetFolderControl::Browse() {
  QFileDialog dialog(GetWidget()->window(), QStringFromAnsi(prompt_));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  // Trimmed first, so "D:\work\" is tested and used as "D:\work". Text that is not an existing
  // folder leaves the dialog at its default folder.
  QString current = WithoutTrailingSeparator(GetFieldText());
  if (!current.isEmpty() && QFileInfo(current).isDir()) dialog.setDirectory(current);
  if (dialog.exec() == QDialog::Accepted) TakeChoice(this, dialog);
}

QStringList QtNameFilters(const char* filter) {
  // A null filter reads as empty and yields no filters; the bytes are read as Latin-1.
  QStringList parts = QString::fromLatin1(filter != nullptr ? filter : "").split(QLatin1Char('|'));
  QStringList filters;
  // Parts come in name/pattern pairs, and a name left without a pattern part is dropped. Example:
  // "Text (*.txt)|*.txt;*.log|All Files (*.*)|*.*||" gives "Text (*.txt *.log)" and "All Files
  // (*)", then stops at the empty name.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    if (name.isEmpty()) break;  // the "||" that ends the list
    // The patterns decide what matches; a pattern list already in the name is replaced.
    static const QRegularExpression kTrailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    name.remove(kTrailingPatterns);
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      QString trimmed = pattern.trimmed();
      // "*.*" is written as Qt's match-all "*".
      patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    filters << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

std::string RemoveTrailingSeparator(std::string folder) {
  // Only one separator goes, so "a//" gives "a/". A string of length 1 such as "/" or "\" is kept
  // whole.
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

void DDX_GetFilenameControl(CDataExchange* pDX, int id, CGetFilenameControl& control, DWORD,
                            const char* title, const char* filter) {
  // Once the control has a widget, later exchanges return here. The button is therefore made once,
  // and title and filter keep their first values.
  if (!pDX->Active() || control.GetWidget() != nullptr) return;
  control.SetDialogTitle(title);
  control.SetFilter(filter);
  control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_GetFolderControl(CDataExchange* pDX, int id, CGetFolderControl& control, DWORD,
                          const char* prompt) {
  if (!pDX->Active() || control.GetWidget() != nullptr) return;
  control.SetPrompt(prompt);
  control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_FolderValue(CDataExchange* pDX, int id, std::string& folder) {
  if (!pDX->Active()) return;
  QWidget* field = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    // Reading stores "D:\work\" as "D:\work"; writing trims the stored value the same way before
    // it is shown.
    folder = RemoveTrailingSeparator(AnsiFromQString(ControlText(field)));
  } else {
    SetControlText(field, QStringFromAnsi(RemoveTrailingSeparator(folder)));
  }
}

void DDV_GetFolderControl(CDataExchange* pDX, int id, CGetFolderControl& control, DWORD flags) {
  // Checks run only when reading with GFLDR_MUST_EXIST set; a writing exchange or a call without
  // the flag never fails.
  if (!pDX->Active() || !pDX->m_bSaveAndValidate || (flags & GFLDR_MUST_EXIST) == 0) return;
  QWidget* field = pDX->PrepareEditCtrl(id);
  const QString text = ControlText(field);
  const QString folder = WithoutTrailingSeparator(text);
  // An empty field fails as well. The ANSI test runs on the untrimmed text, the existence test on
  // the trimmed folder.
  if (!folder.isEmpty() && HasAnsiForm(text) && QFileInfo(folder).isDir()) return;
  // The warning shown is the picker's prompt, the same text the folder browser opens with.
  AfxMessageBox(control.GetPrompt().c_str(), MB_ICONEXCLAMATION);
  pDX->Fail();
}
