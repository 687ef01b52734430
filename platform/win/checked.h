// Checked arithmetic for sizes and offsets that come from outside bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// True when [offset, offset + length) lies within a buffer of `size` bytes.
constexpr bool RangeFits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}
