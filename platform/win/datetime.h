// Local time and its formatting in the user's locale, shaped like the Windows calls.
#pragma once

#include "platform/win/types.h"

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1 to 12
  WORD wDayOfWeek;  // 0 is Sunday
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

using LCID = DWORD;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr DWORD DATE_SHORTDATE = 0x1;
constexpr DWORD DATE_LONGDATE = 0x2;
constexpr DWORD TIME_NOSECONDS = 0x2;

void GetLocalTime(SYSTEMTIME* time);

// The date or time (the current one for a null time) in the user's locale (LC_TIME, LC_ALL or
// LANG), as ANSI text. format must be null: only the locale's own forms are offered. Returns the
// bytes written with the NUL, the size needed when size is 0, and 0 when it does not fit.
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, const char* format,
                   char* buffer, int size);
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* format,
                   char* buffer, int size);
