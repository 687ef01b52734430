// One 128-byte directory entry, and element names: checking and ordering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/storage/format.h"
#include "platform/win/guid.h"
#include "platform/win/hresult.h"

namespace cfb {

// An element's name (at most kMaxNameChars units), kept in its entry: a directory of many entries
// is decoded without an allocation per name.
class ElementName {
 public:
  ElementName() = default;
  ElementName& operator=(std::u16string_view name) {
    assign(name.data(), name.size());
    return *this;
  }
  // Takes at most kMaxNameChars units.
  void assign(const char16_t* units, std::size_t count);

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  char16_t operator[](std::size_t i) const { return units_[i]; }
  const char16_t* c_str() const { return units_; }  // ends in a NUL
  std::u16string_view view() const { return {units_, length_}; }
  operator std::u16string_view() const { return view(); }  // NOLINT: reads as the name it holds
  friend bool operator==(const ElementName& a, std::u16string_view b) { return a.view() == b; }

 private:
  char16_t units_[kMaxNameChars + 1] = {};
  std::uint8_t length_ = 0;
};

struct DirEntry {
  ElementName name;
  std::uint8_t type = kTypeUnused;
  std::uint8_t color = kBlack;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  GUID clsid{};
  std::uint32_t stateBits = 0;
  std::uint64_t creationTime = 0;
  std::uint64_t modifiedTime = 0;
  std::uint32_t start = 0;
  std::uint64_t size = 0;

  bool IsStorage() const { return type == kTypeStorage || type == kTypeRoot; }
};

// Decoding never fails: a name without its terminator is cut at kMaxNameChars. In version 3 the
// size's upper 32 bits are ignored, as [MS-CFB] tells readers to.
void DecodeDirEntry(const std::uint8_t* bytes, bool version3, DirEntry* entry);
void EncodeDirEntry(const DirEntry& entry, std::uint8_t* bytes);

// S_OK, or STG_E_INVALIDNAME for a null or empty name, one over 31 units, or one holding
// '/', '\\', ':' or '!'.
HRESULT CheckElementName(const char16_t* name, std::u16string* out);

// The [MS-CFB] order: shorter names first, then unit by unit after upper-casing.
int CompareNames(std::u16string_view a, std::u16string_view b);

}  // namespace cfb
