// The stored thumbnails of one loaded library, kept in a few large blocks: one allocation per
// block instead of one per symbol. It is shared, so that a reader such as the symbol view can
// keep the bytes after the store has freed the library.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "platform/win/types.h"

class ThumbnailArena {
 public:
  // A copy of bytes that lives as long as the arena; null when there is no memory for it.
  BYTE* Keep(std::span<const BYTE> bytes);

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  std::vector<std::unique_ptr<BYTE[]>> blocks_;
  BYTE* next_ = nullptr;  // the free end of the last block
  std::size_t left_ = 0;
};
