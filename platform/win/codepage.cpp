/*
 * Emulates the Windows code-page conversion calls on top of iconv. The ANSI code page is decided
 * once per process, from an override variable or the locale, and the conversion entry points
 * resolve the CP_ACP-style aliases to it before converting through UTF-16LE. Converters are opened
 * lazily and cached per thread, pure 7-bit text skips iconv, and bytes or characters iconv rejects
 * are replaced instead of failing the call. Lead-byte tests, a per-thread upper-case table and a
 * byte-wise comparison serve the double-byte-aware string helpers.
 */
#include "platform/win/codepage.h"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct LanguagePage {
  const char* language;
  UINT codePage;
};

// Windows' choice of ANSI code page by language; anything not listed takes 1252.
constexpr LanguagePage kLanguagePages[] = {
    {"cs", 1250}, {"pl", 1250}, {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
    {"ro", 1250}, {"sq", 1250}, {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"bg", 1251},
    {"be", 1251}, {"sr", 1251}, {"mk", 1251}, {"kk", 1251}, {"ky", 1251}, {"tt", 1251},
    {"mn", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254}, {"he", 1255},
    {"iw", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257},
    {"lt", 1257}, {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},
};

// Takes the first non-empty value of LC_ALL, LC_CTYPE and LANG and keeps the part before '_', '.'
// or '@' as the language. For example "ru_RU.UTF-8" gives "ru" and 1251, while an unset
// environment gives an empty language and 1252.
UINT CodePageFromLocale() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string locale;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  std::string language = locale.substr(0, locale.find_first_of("_.@"));
  // Chinese splits by region: zh with _TW, _HK or _MO takes 950, and any other zh takes 936.
  if (language == "zh") {
    bool traditional = locale.find("_TW") != std::string::npos ||
                       locale.find("_HK") != std::string::npos ||
                       locale.find("_MO") != std::string::npos;
    return traditional ? 950 : 936;
  }
  for (const LanguagePage& entry : kLanguagePages)
    if (language == entry.language) return entry.codePage;
  return 1252;
}

