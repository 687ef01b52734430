// Reads of a file opened for reading, served from a few aligned blocks kept in memory.
//
// A small file is read whole at the first read. In a larger one a block is read whole only where
// that pays: when the reads run forward through the file (this one starts shortly after the last
// one ended, or the block before is held). A scattered small read goes to the file as it is, so
// it costs no more than without the blocks; a read of a block's size or more always does. The
// blocks are few and small, so that they stay in the processor's cache as they are filled.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/win/hresult.h"

namespace cfb {

class ReadBlocks {
 public:
  // Reads count bytes at offset from the file; bytes past its end read as zeros.
  using Source = std::function<HRESULT(std::uint64_t offset, void* buffer, std::size_t count)>;

  // size: the file's size; bytes at or past it read as zeros.
  ReadBlocks(std::uint64_t size, Source source) : size_(size), source_(std::move(source)) {}

  HRESULT Read(std::uint64_t offset, void* buffer, std::size_t count);

  static constexpr std::size_t kBlockSize = std::size_t{16} << 10;
  static constexpr std::uint64_t kWholeLimit = std::uint64_t{64} << 10;

 private:
  static constexpr std::size_t kSlots = 8;

  struct Slot {
    std::uint64_t block = UINT64_MAX;
    std::unique_ptr<char[]> bytes;
  };

  bool Held(std::uint64_t block) const { return slots_[block % kSlots].block == block; }
  // The block's bytes, read into its slot first when not held.
  HRESULT Fetch(std::uint64_t block, const char** bytes);
  HRESULT ReadWhole(std::uint64_t offset, void* buffer, std::size_t count);

  std::uint64_t size_;
  Source source_;
  std::array<Slot, kSlots> slots_;
  std::unique_ptr<char[]> whole_;       // a small file, once read
  std::uint64_t lastEnd_ = UINT64_MAX;  // where the last read ended; none yet
};

}  // namespace cfb
