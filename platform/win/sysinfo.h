// Queries about the machine's user and locale, shaped like the Windows calls.
//
// The locale is the POSIX one of the environment: the language id is the Windows id of the
// language and country named by LC_ALL, LC_CTYPE or LANG (the same order the ANSI code page is
// picked in), and the measurement system is that of LC_ALL, LC_MEASUREMENT or LANG.
#pragma once

#include <string_view>

#include "platform/win/types.h"

using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCTYPE LOCALE_IMEASURE = 13;  // "0" metric, "1" U.S.

// English (U.S.): what the C and POSIX locales, and names no table knows, stand for.
constexpr LANGID kLangEnglishUS = 0x0409;

// The Windows language id of a POSIX locale name such as "ar_BH.UTF-8" or "sr_RS@latin".
// A known language in an unknown country takes the language's primary id.
LANGID LanguageIdFromLocaleName(std::string_view localeName);

// Read afresh on every call, so a changed environment is seen at once.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();

// Only LOCALE_IMEASURE is known. Returns the characters written with the NUL (the size needed
// when size is 0), or 0 when the type is unknown or the buffer too small.
int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int size);

// The name of the user the process runs as, in the ANSI code page. *size holds the buffer's
// size and receives the characters written with the NUL; when the buffer is too small the call
// fails and *size receives the size needed.
BOOL GetUserNameA(char* buffer, DWORD* size);