bool IsSupportedCodePage(UINT codePage) {
  // Probes iconv by opening a converter to UTF-16LE and closing it at once.
  iconv_t cd = iconv_open("UTF-16LE", ("CP" + std::to_string(codePage)).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

UINT DecideCodePage() {
  // The variable must be a whole decimal number from 1 to 65535 that is CP_UTF8 or a page iconv
  // can open. Anything else, trailing text such as "1252x" included, falls back to the locale.
  if (const char* forced = std::getenv("KV_ANSI_CODEPAGE")) {
    char* end = nullptr;
    unsigned long value = std::strtoul(forced, &end, 10);
    if (end != forced && *end == '\0' && value > 0 && value < 65536 &&
        (value == CP_UTF8 || IsSupportedCodePage(static_cast<UINT>(value))))
      return static_cast<UINT>(value);
  }
  return CodePageFromLocale();
}

std::mutex g_mutex;
// Zero means not decided yet; GetACP fills it in once.
std::atomic<UINT> g_codePage{0};

UINT Resolve(UINT codePage) {
  // CP_ACP, CP_THREAD_ACP and CP_OEMCP all map to the decided ANSI page; any other value passes
  // through unchanged.
  return (codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_OEMCP) ? GetACP()
                                                                                   : codePage;
}

std::string IconvName(UINT codePage) {
  if (codePage == CP_UTF8) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

// One open converter per direction and code page, kept for the thread's life.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

iconv_t GetConverter(const std::string& to, const std::string& from) {
  // Keyed by "to<from". A failed open is cached too, so the same thread does not retry a code page
  // iconv lacks.
  thread_local std::map<std::string, std::unique_ptr<Converter>> cache;
  auto& slot = cache[to + "<" + from];
  if (!slot) slot = std::make_unique<Converter>(to, from);
  if (!slot->ok()) return reinterpret_cast<iconv_t>(-1);
  // A cached converter may carry shift state from its previous use, so each use starts from the
  // initial state.
  iconv(slot->get(), nullptr, nullptr, nullptr, nullptr);  // reset shift state
  return slot->get();
}

// Windows' ANSI code pages and UTF-8 keep 7-bit bytes as the same code points: text of those
// alone needs no converter (most element names and paths).
bool KeepsAscii(UINT codePage) {
  return codePage == CP_UTF8 || codePage == 874 || codePage == 932 || codePage == 936 ||
         codePage == 949 || codePage == 950 || (codePage >= 1250 && codePage <= 1258);
}

bool ToWide(UINT codePage, std::string_view in, std::u16string* out) {
  out->clear();
  if (KeepsAscii(codePage) &&
      std::all_of(in.begin(), in.end(), [](char c) { return (c & 0x80) == 0; })) {
    out->assign(in.begin(), in.end());
    return true;
  }
  iconv_t cd = GetConverter("UTF-16LE", IconvName(codePage));
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  // Allows four output bytes per input byte plus slack. If iconv still runs out of room (E2BIG),
  // the loop drains the buffer and calls again from where it stopped.
  std::vector<char> buffer(in.size() * 4 + 8);
  while (srcLeft > 0) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    size_t produced = buffer.size() - dstLeft;
    // Each pair of output bytes becomes one UTF-16 unit, low byte first.
    for (size_t i = 0; i + 1 < produced; i += 2)
      out->push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                           (static_cast<unsigned char>(buffer[i + 1]) << 8)));
    // An invalid or truncated sequence is not fatal: the offending byte is emitted as the unit of
    // the same value and skipped, and the converter is reset. For example, a rejected 0x81 becomes
    // U+0081.
    if (rc == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      out->push_back(static_cast<char16_t>(static_cast<unsigned char>(*src)));
      ++src;
      --srcLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      return false;
    }
  }
  return true;
}

bool FromWide(UINT codePage, std::u16string_view in, const char* defaultChar, std::string* out,
              bool* usedDefault) {
  out->clear();
  *usedDefault = false;
  // Same shortcut in this direction: when every unit is below 0x80, each becomes one byte.
  if (KeepsAscii(codePage) &&
      std::all_of(in.begin(), in.end(), [](char16_t c) { return c < 0x80; })) {
    out->assign(in.begin(), in.end());
    return true;
  }
  iconv_t cd = GetConverter(IconvName(codePage), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string bytes;
  // The UTF-16 input is laid out as little-endian bytes to match the UTF-16LE source encoding.
  bytes.reserve(in.size() * 2);
  for (char16_t c : in) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  char* src = bytes.data();
  size_t srcLeft = bytes.size();
  std::vector<char> buffer(in.size() * 4 + 8);
  while (srcLeft > 0) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out->append(buffer.data(), buffer.size() - dstLeft);
    if (rc == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      // Skip one character: a surrogate pair counts as one.
      size_t skip = 2;
      unsigned unit =
          static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8);
      // A high surrogate with at least one more unit after it skips four bytes, so one replacement
      // stands for the whole pair.
      if (unit >= 0xD800 && unit < 0xDC00 && srcLeft >= 4) skip = 4;
      // A null defaultChar means "?"; the replacement string is appended whole, whatever its
      // length.
      out->append(defaultChar ? defaultChar : "?");
      *usedDefault = true;
      src += skip;
      srcLeft -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      return false;
    }
  }
  return true;
}

}  // namespace

UINT GetACP() {
  // Asked for per byte by the multibyte helpers: no lock once decided.
  UINT decided = g_codePage.load(std::memory_order_acquire);
  if (decided != 0) return decided;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Checked again under the mutex, so concurrent first callers decide only once.
  if (g_codePage.load(std::memory_order_relaxed) == 0)
    g_codePage.store(DecideCodePage(), std::memory_order_release);
  return g_codePage.load(std::memory_order_relaxed);
}

