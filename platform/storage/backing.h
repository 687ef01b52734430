// The bytes under a compound file: a locked host file, or memory (tests and fuzzing). Every
// change to a host file is announced through the file-event seam first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/hresult.h"

namespace cfb {

class Backing {
 public:
  virtual ~Backing() = default;
  // Bytes past the end read as zeros (a last sector may be short).
  virtual HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count) = 0;
  virtual HRESULT Write(std::uint64_t offset, const void* buffer, std::size_t count) = 0;
  virtual std::uint64_t Size() const = 0;
  // Makes the backing hold at least size bytes, with the space reserved on the disk (zeros),
  // so that a full disk shows here and not half-way through later writes. Grows in chunks.
  virtual HRESULT Reserve(std::uint64_t size) = 0;
  // Cuts the backing down to size (never grows it).
  virtual HRESULT Trim(std::uint64_t size) = 0;
  virtual HRESULT Sync() = 0;
  virtual bool Writable() const = 0;
};

enum class OpenKind { kOpenExisting, kCreateNew, kCreateOrReplace };

// Opens (or creates) path and locks it exclusively for this holder (flock on the open file
// description: a second open fails, from this process or another). kCreateOrReplace empties an
// existing file only once the lock is held.
HRESULT OpenFileBacking(const std::string& path, OpenKind kind, bool writable,
                        std::unique_ptr<Backing>* out);

std::unique_ptr<Backing> MakeMemoryBacking(std::vector<std::uint8_t> bytes, bool writable);

}  // namespace cfb
