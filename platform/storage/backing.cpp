/*
 * Supplies the byte stores under a compound file: a locked host file, or a vector in memory.
 * OpenFileBacking opens, checks, locks and, for kCreateOrReplace, empties a host file, then hands
 * out a FileBacking that owns the descriptor until it is destroyed. FileBacking gathers small
 * writes that follow one another into a pending buffer and writes them out before any read that
 * overlaps them, any resize, any sync and its own destruction. A failed gathered write is kept in
 * lost_ and returned by every later write, flush and sync. MemoryBacking grows its vector on
 * demand and syncs as a no-op.
 */
#include "platform/storage/backing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/storage/file_events.h"
#include "platform/storage/read_blocks.h"

namespace cfb {
namespace {

// Maps an errno from open, fstat, flock or ftruncate to a storage error; any value not listed
// becomes STG_E_ACCESSDENIED. EWOULDBLOCK is what a non-blocking flock gives when another holder
// has the lock.
HRESULT ErrnoToHresult(int error) {
  switch (error) {
    case ENOENT:
      return STG_E_FILENOTFOUND;
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return STG_E_ACCESSDENIED;
    case EEXIST:
      return STG_E_FILEALREADYEXISTS;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE:
      return STG_E_TOOMANYOPENFILES;
    case ENAMETOOLONG:
      return STG_E_INVALIDNAME;
    case EWOULDBLOCK:
      return STG_E_SHAREVIOLATION;
    default:
      return STG_E_ACCESSDENIED;
  }
}

// Only the out-of-space codes are told apart from other write errors; every other errno becomes
// STG_E_WRITEFAULT.
HRESULT WriteError(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
}

class FileBacking final : public Backing {
 public:
  // size is the file's length from fstat, or 0 once a replaced file has been emptied; from then on
  // the object tracks the length itself.
  FileBacking(int fd, bool writable, std::uint64_t size)
      : fd_(fd), writable_(writable), size_(size) {}
  // The destructor can't report a failure, so gathered bytes are written on a best-effort basis
  // and the result is dropped.
  ~FileBacking() override {
    (void)Flush();
    close(fd_);  // closing drops the lock
  }

  HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    // A read that overlaps the pending range must see the gathered bytes, so they are written
    // first. For example, with 100 bytes pending at 512, a read of 600..700 overlaps (600 < 612
    // and 512 < 700) and forces a flush.
    if (!pending_.empty() && offset < pendingOffset_ + pending_.size() &&
        pendingOffset_ < offset + count) {
      HRESULT hr = Flush();
      if (FAILED(hr)) return hr;
    }
    // A writable file changes through Write, so its reads go straight to the descriptor and are
    // never cached in blocks.
    if (writable_) return ReadFile(offset, buffer, count);
    // A file opened for reading can't change under this engine: its header, tables and small
    // streams are read in blocks where that saves reads (a small file whole, at once).
    if (!blocks_) {
      blocks_ = std::make_unique<ReadBlocks>(
          size_,
          [this](std::uint64_t at, void* bytes, std::size_t n) { return ReadFile(at, bytes, n); });
    }
    return blocks_->Read(offset, buffer, count);
  }

  // Small writes that continue one another are gathered and reach the file as one, at the
  // latest before a sync: a rewrite of sectors in a row costs one call, not one per sector.
  // Once a gathered write fails, every later write and sync fails too, so no commit can take
  // the file without it.
  HRESULT Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    if (FAILED(lost_)) return lost_;
    const auto* in = static_cast<const char*>(buffer);
    // A write continues the pending bytes when it starts exactly where they end: with 512 bytes
    // pending at 1024, a write at 1536 continues them.
    const bool continues = !pending_.empty() && offset == pendingOffset_ + pending_.size();
    // A write is gathered only if it is smaller than kGatheredWrite, starts a new pending run or
    // continues the current one, and keeps the run within kGatherLimit. Any other write first
    // flushes the pending bytes and then goes out on its own, so the order of writes on disk is
    // kept.
    if (count < kGatheredWrite && (continues || pending_.empty()) &&
        pending_.size() + count <= kGatherLimit) {
      if (pending_.empty()) pendingOffset_ = offset;
      pending_.insert(pending_.end(), in, in + count);
    } else {
      HRESULT hr = Flush();
      if (SUCCEEDED(hr)) hr = WriteFile(offset, in, count);
      if (FAILED(hr)) return hr;
    }
    // size_ counts gathered bytes too, so Size already includes data that is not in the file yet.
    size_ = std::max(size_, offset + count);
    return S_OK;
  }

