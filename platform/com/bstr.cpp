/*
 * Implements length-prefixed wide strings. Each block holds a 32-bit byte count, the characters
 * and a terminating zero, and a BSTR points just past the count. Bstr owns one such string and
 * frees it on move assignment or Put.
 */
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win/codepage.h"

namespace {

using LengthPrefix = std::uint32_t;  // byte count, as Windows keeps it

// The largest character count whose bytes plus prefix and terminator still fit in 32 bits:
// 2147483644 characters make 4294967288 bytes, or 4294967294 with both.
constexpr UINT kMaxLength = (0xFFFFFFFFu - sizeof(LengthPrefix) - 2) / 2;

LengthPrefix* PrefixOf(BSTR text) {
  return reinterpret_cast<LengthPrefix*>(reinterpret_cast<char*>(text) - sizeof(LengthPrefix));
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxLength) return nullptr;
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(sizeof(LengthPrefix) + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const LengthPrefix prefix = static_cast<LengthPrefix>(bytes);
  std::memcpy(block, &prefix, sizeof prefix);
  BSTR result = reinterpret_cast<BSTR>(block + sizeof(LengthPrefix));
  // With null text the characters are left unset; only the terminator is written.
  if (text != nullptr && length != 0) std::memcpy(result, text, bytes);
  result[length] = 0;
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<OLECHAR>::length(text)));
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(PrefixOf(text));
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  LengthPrefix bytes;
  std::memcpy(&bytes, PrefixOf(text), sizeof bytes);
  // Example: a prefix of 6 bytes gives 3 characters.
  return bytes / sizeof(OLECHAR);
}

Bstr::Bstr(std::u16string_view text)
    : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

Bstr& Bstr::operator=(Bstr&& o) noexcept {
  if (this != &o) {
    SysFreeString(text_);
    text_ = o.Detach();
  }
  return *this;
}

Bstr Bstr::FromAnsi(std::string_view text) { return Bstr(AnsiToWide(text)); }

std::string Bstr::ToAnsi() const { return WideToAnsi(View()); }

// Frees the current string first, so passing the result as an out parameter doesn't leak the old
// one.
BSTR* Bstr::Put() {
  SysFreeString(text_);
  text_ = nullptr;
  return &text_;
}

BSTR Bstr::Detach() {
  BSTR t = text_;
  text_ = nullptr;
  return t;
}
