#include "support/path.h"

#include <strings.h>

#include <cstring>

#include "platform/win/codepage.h"

namespace {

constexpr char kHostSeparator = '/';

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The offset just after the last separator, 0 when there is none. The second byte of a
// double-byte character may be a backslash's, so characters are walked from the start.
size_t AfterLastSeparator(std::string_view path) {
  size_t after = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size())
      ++i;
    else if (IsSeparator(path[i]))
      after = i + 1;
  }
  return after;
}

}  // namespace

const char* GetFileNamePart(const char* path) { return path + AfterLastSeparator(path); }

std::string GetFolderPart(std::string_view path) {
  const size_t after = AfterLastSeparator(path);
  return std::string(after > 0 ? path.substr(0, after) : path);
}

const char* GetExtensionPart(const char* path) { return std::strrchr(path, '.'); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != kHostSeparator) joined += kHostSeparator;
  joined += name;
  return joined;
}

char* JoinPath(char* buffer, std::size_t size, const char* folder, const char* name) {
  if (size == 0) return nullptr;
  std::string joined = JoinPath(std::string_view(folder), std::string_view(name));
  if (joined.size() + 1 > size) {
    buffer[0] = '\0';
    return nullptr;
  }
  std::memcpy(buffer, joined.c_str(), joined.size() + 1);
  return buffer;
}

int IsUrl(const char* text) {
  // One character short of each scheme's prefix: the last slash is never compared.
  return strncasecmp(text, "http://", 6) == 0 || strncasecmp(text, "ftp://", 5) == 0 ||
                 strncasecmp(text, "https://", 7) == 0
             ? 1
             : 0;
}