  std::uint64_t Size() const override { return size_; }

  HRESULT Reserve(std::uint64_t size) override {
    if (size <= size_) return S_OK;
    HRESULT hr = Flush();  // the space is taken after the bytes already written
    if (FAILED(hr)) return hr;
    // A chunk ahead keeps growth to a few calls per operation; when the chunk doesn't fit,
    // exactly what is needed may still.
    std::uint64_t chunk = std::max<std::uint64_t>(kGrowthChunk, size_ / 8);
    if (SUCCEEDED(Allocate(size + chunk))) return S_OK;
    return Allocate(size);
  }

  HRESULT Trim(std::uint64_t size) override {
    // A size at or above the current one changes nothing; Trim never grows the file.
    if (size >= size_) return S_OK;
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    NoteFileEvent(FileEvent::kResize);
    // size_ changes only after ftruncate succeeds, so after a failure it still matches the file.
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return ErrnoToHresult(errno);
    size_ = size;
    return S_OK;
  }

  HRESULT Sync() override {
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    NoteFileEvent(FileEvent::kSync);
    // Any gathered bytes are written before fdatasync, so a successful sync covers every write
    // accepted so far.
    return fdatasync(fd_) == 0 ? S_OK : STG_E_WRITEFAULT;
  }
  bool Writable() const override { return writable_; }

 private:
  // The growth chunk is 1 MiB. Writes under 16 KiB are gathered, and a pending run is capped at 1
  // MiB.
  static constexpr std::uint64_t kGrowthChunk = 1 << 20;
  static constexpr std::size_t kGatheredWrite = 16 << 10;  // larger writes go out at once
  static constexpr std::size_t kGatherLimit = 1 << 20;

  HRESULT WriteFile(std::uint64_t offset, const char* in, std::size_t count) {
    NoteFileEvent(FileEvent::kWrite);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
      // An interrupted pwrite is retried. A write of zero bytes counts as a fault, so the loop
      // can't spin without making progress.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? WriteError(errno) : STG_E_WRITEFAULT;
      done += static_cast<std::size_t>(n);
    }
    return S_OK;
  }

  HRESULT Flush() {
    // With nothing pending, Flush returns the earlier loss. That makes a failed gathered write
    // show up again at every later Sync, Trim, Reserve and overlapping Read.
    if (pending_.empty()) return lost_;
    HRESULT hr = WriteFile(pendingOffset_, pending_.data(), pending_.size());
    // The pending bytes are dropped even when the write fails; lost_ is then the only record that
    // they never reached the file.
    pending_.clear();
    if (FAILED(hr)) lost_ = hr;
    return hr;
  }

  HRESULT ReadFile(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
      ssize_t n = pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return STG_E_READFAULT;
      // pread returns 0 at end of file; the bytes not read are then zeroed, as Backing::Read
      // promises for bytes past the end.
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    std::memset(out + done, 0, count - done);
    return S_OK;
  }

  HRESULT Allocate(std::uint64_t size) {
    NoteFileEvent(FileEvent::kResize);
    int error = 0;
    // fallocate with mode 0 reserves the space from size_ up to size and extends the file's
    // length. It is retried while it is interrupted.
    do {
      error = fallocate(fd_, 0, static_cast<off_t>(size_), static_cast<off_t>(size - size_)) == 0
                  ? 0
                  : errno;
    } while (error == EINTR);
    // A filesystem that can't preallocate reports EOPNOTSUPP; the space is then filled by writing
    // zeros instead.
    if (error == EOPNOTSUPP) return WriteZeros(size);
    if (error != 0) return WriteError(error);
    size_ = size;
    return S_OK;
  }

  // Where the filesystem can't reserve, the zeros themselves take the space.
  HRESULT WriteZeros(std::uint64_t size) {
    // The zeros go out in pieces of at most 64 KiB. size_ moves forward after each piece, so after
    // a failure it shows how far the writing got.
    static const char kZeros[65536] = {};
    while (size_ < size) {
      std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof kZeros, size - size_));
      HRESULT hr = WriteFile(size_, kZeros, n);
      if (FAILED(hr)) return hr;
      size_ += n;
    }
    return S_OK;
  }

  int fd_;
  bool writable_;
  std::uint64_t size_;
  std::unique_ptr<ReadBlocks> blocks_;  // a read-only file's, made at the first read
  std::uint64_t pendingOffset_ = 0;
  std::vector<char> pending_;  // gathered writes, not in the file yet
  HRESULT lost_ = S_OK;        // the failure of a gathered write
};

