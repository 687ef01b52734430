#include "platform/drawing/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace drawing {
namespace {

constexpr size_t kMaxFileBytes = size_t{256} << 20;

// Reads up to `limit` bytes; kFileTooLarge when the file holds more than kMaxFileBytes.
HRESULT ReadUpTo(const std::string& path, size_t limit, std::string* bytes) {
  // Opened without waiting, so that a named pipe or device is refused rather than waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kFileNotFound;
  struct stat info {};
  HRESULT hr = S_OK;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    hr = kFileNotFound;
  else if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes)
    hr = kFileTooLarge;
  char chunk[1 << 16];
  while (hr == S_OK && bytes->size() < limit) {
    const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit - bytes->size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) hr = kReadFault;
    if (got <= 0) break;
    bytes->append(chunk, static_cast<size_t>(got));
    if (bytes->size() > kMaxFileBytes) hr = kFileTooLarge;
  }
  close(fd);
  return hr;
}

}  // namespace

HRESULT ReadWholeFile(const std::string& path, std::string* bytes) {
  return ReadUpTo(path, kMaxFileBytes + 1, bytes);
}

HRESULT ReadFileStart(const std::string& path, size_t count, std::string* bytes) {
  return ReadUpTo(path, std::min(count, kMaxFileBytes), bytes);
}

}  // namespace drawing
