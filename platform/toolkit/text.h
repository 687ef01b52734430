// Command strings of the string table at the widget boundary.
#pragma once

#include <QString>

#include "platform/toolkit/ansi_text.h"

// A command string "prompt\ntooltip": the part before the first "\n" (part 0) or after it
// (part 1); empty when there is none.
inline QString CommandStringPart(const char* text, int part) {
  if (text == nullptr) return {};
  QString all = QStringFromAnsi(text);
  qsizetype cut = all.indexOf('\n');
  if (part == 0) return cut < 0 ? all : all.left(cut);
  return cut < 0 ? QString() : all.mid(cut + 1);
}
