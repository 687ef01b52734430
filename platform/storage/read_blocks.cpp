/*
 * Serves reads of a file through source_. A file up to kWholeLimit is read once in full and copied
 * from memory. A larger file goes through a direct-mapped cache of kBlockSize blocks, used only
 * when a read looks sequential or lies next to a cached block. Bytes past the file's size read as
 * zero.
 */
#include "platform/storage/read_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cfb {

HRESULT ReadBlocks::Fetch(std::uint64_t block, const char** bytes) {
  // Each block maps to one slot, block % kSlots; fetching another block for that slot evicts the
  // block it held.
  Slot& slot = slots_[block % kSlots];
  if (slot.block != block) {
    if (!slot.bytes) slot.bytes.reset(new (std::nothrow) char[kBlockSize]);
    if (!slot.bytes) return E_OUTOFMEMORY;
    // The slot is invalidated before the read, so a failed source_ call leaves no slot claiming
    // the old block over partly overwritten bytes.
    slot.block = UINT64_MAX;
    const std::uint64_t start = block * kBlockSize;
    // Only the file's bytes are read: a read past its end would cost a second call.
    const std::size_t have =
        start < size_ ? static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - start))
                      : 0;
    if (have != 0) {
      HRESULT hr = source_(start, slot.bytes.get(), have);
      if (FAILED(hr)) return hr;
    }
    std::memset(slot.bytes.get() + have, 0, kBlockSize - have);
    slot.block = block;
  }
  *bytes = slot.bytes.get();
  return S_OK;
}

HRESULT ReadBlocks::ReadWhole(std::uint64_t offset, void* buffer, std::size_t count) {
  const auto size = static_cast<std::size_t>(size_);
  if (!whole_) {
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
    if (!bytes) return E_OUTOFMEMORY;
    HRESULT hr = source_(0, bytes.get(), size);
    if (FAILED(hr)) return hr;
    whole_ = std::move(bytes);
  }
  auto* out = static_cast<char*>(buffer);
  // Example: with size 100, offset 90 and count 20, 10 bytes are copied and 10 are zeroed.
  const std::size_t have =
      offset < size ? std::min(count, size - static_cast<std::size_t>(offset)) : 0;
  if (have != 0) std::memcpy(out, whole_.get() + offset, have);
  std::memset(out + have, 0, count - have);
  return S_OK;
}

HRESULT ReadBlocks::Read(std::uint64_t offset, void* buffer, std::size_t count) {
  if (count == 0) return S_OK;
  if (size_ <= kWholeLimit) return ReadWhole(offset, buffer, count);
  const std::uint64_t first = offset / kBlockSize;
  // A read counts as forward when it starts at, or less than one block after, the end of the
  // previous read.
  const bool forward = lastEnd_ != UINT64_MAX && offset >= lastEnd_ &&
                       offset - lastEnd_ < static_cast<std::uint64_t>(kBlockSize);
  const bool wanted = forward || Held(first) || (first > 0 && Held(first - 1));
  lastEnd_ = offset + count;
  // Reads of a block or more, and reads not wanted in the cache, go straight to source_.
  if (count >= kBlockSize || !wanted) return source_(offset, buffer, count);
  auto* out = static_cast<char*>(buffer);
  while (count != 0) {
    const std::uint64_t block = offset / kBlockSize;
    const auto within = static_cast<std::size_t>(offset % kBlockSize);
    const std::size_t n = std::min(count, kBlockSize - within);
    const char* bytes = nullptr;
    HRESULT hr = Fetch(block, &bytes);
    if (FAILED(hr)) return hr;
    std::memcpy(out, bytes + within, n);
    out += n;
    offset += n;
    count -= n;
  }
  return S_OK;
}

}  // namespace cfb
