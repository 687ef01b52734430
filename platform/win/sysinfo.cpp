/*
 * Answers Windows-style user and locale queries from the POSIX environment and the C library.
 * Locale names come from environment variables read on every call. The measurement system comes
 * from the C library's locale data, falling back to the country part of the name. The user name
 * comes from the password database, falling back to USER and LOGNAME.
 */
#include "platform/win/sysinfo.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/codepage.h"

namespace {

// The locale the environment names for a category, as setlocale(category, "") would take it.
std::string EnvironmentLocale(const char* categoryVariable) {
  // Unset and empty variables are both skipped; with none set the result is "C".
  for (const char* name : {"LC_ALL", categoryVariable, "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Only a few countries measure in U.S. units; used when the locale's own data isn't installed.
bool CountryUsesUSUnits(const std::string& localeName) {
  size_t underscore = localeName.find('_');
  if (underscore == std::string::npos) return false;
  // For "en_US.UTF-8" the underscore is at 2 and the two bytes after it give "US".
  std::string country = localeName.substr(underscore + 1, 2);
  return country == "US" || country == "LR" || country == "MM";
}

// 1 metric, 2 U.S., as the C library's LC_MEASUREMENT data gives it.
int MeasurementOfLocale(const std::string& localeName) {
#ifdef _NL_MEASUREMENT_MEASUREMENT
  if (locale_t locale = newlocale(LC_MEASUREMENT_MASK, localeName.c_str(), locale_t{})) {
    int value = static_cast<unsigned char>(nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale)[0]);
    freelocale(locale);
    // Any other value, or a locale that can't be loaded, falls back to the country test.
    if (value == 1 || value == 2) return value;
  }
#endif
  return CountryUsesUSUnits(localeName) ? 2 : 1;
}

std::string ProcessUserName() {
  long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to give, so a fixed size is used then.
  std::vector<char> buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr)
    return found->pw_name;
  for (const char* name : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  return {};
}

int CopyOut(const std::string& text, char* data, int size) {
  int needed = static_cast<int>(text.size()) + 1;
  // Size 0 only asks: for "1" that is 2 bytes with the NUL.
  if (size == 0) return needed;
  if (data == nullptr || size < needed) return 0;
  std::memcpy(data, text.c_str(), static_cast<size_t>(needed));
  return needed;
}

}  // namespace

LANGID GetSystemDefaultLangID() { return LanguageIdFromLocaleName(EnvironmentLocale("LC_CTYPE")); }

LANGID GetUserDefaultLangID() { return GetSystemDefaultLangID(); }

int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int size) {
  if (type != LOCALE_IMEASURE || size < 0) return 0;
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT) return 0;
  int measurement = MeasurementOfLocale(EnvironmentLocale("LC_MEASUREMENT"));
  // A C library value of 2 (U.S.) becomes "1", anything else "0".
  return CopyOut(measurement == 2 ? "1" : "0", data, size);
}

BOOL GetUserNameA(char* buffer, DWORD* size) {
  if (size == nullptr) return FALSE;
  std::string name = Utf8ToAnsi(ProcessUserName());
  // An unknown user fails without touching *size.
  if (name.empty()) return FALSE;
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}
