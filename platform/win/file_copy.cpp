/*
 * Copies one file's bytes into a new host file by three methods tried in turn: a block-sharing
 * clone, copy_file_range, and a buffered read and write loop. CopyFileA converts both ANSI paths,
 * takes a non-blocking shared lock on the source, creates or truncates the target, and deletes the
 * target when any step or the final close fails. Fd owns each descriptor, so early returns close
 * it.
 */
#include "platform/win/file_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/win/host_path.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;

// Close hands back close's result, which the destructor drops, and leaves -1 so nothing is closed
// twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

// write may take fewer bytes than asked; the loop goes on from there, retries on EINTR and treats
// a zero-byte write as failure so it can't spin.
bool WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadWriteCopy(int in, int out) {
  // The 1 MiB buffer lives on the heap; failing to get it reports false rather than throwing.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBlock]);
  if (!buffer) return false;
  while (true) {
    const ssize_t got = read(in, buffer.get(), kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(got))) return false;
  }
}

// Copies inside the kernel; false with nothing copied when the file systems can't, so that
// plain reads and writes take over.
bool KernelCopy(int in, int out, bool* unsupported) {
  *unsupported = false;
  bool any = false;
  while (true) {
    // Null offsets make the kernel use and advance both file offsets, at most 64 MiB per call; 0
    // means the source is exhausted.
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, kBlock * 64, 0);
    if (n < 0 && errno == EINTR) continue;
    // Only a failure before any byte moved counts as unsupported: both offsets are still 0 then,
    // so the read and write fallback starts cleanly.
    if (n < 0) {
      *unsupported = !any && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                              errno == EOPNOTSUPP || errno == EBADF);
      return false;
    }
    if (n == 0) return true;
    any = true;
  }
}

bool CopyContent(int in, int out) {
  // A failed clone writes nothing, so the next method starts on an empty target.
  if (ioctl(out, FICLONE, in) == 0) return true;  // shares the blocks: costs nothing
  bool unsupported = false;
  if (KernelCopy(in, out, &unsupported)) return true;
  return unsupported && ReadWriteCopy(in, out);
}

}  // namespace

BOOL CopyFileA(const char* existing, const char* newFile, BOOL failIfExists) {
  if (existing == nullptr || newFile == nullptr) return FALSE;
  const std::string target = HostPath(newFile);
  Fd in(open(HostPath(existing).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (in.get() < 0) return FALSE;
  // A file held exclusively (a compound file being written) doesn't open for copying: a copy
  // taken between two of its commits could be torn.
  if (flock(in.get(), LOCK_SH | LOCK_NB) != 0) return FALSE;
  // O_EXCL refuses any existing name, a symbolic link included; otherwise O_TRUNC drops old
  // content. A new file gets owner-only mode 0600.
  Fd out(open(target.c_str(),
              O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (failIfExists ? O_EXCL : O_TRUNC), 0600));
  if (out.get() < 0) return FALSE;
  const bool copied = CopyContent(in.get(), out.get());
  // A close error can mean written data never reached the disk, so it fails the copy too.
  if (out.Close() && copied) return TRUE;
  std::remove(target.c_str());
  return FALSE;
}
