// A bounded little-endian reader over a span of outside bytes. Every read fails cleanly at the
// end; once a read fails the reader stays failed, so a decoder may check ok() once at the end
// of a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

class ByteReader {
 public:
  ByteReader(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}
  explicit ByteReader(std::span<const std::uint8_t> bytes)
      : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  const std::uint8_t* data() const { return data_; }
  const std::uint8_t* current() const { return data_ + pos_; }

  bool Seek(std::size_t pos) {
    if (!ok_ || pos > size_) return Fail();
    pos_ = pos;
    return true;
  }
  bool Skip(std::size_t count) {
    if (!ok_ || count > size_ - pos_) return Fail();
    pos_ += count;
    return true;
  }
  // Points *out at the next `count` bytes and moves past them.
  bool Take(std::size_t count, const std::uint8_t** out) {
    if (!ok_ || count > size_ - pos_) return Fail();
    *out = data_ + pos_;
    pos_ += count;
    return true;
  }
  bool ReadBytes(void* out, std::size_t count) {
    const std::uint8_t* p;
    if (!Take(count, &p)) return false;
    if (count != 0) std::memcpy(out, p, count);
    return true;
  }
  // A sub-reader over the next `count` bytes; the parent moves past them.
  bool Sub(std::size_t count, ByteReader* out) {
    const std::uint8_t* p;
    if (!Take(count, &p)) return false;
    *out = ByteReader(p, count);
    return true;
  }

  std::uint8_t U8() { return static_cast<std::uint8_t>(ReadLE(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(ReadLE(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(ReadLE(4)); }
  std::uint64_t U64() { return ReadLE(8); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64() {
    std::uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  float F32() {
    std::uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

 private:
  bool Fail() {
    ok_ = false;
    return false;
  }
  std::uint64_t ReadLE(std::size_t width) {
    const std::uint8_t* p;
    if (!Take(width, &p)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};
