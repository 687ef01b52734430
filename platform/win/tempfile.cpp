/*
 * Picks the temporary folder from TMPDIR, and forms or creates temporary file names from a prefix
 * and a 16-bit hex number. A chosen name is claimed by creating the file with O_EXCL, so a name
 * already on disk is skipped rather than reused. TempFile removes its path when destroyed unless
 * Keep cleared it.
 */
#include "platform/win/tempfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/host_path.h"

std::string GetTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  // An ANSI path like every other; a folder the code page can't spell is out of reach.
  std::string folder = (dir != nullptr && *dir != '\0') ? AnsiFromHostName(dir) : "";
  if (folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

DWORD GetTempPathA(DWORD bufferSize, char* buffer) {
  std::string folder = GetTempFolder();
  if (buffer == nullptr || folder.size() + 1 > bufferSize)
    return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  // On success the length without the NUL comes back: "/tmp/" returns 5, and a buffer under 6
  // bytes gets 6.
  return static_cast<DWORD>(folder.size());
}

namespace {

bool FormatName(const char* folder, const char* prefix, UINT number, char* name) {
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  char tail[32];
  // Prefix "abcd", number 0x1A and folder "/tmp" give "/tmp/abc1A.tmp".
  std::snprintf(tail, sizeof tail, "%.3s%X.tmp", prefix != nullptr ? prefix : "", number);
  base += tail;
  if (base.size() + 1 > static_cast<size_t>(MAX_PATH)) return false;
  std::memcpy(name, base.c_str(), base.size() + 1);
  return true;
}

}  // namespace

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* name) {
  if (folder == nullptr || name == nullptr) return 0;
  if (unique != 0) return FormatName(folder, prefix, unique & 0xFFFF, name) ? unique & 0xFFFF : 0;

  static std::atomic<UINT> counter{static_cast<UINT>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (getpid() << 8))};
  // At most 0x10000 tries, each on the counter's low 16 bits.
  for (int attempt = 0; attempt < 0x10000; ++attempt) {
    UINT number = (counter++ & 0xFFFF);
    // 0 is skipped because a return of 0 means failure.
    if (number == 0) continue;
    if (!FormatName(folder, prefix, number, name)) return 0;
    int fd =
        open(HostPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return number;
    }
    if (errno != EEXIST) return 0;
  }
  return 0;
}

TempFile::~TempFile() {
  if (!path_.empty()) std::remove(HostPath(path_).c_str());
}
