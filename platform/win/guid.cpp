/*
 * Converts GUIDs to and from the 38-character braced text. Parsing checks the braces and dashes at
 * fixed offsets, then reads each field's hex digits at known positions, and writes the GUID only
 * when every digit is valid.
 */
#include "platform/win/guid.h"

#include <cstdio>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false when any is not a hex digit.
bool ReadHex(std::string_view text, size_t pos, int digits, std::uint64_t* out) {
  std::uint64_t value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexValue(text[pos + i]);
    if (v < 0) return false;
    // Digits build up most significant first: "1A" gives 0x1, then 0x1A.
    value = (value << 4) | static_cast<unsigned>(v);
  }
  *out = value;
  return true;
}

}  // namespace

HRESULT GuidFromString(std::string_view text, GUID* guid) {
  // {01234567-0123-0123-0123-0123456789AB}
  if (guid == nullptr) return E_POINTER;
  // Dashes sit at 9, 14, 19 and 24; the exact length check makes every later index valid.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return CO_E_CLASSSTRING;
  std::uint64_t v1, v2, v3, v;
  if (!ReadHex(text, 1, 8, &v1) || !ReadHex(text, 10, 4, &v2) || !ReadHex(text, 15, 4, &v3))
    return CO_E_CLASSSTRING;
  GUID result{static_cast<DWORD>(v1), static_cast<WORD>(v2), static_cast<WORD>(v3), {}};
  // Data4[0] and Data4[1] lie at 20 and 22; after the dash at 24 the last six bytes start at 25
  // and step by 2.
  static constexpr size_t kData4Pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(text, kData4Pos[i], 2, &v)) return CO_E_CLASSSTRING;
    result.Data4[i] = static_cast<BYTE>(v);
  }
  *guid = result;
  return S_OK;
}

std::string GuidToString(REFGUID g) {
  // 38 characters plus the NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}
