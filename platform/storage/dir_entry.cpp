/*
 * Converts directory entries to and from their 128-byte little-endian layout at fixed offsets,
 * checks element names given by callers, and defines the order of names. Decoding bounds the name
 * by the stored byte length, by kMaxNameChars and by the first NUL. Encoding zeroes the whole
 * entry first, so name units past the name and any gaps are written as zero. CompareNames is the
 * order the directory trees are sorted and searched by.
 */
#include "platform/storage/dir_entry.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/storage/upper_case.h"
#include "platform/win/le.h"

namespace cfb {

// A longer input is cut at kMaxNameChars. The rest of the array is filled with NULs so that c_str
// ends in one and no units of an earlier name remain.
void ElementName::assign(const char16_t* units, std::size_t count) {
  length_ = static_cast<std::uint8_t>(std::min(count, kMaxNameChars));
  std::copy(units, units + length_, units_);
  std::fill(units_ + length_, std::end(units_), u'\0');
}

void DecodeDirEntry(const std::uint8_t* bytes, bool version3, DirEntry* entry) {
  DirEntry& e = *entry;
  std::size_t nameBytes = GetU16(bytes + kOffNameLength);
  // The stored length counts bytes including the terminator: 10 bytes give 4 units, and 0 or 1
  // give an empty name.
  std::size_t length = std::min(nameBytes >= 2 ? nameBytes / 2 - 1 : 0, kMaxNameChars);
  char16_t units[kMaxNameChars];
  std::size_t n = 0;
  for (; n < length; ++n) {
    units[n] = static_cast<char16_t>(GetU16(bytes + kOffName + 2 * n));
    if (units[n] == 0) break;
  }
  e.name.assign(units, n);
  e.type = bytes[kOffObjectType];
  e.color = bytes[kOffColor];
  e.left = GetU32(bytes + kOffLeft);
  e.right = GetU32(bytes + kOffRight);
  e.child = GetU32(bytes + kOffChild);
  e.clsid.Data1 = GetU32(bytes + kOffEntryClsid);
  e.clsid.Data2 = GetU16(bytes + kOffEntryClsid + 4);
  e.clsid.Data3 = GetU16(bytes + kOffEntryClsid + 6);
  std::memcpy(e.clsid.Data4, bytes + kOffEntryClsid + 8, 8);
  e.stateBits = GetU32(bytes + kOffStateBits);
  e.creationTime = GetU64(bytes + kOffCreationTime);
  e.modifiedTime = GetU64(bytes + kOffModifiedTime);
  e.start = GetU32(bytes + kOffStartSector);
  e.size = GetU64(bytes + kOffStreamSize);
  if (version3) e.size &= 0xFFFFFFFFu;
}

void EncodeDirEntry(const DirEntry& e, std::uint8_t* bytes) {
  std::memset(bytes, 0, kDirEntrySize);
  for (std::size_t i = 0; i < e.name.size(); ++i) PutU16(bytes + kOffName + 2 * i, e.name[i]);
  // Unused entries store length 0. Others store bytes including the terminator, so "ab" stores 6.
  PutU16(bytes + kOffNameLength,
         e.type == kTypeUnused ? 0 : static_cast<std::uint16_t>(2 * (e.name.size() + 1)));
  bytes[kOffObjectType] = e.type;
  bytes[kOffColor] = e.color;
  PutU32(bytes + kOffLeft, e.left);
  PutU32(bytes + kOffRight, e.right);
  PutU32(bytes + kOffChild, e.child);
  PutU32(bytes + kOffEntryClsid, e.clsid.Data1);
  PutU16(bytes + kOffEntryClsid + 4, e.clsid.Data2);
  PutU16(bytes + kOffEntryClsid + 6, e.clsid.Data3);
  std::memcpy(bytes + kOffEntryClsid + 8, e.clsid.Data4, 8);
  PutU32(bytes + kOffStateBits, e.stateBits);
  PutU64(bytes + kOffCreationTime, e.creationTime);
  PutU64(bytes + kOffModifiedTime, e.modifiedTime);
  PutU32(bytes + kOffStartSector, e.start);
  PutU64(bytes + kOffStreamSize, e.size);
}

// The length is counted during the scan, so an overlong name is rejected after kMaxNameChars + 1
// units without reading the rest.
HRESULT CheckElementName(const char16_t* name, std::u16string* out) {
  if (name == nullptr) return STG_E_INVALIDPOINTER;
  std::size_t n = 0;
  while (name[n] != 0) {
    char16_t c = name[n];
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
    if (++n > kMaxNameChars) return STG_E_INVALIDNAME;
  }
  if (n == 0) return STG_E_INVALIDNAME;
  out->assign(name, n);
  return S_OK;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  // Length decides first, so "zz" sorts before "aaa".
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;  // names mostly share long runs: skip the mapping there
    // Only units that differ are upper-cased, so identical names compare equal without any
    // mapping.
    char16_t x = SimpleUpperCase(a[i]);
    char16_t y = SimpleUpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace cfb
