// One 128-byte directory entry, and element names: checking and ordering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/storage/format.h"
#include "platform/win/guid.h"
#include "platform/win/hresult.h"

namespace cfb {

struct DirEntry {
  std::u16string name;  // at most kMaxNameChars units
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
DirEntry DecodeDirEntry(const std::uint8_t* bytes, bool version3);
void EncodeDirEntry(const DirEntry& entry, std::uint8_t* bytes);

// S_OK, or STG_E_INVALIDNAME for a null or empty name, one over 31 units, or one holding
// '/', '\\', ':' or '!'.
HRESULT CheckElementName(const char16_t* name, std::u16string* out);

// The [MS-CFB] order: shorter names first, then unit by unit after upper-casing.
int CompareNames(std::u16string_view a, std::u16string_view b);

}  // namespace cfb