void SetAnsiCodePageForTesting(UINT codePage) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Zero reruns the decision from the environment; any other value is stored as given, without the
  // checks DecideCodePage applies.
  g_codePage.store(codePage == 0 ? DecideCodePage() : codePage, std::memory_order_release);
}

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, const char* src, int srcBytes, WCHAR* dst,
                        int dstChars) {
  // Zero signals failure, both here and for a failed conversion below.
  if (src == nullptr || srcBytes < -1 || dstChars < 0) return 0;
  // With -1 the terminating null is converted and counted too, so "abc" gives 4 units.
  size_t length = srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes);
  std::u16string wide;
  if (!ToWide(Resolve(codePage), std::string_view(src, length), &wide)) return 0;
  // A zero buffer size only asks for the needed length; a buffer that is too small returns 0 and
  // nothing is written.
  if (dstChars == 0) return static_cast<int>(wide.size());
  if (dst == nullptr || wide.size() > static_cast<size_t>(dstChars)) return 0;
  std::memcpy(dst, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const WCHAR* src, int srcChars, char* dst,
                        int dstBytes, const char* defaultChar, BOOL* usedDefault) {
  if (src == nullptr || srcChars < -1 || dstBytes < 0) return 0;
  size_t length = srcChars;
  // As in the narrow direction, -1 counts the terminator.
  if (srcChars == -1) length = std::char_traits<char16_t>::length(src) + 1;
  std::string narrow;
  bool replaced = false;
  if (!FromWide(Resolve(codePage), std::u16string_view(src, length), defaultChar, &narrow,
                &replaced))
    return 0;
  // Set only when the conversion itself succeeded.
  if (usedDefault != nullptr) *usedDefault = replaced ? TRUE : FALSE;
  if (dstBytes == 0) return static_cast<int>(narrow.size());
  if (dst == nullptr || narrow.size() > static_cast<size_t>(dstBytes)) return 0;
  std::memcpy(dst, narrow.data(), narrow.size());
  return static_cast<int>(narrow.size());
}

std::u16string AnsiToWide(std::string_view text, UINT codePage) {
  std::u16string wide;
  // The success flag is ignored; when no converter could be opened, the result is empty.
  ToWide(Resolve(codePage), text, &wide);
  return wide;
}

std::string WideToAnsi(std::u16string_view text, UINT codePage) {
  std::string narrow;
  bool replaced = false;
  FromWide(Resolve(codePage), text, nullptr, &narrow, &replaced);
  return narrow;
}

std::string AnsiToUtf8(std::string_view text) {
  std::u16string wide = AnsiToWide(text);
  std::string utf8;
  bool replaced = false;
  FromWide(CP_UTF8, wide, nullptr, &utf8, &replaced);
  return utf8;
}

// Both directions pass through UTF-16; characters the ANSI page lacks come out as "?".
std::string Utf8ToAnsi(std::string_view text) {
  std::u16string wide;
  ToWide(CP_UTF8, text, &wide);
  return WideToAnsi(wide);
}

bool IsDBCSLeadByte(BYTE byte) { return IsDBCSLeadByteEx(GetACP(), byte); }

bool IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
  // Lead-byte ranges for the four double-byte pages; every other page, UTF-8 included, reports no
  // lead bytes.
  switch (codePage) {
    case 932:
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950:
      return byte >= 0x81 && byte <= 0xFE;
    default:
      return false;
  }
}

