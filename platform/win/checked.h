// Checked arithmetic for sizes and offsets that come from outside bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

// a + b into *out; false on overflow.
template <typename T>
constexpr bool CheckedAdd(T a, T b, T* out) {
  return !__builtin_add_overflow(a, b, out);
}

// a * b into *out; false on overflow.
template <typename T>
constexpr bool CheckedMul(T a, T b, T* out) {
  return !__builtin_mul_overflow(a, b, out);
}

// True when [offset, offset + length) lies within a buffer of `size` bytes.
constexpr bool RangeFits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}
