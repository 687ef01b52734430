/*
 * Holds a regular file through a read-only descriptor with an exclusive, non-blocking flock until
 * Release or destruction. Stamps come from stat or fstat: device, inode, size and modification
 * time.
 */
#include "platform/storage/file_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

FileStamp StampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

}  // namespace

bool StampFile(const std::string& path, FileStamp* stamp) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  *stamp = StampOf(info);
  return true;
}

HRESULT FileHold::Take(const std::string& path) {
  // Releasing first means a failed Take leaves nothing held.
  Release();
  // The lock is the one an open compound file takes (flock on its own open file description).
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  // A missing file gives STG_E_FILENOTFOUND; every other open failure gives STG_E_ACCESSDENIED.
  if (fd < 0) return errno == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return STG_E_ACCESSDENIED;
  }
  // With LOCK_NB, a file locked by another open description fails at once with EWOULDBLOCK,
  // reported as a share violation, instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? STG_E_SHAREVIOLATION : STG_E_ACCESSDENIED;
  }
  fd_ = fd;
  return S_OK;
}

FileStamp FileHold::stamp() const {
  struct stat info {};
  if (fd_ < 0 || fstat(fd_, &info) != 0) return FileStamp{};
  return StampOf(info);
}

void FileHold::Release() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
  fd_ = -1;
}
