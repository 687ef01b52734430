#include "support/temp_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/file_copy.h"
#include "platform/win/host_path.h"
#include "platform/win/tempfile.h"
#include "platform/win/types.h"

namespace {

// The temporary name with ".tmp" replaced by the source's extension (the name lower-cased
// first, as the copies have always been named). Only the name is touched: the host's folder
// names are case-sensitive.
std::string CopyName(const std::string& folder, const char* tempName, const char* sourcePath) {
  std::string name = tempName + folder.size();
  const char* dot = std::strrchr(sourcePath, '.');
  if (dot == nullptr) return tempName;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string result;
  for (size_t pos = 0; pos < name.size();) {
    if (name.compare(pos, 4, ".tmp") == 0) {
      result += dot;
      pos += 4;
    } else {
      result += name[pos++];
    }
  }
  return folder + result;
}

}  // namespace

HRESULT CopyToTempFile(const char* sourcePath, std::string* copyPath) {
  std::string folder = GetTempFolder();
  char tempName[MAX_PATH];
  if (GetTempFileNameA(folder.c_str(), "kvv", 0, tempName) == 0) return E_FAIL;
  std::remove(HostPath(tempName).c_str());

  *copyPath = CopyName(folder, tempName, sourcePath);
  // At the speed of the disk (a clone where the file system shares blocks), created
  // exclusively: never through a file or link someone placed under the name meanwhile. A copy
  // cut short is removed.
  return CopyFileA(sourcePath, copyPath->c_str(), TRUE) ? S_OK : E_FAIL;
}
