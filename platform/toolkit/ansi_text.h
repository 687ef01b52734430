// Texts cross from the system's ANSI code page to Qt only here, at the widget boundary.
#pragma once

#include <QString>
#include <string>
#include <string_view>

QString QStringFromAnsi(std::string_view text);
std::string AnsiFromQString(const QString& text);
// True when the code page spells every character of the text. A path that it can't spell has
// no ANSI form: the "?" standing in for a character would name another file.
bool HasAnsiForm(const QString& text);

class QWidget;

// The text a control shows (edit, button, label, group box, or a window's caption).
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);
