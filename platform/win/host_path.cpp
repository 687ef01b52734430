#include "platform/win/host_path.h"

#include <algorithm>

#include "platform/win/codepage.h"

namespace {

// Every ANSI code page spells ASCII as UTF-8 does: such a name needs no conversion.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

std::string HostPath(const char* ansiPath) {
  if (ansiPath == nullptr) return std::string();
  return IsAscii(ansiPath) ? std::string(ansiPath) : AnsiToUtf8(ansiPath);
}

std::string AnsiFromHostName(std::string_view hostName) {
  if (IsAscii(hostName)) return std::string(hostName);
  std::string ansi = Utf8ToAnsi(hostName);
  // Only a name that comes back byte for byte addresses the very file it came from.
  if (AnsiToUtf8(ansi) != hostName) return std::string();
  return ansi;
}
