/*
 * Maps a POSIX locale name such as "sr_RS@latin" to a Windows language id. The name is split into
 * language, country, code set and modifier. The short variant table is checked first, then the
 * language table, where an exact language and country pair wins, else the language's first row,
 * else US English. All comparisons ignore ASCII case.
 */
#include <string>

#include "platform/win/sysinfo.h"

namespace {

// One row of the language table: a language code, a country code and the Windows id for that pair.
struct LocaleLanguage {
  const char* language;
  const char* country;
  LANGID id;
};

// The first row of a language is its primary id, taken when the country is not listed.
constexpr LocaleLanguage kLanguages[] = {
    {"ar", "SA", 0x0401}, {"ar", "IQ", 0x0801},  {"ar", "EG", 0x0C01}, {"ar", "LY", 0x1001},
    {"ar", "DZ", 0x1401}, {"ar", "MA", 0x1801},  {"ar", "TN", 0x1C01}, {"ar", "OM", 0x2001},
    {"ar", "YE", 0x2401}, {"ar", "SY", 0x2801},  {"ar", "JO", 0x2C01}, {"ar", "LB", 0x3001},
    {"ar", "KW", 0x3401}, {"ar", "AE", 0x3801},  {"ar", "BH", 0x3C01}, {"ar", "QA", 0x4001},
    {"bg", "BG", 0x0402}, {"ca", "ES", 0x0403},  {"zh", "CN", 0x0804}, {"zh", "TW", 0x0404},
    {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004},  {"zh", "MO", 0x1404}, {"cs", "CZ", 0x0405},
    {"da", "DK", 0x0406}, {"de", "DE", 0x0407},  {"de", "CH", 0x0807}, {"de", "AT", 0x0C07},
    {"de", "LU", 0x1007}, {"de", "LI", 0x1407},  {"el", "GR", 0x0408}, {"en", "US", 0x0409},
    {"en", "GB", 0x0809}, {"en", "AU", 0x0C09},  {"en", "CA", 0x1009}, {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809}, {"en", "ZA", 0x1C09},  {"en", "JM", 0x2009}, {"en", "BZ", 0x2809},
    {"en", "TT", 0x2C09}, {"en", "ZW", 0x3009},  {"en", "PH", 0x3409}, {"en", "IN", 0x4009},
    {"en", "MY", 0x4409}, {"en", "SG", 0x4809},  {"es", "ES", 0x0C0A}, {"es", "MX", 0x080A},
    {"es", "GT", 0x100A}, {"es", "CR", 0x140A},  {"es", "PA", 0x180A}, {"es", "DO", 0x1C0A},
    {"es", "VE", 0x200A}, {"es", "CO", 0x240A},  {"es", "PE", 0x280A}, {"es", "AR", 0x2C0A},
    {"es", "EC", 0x300A}, {"es", "CL", 0x340A},  {"es", "UY", 0x380A}, {"es", "PY", 0x3C0A},
    {"es", "BO", 0x400A}, {"es", "SV", 0x440A},  {"es", "HN", 0x480A}, {"es", "NI", 0x4C0A},
    {"es", "PR", 0x500A}, {"es", "US", 0x540A},  {"fi", "FI", 0x040B}, {"fr", "FR", 0x040C},
    {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C},  {"fr", "CH", 0x100C}, {"fr", "LU", 0x140C},
    {"fr", "MC", 0x180C}, {"he", "IL", 0x040D},  {"iw", "IL", 0x040D}, {"hu", "HU", 0x040E},
    {"is", "IS", 0x040F}, {"it", "IT", 0x0410},  {"it", "CH", 0x0810}, {"ja", "JP", 0x0411},
    {"ko", "KR", 0x0412}, {"nl", "NL", 0x0413},  {"nl", "BE", 0x0813}, {"nb", "NO", 0x0414},
    {"no", "NO", 0x0414}, {"nn", "NO", 0x0814},  {"pl", "PL", 0x0415}, {"pt", "BR", 0x0416},
    {"pt", "PT", 0x0816}, {"rm", "CH", 0x0417},  {"ro", "RO", 0x0418}, {"ro", "MD", 0x0818},
    {"ru", "RU", 0x0419}, {"ru", "MD", 0x0819},  {"hr", "HR", 0x041A}, {"hr", "BA", 0x101A},
    {"sr", "RS", 0x281A}, {"sr", "ME", 0x301A},  {"bs", "BA", 0x141A}, {"sk", "SK", 0x041B},
    {"sq", "AL", 0x041C}, {"sv", "SE", 0x041D},  {"sv", "FI", 0x081D}, {"th", "TH", 0x041E},
    {"tr", "TR", 0x041F}, {"ur", "PK", 0x0420},  {"ur", "IN", 0x0820}, {"id", "ID", 0x0421},
    {"uk", "UA", 0x0422}, {"be", "BY", 0x0423},  {"sl", "SI", 0x0424}, {"et", "EE", 0x0425},
    {"lv", "LV", 0x0426}, {"lt", "LT", 0x0427},  {"tg", "TJ", 0x0428}, {"fa", "IR", 0x0429},
    {"vi", "VN", 0x042A}, {"hy", "AM", 0x042B},  {"az", "AZ", 0x042C}, {"eu", "ES", 0x042D},
    {"mk", "MK", 0x042F}, {"af", "ZA", 0x0436},  {"ka", "GE", 0x0437}, {"fo", "FO", 0x0438},
    {"hi", "IN", 0x0439}, {"mt", "MT", 0x043A},  {"ga", "IE", 0x083C}, {"ms", "MY", 0x043E},
    {"ms", "BN", 0x083E}, {"kk", "KZ", 0x043F},  {"ky", "KG", 0x0440}, {"sw", "KE", 0x0441},
    {"uz", "UZ", 0x0443}, {"tt", "RU", 0x0444},  {"bn", "IN", 0x0445}, {"bn", "BD", 0x0845},
    {"pa", "IN", 0x0446}, {"gu", "IN", 0x0447},  {"ta", "IN", 0x0449}, {"te", "IN", 0x044A},
    {"kn", "IN", 0x044B}, {"ml", "IN", 0x044C},  {"mr", "IN", 0x044E}, {"mn", "MN", 0x0450},
    {"cy", "GB", 0x0452}, {"km", "KH", 0x0453},  {"lo", "LA", 0x0454}, {"gl", "ES", 0x0456},
    {"si", "LK", 0x045B}, {"am", "ET", 0x045E},  {"ne", "NP", 0x0461}, {"fy", "NL", 0x0462},
    {"ps", "AF", 0x0463}, {"fil", "PH", 0x0464}, {"lb", "LU", 0x046E}, {"ug", "CN", 0x0480},
    {"gd", "GB", 0x0491},
};

// Scripts and code sets that change the id of a language and country.
struct LocaleVariant {
  const char* language;
  const char* country;
  const char* marker;  // the modifier after '@', or the code set after '.'
  LANGID id;
};

// Checked before kLanguages, because the plain row for the same language and country would match
// first: "sr_RS@latin" would give 0x281A instead of 0x241A.
constexpr LocaleVariant kVariants[] = {
    {"sr", "RS", "latin", 0x241A},
    {"sr", "ME", "latin", 0x2C1A},
    {"uz", "UZ", "cyrillic", 0x0843},
    {"ko", "KR", "johab", 0x0812},
};

// Folds only ASCII A to Z, so the result never depends on the process locale; lengths must match,
// so "en" never equals "eng".
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "ll_CC.codeset@modifier": each part after the language is optional.
struct LocaleParts {
  std::string_view language, country, codeset, modifier;
};

// Parts are cut off from the right: "sr_RS.UTF-8@latin" gives modifier "latin", codeset "UTF-8",
// language "sr" and country "RS". A name with no underscore, such as "C", leaves the country
// empty. The views point into the caller's text, which must outlive them.
LocaleParts SplitLocaleName(std::string_view name) {
  LocaleParts parts;
  size_t at = name.find('@');
  if (at != std::string_view::npos) {
    parts.modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    parts.codeset = name.substr(dot + 1);
    name = name.substr(0, dot);
  }
  size_t underscore = name.find('_');
  parts.language = name.substr(0, underscore);
  if (underscore != std::string_view::npos) parts.country = name.substr(underscore + 1);
  return parts;
}

}  // namespace

// A variant matches when either the modifier or the code set names its marker, so "ko_KR.johab"
// and "ko_KR@johab" both give 0x0812; an empty part never matches, since every marker is
// non-empty.
LANGID LanguageIdFromLocaleName(std::string_view localeName) {
  LocaleParts parts = SplitLocaleName(localeName);
  for (const LocaleVariant& v : kVariants)
    if (SameText(parts.language, v.language) && SameText(parts.country, v.country) &&
        (SameText(parts.modifier, v.marker) || SameText(parts.codeset, v.marker)))
      return v.id;
  // The first row seen for the language gives its primary id: "de_BE" has no row and gets 0x0407
  // from "de_DE", and "en" alone gets 0x0409. Zero marks that nothing matched, since no row uses
  // it; an unknown or empty language ends at kLangEnglishUS. Spellings such as "he" and "iw" share
  // one id.
  LANGID primary = 0;
  for (const LocaleLanguage& entry : kLanguages) {
    if (!SameText(parts.language, entry.language)) continue;
    if (SameText(parts.country, entry.country)) return entry.id;
    if (primary == 0) primary = entry.id;
  }
  return primary != 0 ? primary : kLangEnglishUS;
}