size_t MbsFitLength(std::string_view text, size_t maxBytes) {
  const UINT codePage = GetACP();
  // 0x81 is a lead byte in each of the double-byte pages, so testing it tells them from
  // single-byte pages, where the result is simply the smaller length.
  if (!IsDBCSLeadByteEx(codePage, 0x81)) return std::min(text.size(), maxBytes);  // single-byte
  size_t pos = 0;
  // Never splits a pair. In 932, "A" followed by 0x82 0xA0 with maxBytes 2 stops after "A" and
  // returns 1; a lead byte at the end of the text with no trail byte is also dropped.
  while (pos < text.size()) {
    size_t width = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[pos])) ? 2 : 1;
    if (pos + width > maxBytes || pos + width > text.size()) break;
    pos += width;
  }
  return pos;
}

namespace {

// Upper-case form of each single byte of the current code page (identity for lead bytes).
const std::array<BYTE, 256>& UpperTable() {
  // Per thread; rebuilt only when GetACP returns a different page, as after
  // SetAnsiCodePageForTesting.
  thread_local UINT tableCodePage = 0;
  thread_local std::array<BYTE, 256> table{};
  UINT codePage = GetACP();
  if (tableCodePage == codePage) return table;
  for (int b = 0; b < 256; ++b) {
    table[b] = static_cast<BYTE>(b);
    if (b < 0x80) {
      if (b >= 'a' && b <= 'z') table[b] = static_cast<BYTE>(b - 'a' + 'A');
      continue;
    }
    // Lead bytes, and every high byte under UTF-8, stay unchanged; other bytes are round-tripped
    // through UTF-16 and towupper.
    if (IsDBCSLeadByte(static_cast<BYTE>(b)) || codePage == CP_UTF8) continue;
    char single = static_cast<char>(b);
    std::u16string wide = AnsiToWide(std::string_view(&single, 1), codePage);
    if (wide.size() != 1) continue;
    // Tries a C.UTF-8 locale once per process; without it, towupper of the global locale is used.
    static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    wint_t up = unicode ? towupper_l(static_cast<wint_t>(wide[0]), unicode)
                        : std::towupper(static_cast<wint_t>(wide[0]));
    char16_t upper = static_cast<char16_t>(up);
    if (upper == wide[0]) continue;
    std::string back = WideToAnsi(std::u16string_view(&upper, 1), codePage);
    // A byte is changed only when its upper-case form maps back to a single byte other than the
    // replacement "?".
    if (back.size() == 1 && back != "?") table[b] = static_cast<BYTE>(back[0]);
  }
  tableCodePage = codePage;
  return table;
}

int CompareBytes(const char* a, const char* b, bool ignoreCase) {
  const UINT codePage = GetACP();
  // The table is fetched once per comparison, not once per byte.
  const std::array<BYTE, 256>* upper = ignoreCase ? &UpperTable() : nullptr;
  const BYTE* p = reinterpret_cast<const BYTE*>(a);
  const BYTE* q = reinterpret_cast<const BYTE*>(b);
  while (true) {
    BYTE c = *p, d = *q;
    // A double-byte character is compared unfolded: a mismatch in either byte decides.
    if (c != 0 && IsDBCSLeadByteEx(codePage, c)) {
      // Both halves of a double-byte character are compared as they are.
      if (c != d) return c < d ? -1 : 1;
      ++p, ++q;
      // If either trail byte is the terminator, the shorter string sorts first, or both end
      // together and compare equal.
      if (*p == 0 || *q == 0 || *p != *q) return *p < *q ? -1 : (*p > *q ? 1 : 0);
      ++p, ++q;
      continue;
    }
    if (upper != nullptr) {
      // Case folding applies only to single-byte characters, through the table.
      c = (*upper)[c];
      d = (*upper)[d];
    }
    if (c != d) return c < d ? -1 : 1;
    // Both strings ended at the same point.
    if (c == 0) return 0;
    ++p, ++q;
  }
}

}  // namespace

// Both return -1, 0 or 1, with bytes compared as unsigned values.
int MbsCompare(const char* a, const char* b) { return CompareBytes(a, b, false); }
int MbsCompareNoCase(const char* a, const char* b) { return CompareBytes(a, b, true); }
