// Texts typed into the dialogs are cut to the record field that keeps them, so what is tested
// and shown is what the store holds.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/codepage.h"

// The longest prefix that fits a field of fieldWidth bytes with its NUL, never splitting a
// multibyte character.
inline std::string FitToField(const std::string& text, std::size_t fieldWidth) {
  return text.substr(0, MbsFitLength(text, fieldWidth - 1));
}
