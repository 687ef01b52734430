#include "platform/win/host_path.h"

#include "platform/win/codepage.h"

std::string HostPath(const char* ansiPath) {
  return ansiPath != nullptr ? AnsiToUtf8(ansiPath) : std::string();
}

std::string AnsiFromHostName(std::string_view hostName) {
  std::string ansi = Utf8ToAnsi(hostName);
  // Only a name that comes back byte for byte addresses the very file it came from.
  if (AnsiToUtf8(ansi) != hostName) return std::string();
  return ansi;
}
