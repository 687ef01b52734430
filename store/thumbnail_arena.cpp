#include "store/thumbnail_arena.h"

#include <algorithm>
#include <cstring>
#include <new>

BYTE* ThumbnailArena::Keep(std::span<const BYTE> bytes) {
  if (bytes.empty()) return nullptr;
  if (bytes.size() > left_) {
    // A thumbnail larger than a block gets a block of its own size.
    const std::size_t size = std::max(kBlockSize, bytes.size());
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
    if (!block) return nullptr;
    next_ = block.get();
    left_ = size;
    blocks_.push_back(std::move(block));
  }
  BYTE* kept = next_;
  std::memcpy(kept, bytes.data(), bytes.size());
  next_ += bytes.size();
  left_ -= bytes.size();
  return kept;
}
