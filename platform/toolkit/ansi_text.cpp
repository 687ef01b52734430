/*
 * Converts texts between the system's ANSI code page and QString, and reads or writes the text a
 * widget shows. Pure-ASCII input skips the code-page conversion. The control helpers try line
 * edit, button, label and group box in turn, then fall back to the window title.
 */
#include "platform/toolkit/ansi_text.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "platform/win/codepage.h"
#include "platform/win/host_path.h"

QString QStringFromAnsi(std::string_view text) {
  // Every ANSI code page spells the ASCII range as ASCII: most names need no conversion.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  std::u16string wide = AnsiToWide(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// The QString goes through UTF-8 before it reaches the code page.
std::string AnsiFromQString(const QString& text) { return Utf8ToAnsi(text.toStdString()); }

bool HasAnsiForm(const QString& text) {
  // An empty text counts as spellable; otherwise an empty conversion result means it has no ANSI
  // form.
  return text.isEmpty() || !AnsiFromHostName(text.toStdString()).empty();
}

QString ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
  // A null control gives an empty text.
  return control != nullptr ? control->windowTitle() : QString();
}

void SetControlText(QWidget* control, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
    // Shows the start of a long text rather than its end.
    edit->setCursorPosition(0);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(text);
  } else if (control != nullptr) {
    control->setWindowTitle(text);
  }
}
