#include "support/temp_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/host_path.h"
#include "platform/win/tempfile.h"
#include "platform/win/types.h"

namespace {

constexpr size_t kCopyBufferSize = 16384;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
  File source(std::fopen(HostPath(sourcePath).c_str(), "rb"));
  if (!source) return E_FAIL;
  // "x": never through a file or link someone placed under the name meanwhile.
  File copy(std::fopen(HostPath(*copyPath).c_str(), "wbx"));
  if (!copy) return E_FAIL;

  std::unique_ptr<char, decltype(&std::free)> buffer(
      static_cast<char*>(std::malloc(kCopyBufferSize)), &std::free);
  if (!buffer) return E_OUTOFMEMORY;

  bool complete = true;
  while (true) {
    size_t got = std::fread(buffer.get(), 1, kCopyBufferSize, source.get());
    if (got > 0 && std::fwrite(buffer.get(), 1, got, copy.get()) != got) {
      complete = false;
      break;
    }
    if (got < kCopyBufferSize) {
      complete = std::ferror(source.get()) == 0;
      break;
    }
  }
  if (std::fclose(copy.release()) != 0) complete = false;
  if (!complete) {
    std::remove(HostPath(*copyPath).c_str());
    return E_FAIL;
  }
  return S_OK;
}
