// BSTR: a UTF-16 text with its byte length stored just before the first character and a NUL
// after the last, so it can hold NULs of its own and still be read as a C string.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/types.h"

using BSTR = OLECHAR*;

// A copy of the NUL-terminated text; null for a null text. Null when out of memory.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters from text (uninitialised, but NUL-terminated, when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Frees a BSTR; null is allowed.
void SysFreeString(BSTR text);
// The length in characters (0 for null).
UINT SysStringLen(BSTR text);

// Owns one BSTR: made by the caller for an argument, or received through Put().
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& o) noexcept : text_(o.Detach()) {}
  Bstr& operator=(Bstr&& o) noexcept;
  ~Bstr() { SysFreeString(text_); }

  // From ANSI text of the process code page.
  static Bstr FromAnsi(std::string_view text);

  BSTR Get() const { return text_; }
  operator BSTR() const { return text_; }
  UINT Length() const { return SysStringLen(text_); }
  std::u16string_view View() const { return {text_ ? text_ : u"", Length()}; }
  std::string ToAnsi() const;
  // For out-parameters: frees what is held and gives the slot.
  BSTR* Put();
  BSTR Detach();

 private:
  BSTR text_ = nullptr;
};
