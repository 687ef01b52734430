/*
 * Builds Windows-style date and time strings from the C library's locale data. GetDateFormatA and
 * GetTimeFormatA pick a strftime pattern from the user's LC_TIME settings, and Format fills a
 * std::tm from the SYSTEMTIME or the current local time, renders it, turns UTF-8 output into the
 * ANSI code page and applies the Windows buffer-size rules. Each call opens and frees its own
 * locale object, so calls share no state.
 */
#include "platform/win/datetime.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstring>
#include <ctime>
#include <string>

#include "platform/win/codepage.h"

namespace {

// The user's time locale, or the C locale when it is not installed.
class UserTimeLocale {
 public:
  // The empty name takes the locale named by the environment; when that one is not installed
  // newlocale returns zero and the C locale stands in.
  UserTimeLocale() {
    locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale_ == static_cast<locale_t>(0))
      locale_ = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }
  ~UserTimeLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

// A null time reads the clock once, so every field comes from the same instant.
std::tm ToTm(const SYSTEMTIME* time) {
  SYSTEMTIME now;
  if (time == nullptr) {
    GetLocalTime(&now);
    time = &now;
  }
  std::tm tm{};
  tm.tm_year = time->wYear - 1900;
  tm.tm_mon = time->wMonth - 1;
  tm.tm_mday = time->wDay;
  tm.tm_wday = time->wDayOfWeek;
  tm.tm_hour = time->wHour;
  tm.tm_min = time->wMinute;
  tm.tm_sec = time->wSecond;
  return tm;
}

// The locale's time form without its seconds ("%H:%M:%S" -> "%H:%M").
std::string WithoutSeconds(std::string format) {
  // Shorthands that hide seconds are spelled out first, or the %S search below would miss them.
  for (auto [shorthand, expanded] :
       {std::pair{"%r", "%I:%M:%S %p"}, std::pair{"%T", "%H:%M:%S"}, std::pair{"%X", "%H:%M:%S"}}) {
    for (size_t at; (at = format.find(shorthand)) != std::string::npos;)
      format.replace(at, 2, expanded);
  }
  // Each %S goes together with the one separator before it, unless that is a space or a '%': in
  // "%H:%M:%S" the %S sits at 6, the ':' at 5 goes too, giving "%H:%M"; "%I:%M:%S %p" becomes
  // "%I:%M %p".
  for (size_t at; (at = format.find("%S")) != std::string::npos;) {
    size_t from = at;
    if (from > 0 && format[from - 1] != '%' && format[from - 1] != ' ') --from;
    format.erase(from, at + 2 - from);
  }
  return format;
}

int Format(const char* format, const SYSTEMTIME* time, char* buffer, int size) {
  UserTimeLocale locale;
  std::tm tm = ToTm(time);
  char text[256];
  // strftime_l returns 0 when the text would pass 255 bytes, which leaves an empty result.
  size_t length = strftime_l(text, sizeof text, format, &tm, locale.get());
  std::string result(text, length);
  // A UTF-8 locale spells month and day names in UTF-8; they are brought to ANSI so the result
  // keeps the A calls' contract.
  if (std::strcmp(nl_langinfo_l(CODESET, locale.get()), "UTF-8") == 0) result = Utf8ToAnsi(result);
  int needed = static_cast<int>(result.size()) + 1;
  // The count includes the NUL; a null or too small buffer gets 0, never a cut-off string.
  if (size == 0) return needed;
  if (buffer == nullptr || size < needed) return 0;
  std::memcpy(buffer, result.c_str(), needed);
  return needed;
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  localtime_r(&now.tv_sec, &tm);
  *time = {static_cast<WORD>(tm.tm_year + 1900), static_cast<WORD>(tm.tm_mon + 1),
           static_cast<WORD>(tm.tm_wday),        static_cast<WORD>(tm.tm_mday),
           static_cast<WORD>(tm.tm_hour),        static_cast<WORD>(tm.tm_min),
           static_cast<WORD>(tm.tm_sec),         static_cast<WORD>(now.tv_nsec / 1000000)};
}

int GetDateFormatA(LCID, DWORD flags, const SYSTEMTIME* date, const char* format, char* buffer,
                   int size) {
  if (format != nullptr) return 0;
  UserTimeLocale locale;
  // The long date is a fixed weekday, day, month name and year pattern; the short one is the
  // locale's D_FMT.
  std::string form = (flags & DATE_LONGDATE) ? "%A, %e %B %Y" : nl_langinfo_l(D_FMT, locale.get());
  return Format(form.c_str(), date, buffer, size);
}

int GetTimeFormatA(LCID, DWORD flags, const SYSTEMTIME* time, const char* format, char* buffer,
                   int size) {
  if (format != nullptr) return 0;
  UserTimeLocale locale;
  std::string form = nl_langinfo_l(T_FMT, locale.get());
  // A locale with no T_FMT text falls back to the 24-hour form.
  if (form.empty()) form = "%H:%M:%S";
  if (flags & TIME_NOSECONDS) form = WithoutSeconds(form);
  return Format(form.c_str(), time, buffer, size);
}