class MemoryBacking final : public Backing {
 public:
  MemoryBacking(std::vector<std::uint8_t> bytes, bool writable)
      : bytes_(std::move(bytes)), writable_(writable) {}

  HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t have = 0;
    // Only the bytes that exist are copied, and the rest is zero-filled. For example, with 100
    // bytes stored, a 64-byte read at offset 80 copies 20 bytes and zeroes 44.
    if (offset < bytes_.size()) have = std::min<std::uint64_t>(count, bytes_.size() - offset);
    if (have != 0) std::memcpy(out, bytes_.data() + offset, have);
    std::memset(out + have, 0, count - have);
    return S_OK;
  }
  HRESULT Write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    // A write past the end grows the vector, and resize fills any gap with zeros.
    if (offset + count > bytes_.size()) bytes_.resize(offset + count);
    if (count != 0) std::memcpy(bytes_.data() + offset, buffer, count);
    return S_OK;
  }
  std::uint64_t Size() const override { return bytes_.size(); }
  HRESULT Reserve(std::uint64_t size) override {
    if (size > bytes_.size()) bytes_.resize(size);
    return S_OK;
  }
  HRESULT Trim(std::uint64_t size) override {
    if (size < bytes_.size()) bytes_.resize(size);
    return S_OK;
  }
  HRESULT Sync() override { return S_OK; }
  bool Writable() const override { return writable_; }

 private:
  std::vector<std::uint8_t> bytes_;
  bool writable_;
};

}  // namespace

HRESULT OpenFileBacking(const std::string& path, OpenKind kind, bool writable,
                        std::unique_ptr<Backing>* out) {
  // O_CLOEXEC keeps the descriptor out of child processes. The 0666 creation mode is still
  // narrowed by the process umask.
  int flags = O_CLOEXEC | O_NOCTTY | (writable ? O_RDWR : O_RDONLY);
  if (kind == OpenKind::kCreateNew) flags |= O_CREAT | O_EXCL;
  if (kind == OpenKind::kCreateOrReplace) flags |= O_CREAT;
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return ErrnoToHresult(errno);
  struct stat info {};
  // Only regular files are accepted, so directories and devices are refused even when open
  // succeeds.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return STG_E_ACCESSDENIED;
  }
  // The lock is non-blocking: a file already held fails at once instead of waiting. Each failure
  // path closes the descriptor before returning.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? STG_E_SHAREVIOLATION : ErrnoToHresult(error);
  }
  std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  // Emptying an existing file before the lock was held could destroy a compound file that another
  // holder has open.
  if (kind == OpenKind::kCreateOrReplace && size != 0) {
    NoteFileEvent(FileEvent::kResize);
    if (ftruncate(fd, 0) != 0) {
      int error = errno;
      close(fd);
      return ErrnoToHresult(error);
    }
    size = 0;
  }
  *out = std::make_unique<FileBacking>(fd, writable, size);
  return S_OK;
}

// The vector is taken by value and moved into the backing, which then owns its only copy.
std::unique_ptr<Backing> MakeMemoryBacking(std::vector<std::uint8_t> bytes, bool writable) {
  return std::make_unique<MemoryBacking>(std::move(bytes), writable);
}

}  // namespace cfb
