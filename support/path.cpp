#include "support/path.h"

#include <strings.h>

#include <cstring>

namespace {

constexpr char kHostSeparator = '/';

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

const char* GetFileNamePart(const char* path) {
  for (const char* p = path + std::strlen(path); p > path; --p)
    if (IsSeparator(p[-1])) return p;
  return path;
}

std::string GetFolderPart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return std::string(path.substr(0, i));
  return std::string(path);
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
