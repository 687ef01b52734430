/*
 * Small system helpers: a table-driven CRC-32, character sets by language id, locale and user-name
 * queries, a device's resolution and a 45-degree snap. The CRC table is the only shared state,
 * built at compile time and rewritten to the same values by BuildCrc32Table.
 */
#include "support/utility.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "platform/win/sysinfo.h"

namespace {

constexpr DWORD kCrcPolynomial = 0x04C11DB7;

// Each entry is its byte moved to the top and run through eight steps of polynomial division;
// entry 1 reaches 0x80000000 after seven shifts, and the eighth leaves exactly kCrcPolynomial.
constexpr std::array<DWORD, 256> MakeCrcTable() {
  std::array<DWORD, 256> table{};
  for (DWORD i = 0; i < 256; ++i) {
    DWORD value = i << 24;
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 0x80000000u) != 0 ? (value << 1) ^ kCrcPolynomial : value << 1;
    table[i] = value;
  }
  return table;
}

// Built at compile time: the per-call rebuild the routine once did bought nothing.
constinit std::array<DWORD, 256> g_crcTable = MakeCrcTable();

struct LanguageCharset {
  WORD languageId;
  int charset;
};

constexpr int kAnsiCharset = 0;
constexpr int kArabicCharset = 178;

constexpr LanguageCharset kLanguageCharsets[] = {
    {0x0402, 204},  // Bulgarian: RUSSIAN_CHARSET
    {0x0419, 204},  // Russian
    {0x0404, 136},  // Chinese (Taiwan): CHINESEBIG5_CHARSET
    {0x0405, 238},  // Czech: EASTEUROPE_CHARSET
    {0x0415, 238},  // Polish
    {0x0408, 161},  // Greek: GREEK_CHARSET
    {0x040D, 177},  // Hebrew: HEBREW_CHARSET
    {0x0411, 128},  // Japanese: SHIFTJIS_CHARSET
    {0x0412, 129},  // Korean: HANGUL_CHARSET
    {0x041E, 222},  // Thai: THAI_CHARSET
    {0x0804, 134},  // Chinese (PRC): GB2312_CHARSET
    {0x0812, 130},  // Korean (Johab): JOHAB_CHARSET
};

// The low ten bits hold the primary language: 0x0C01 keeps 1 and lies within range, while 0x0001
// falls below it.
bool IsArabic(WORD languageId) {
  // 0x0401, 0x0801, ..., 0x4001: the primary language 0x01 in the sixteen Arabic countries.
  return (languageId & 0x03FF) == 0x0001 && languageId >= 0x0401 && languageId <= 0x4001;
}

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

void BuildCrc32Table() { g_crcTable = MakeCrcTable(); }

DWORD UpdateCrc32(DWORD crc, const void* data, int count) {
  if (data == nullptr || count <= 0) return crc;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // The top byte of crc, mixed with the next data byte, picks the table entry for the bits shifted
  // out.
  for (int i = 0; i < count; ++i) crc = (crc << 8) ^ g_crcTable[((crc >> 24) ^ bytes[i]) & 0xFF];
  return crc;
}

int IsWindowsNT() {
#ifdef _WIN32
  return 1;
#else
  return 0;
#endif
}

int GetRegisteredOwner(std::string* owner) { return GetLogonUserName(owner); }

int GetRegisteredOrganization(std::string* /*organization*/) { return 1; }

int GetLogonUserName(std::string* name) {
  char buffer[256];
  DWORD size = sizeof buffer;
  *name = GetUserNameA(buffer, &size) ? buffer : "";
  return 1;
}

int GetScreenDpi(HDC dc, double* dpiX, double* dpiY) {
  if (dc == nullptr) return 0;
  *dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  *dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  return 1;
}

int GetSystemCharset() { return GetCharsetOfLanguage(GetSystemDefaultLangID()); }

// Arabic is tested first because its many ids are not in the table; an id found nowhere gives
// ANSI.
int GetCharsetOfLanguage(WORD languageId) {
  if (IsArabic(languageId)) return kArabicCharset;
  for (const LanguageCharset& entry : kLanguageCharsets)
    if (entry.languageId == languageId) return entry.charset;
  return kAnsiCharset;
}

int GetMeasurementSystem() {
  char value[2];
  // LOCALE_IMEASURE holds one digit, 0 for metric and 1 for U.S.; the buffer fits that digit and
  // its NUL.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, value, sizeof value) == 0) return 0;
  if (value[0] == '0') return 1;
  if (value[0] == '1') return 2;
  return 0;
}

void SnapToAngle(int anchorX, int anchorY, int* x, int* y) {
  std::int64_t dx = *x - std::int64_t{anchorX};
  std::int64_t dy = *y - std::int64_t{anchorY};
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  // Halved distances decide the case: from anchor (0, 0), the point (3, 10) has 3 < 10 / 2 and
  // goes vertical to (0, 10), while (4, 6) passes neither test and goes diagonal to (6, 6).
  if (dx < dy / 2) {
    *x = anchorX;
  } else if (dy < dx / 2) {
    *y = anchorY;
  } else {
    std::int64_t d = std::max(dx, dy);
    *x = ClampToInt(*x < anchorX ? anchorX - d : anchorX + d);
    *y = ClampToInt(*y < anchorY ? anchorY - d : anchorY + d);
  }
}
