// Converts arbitrary bytes between each code page the system may run in and UTF-16, both ways,
// with exact, short and size-asking buffers, and walks the multibyte helpers over them. The
// first byte picks the code page; the rest is the text (and, read as UTF-16, the wide text).
// A conversion whose size differs from the size it announced stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"

namespace {

constexpr UINT kCodePages[] = {1250, 1251, 1252, 1253, 1254, 1255, 1256,   1257,
                               1258, 874,  932,  936,  949,  950,  CP_UTF8};

void Check(bool holds) {
  if (!holds) std::abort();
}

void ToWide(UINT codePage, std::string_view text) {
  const int bytes = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, 0, text.data(), bytes, nullptr, 0);
  Check(needed >= 0 && needed <= bytes);
  std::vector<WCHAR> wide(static_cast<std::size_t>(needed) + 1);
  Check(MultiByteToWideChar(codePage, 0, text.data(), bytes, wide.data(), needed) == needed);
  if (needed > 1) {
    Check(MultiByteToWideChar(codePage, 0, text.data(), bytes, wide.data(), needed - 1) == 0);
  }
}

void ToAnsi(UINT codePage, std::u16string_view text) {
  const int chars = static_cast<int>(text.size());
  const WCHAR* src = reinterpret_cast<const WCHAR*>(text.data());
  BOOL usedDefault = FALSE;
  const int needed = WideCharToMultiByte(codePage, 0, src, chars, nullptr, 0, nullptr, nullptr);
  Check(needed >= 0);
  std::string out(static_cast<std::size_t>(needed) + 1, '\0');
  Check(WideCharToMultiByte(codePage, 0, src, chars, out.data(), needed, "#", &usedDefault) ==
        needed);
  if (needed > 1) {
    Check(WideCharToMultiByte(codePage, 0, src, chars, out.data(), needed - 1, nullptr, nullptr) ==
          0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  const UINT codePage = kCodePages[data[0] % std::size(kCodePages)];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::u16string wide(text.size() / 2, u'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<char16_t>(static_cast<BYTE>(text[2 * i]) |
                                    static_cast<BYTE>(text[2 * i + 1]) << 8);
  }
  ToWide(codePage, text);
  ToAnsi(codePage, wide);
  ToAnsi(codePage, AnsiToWide(text, codePage));

  if (codePage == CP_UTF8) return 0;
  SetAnsiCodePageForTesting(codePage);
  const std::string utf8 = AnsiToUtf8(text);
  Utf8ToAnsi(utf8);
  Utf8ToAnsi(text);
  for (BYTE b : text) IsDBCSLeadByte(b);
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, text.size() / 2, text.size()}) {
    Check(MbsFitLength(text, limit) <= limit);
  }
  const std::size_t half = text.find('\0') == std::string::npos ? text.size() / 2 : text.find('\0');
  const std::string first = text.substr(0, half);
  const std::string second = text.substr(std::min(text.size(), half + 1));
  MbsCompare(first.c_str(), second.c_str());
  Check(MbsCompareNoCase(first.c_str(), first.c_str()) == 0);
  MbsCompareNoCase(first.c_str(), second.c_str());
  SetAnsiCodePageForTesting(0);
  return 0;
}
