// The ANSI code page and conversions between it and UTF-16, shaped like the Windows calls.
//
// The system's texts are 8-bit strings in the ANSI code page; lengths count bytes. The code page
// is picked from the user's locale the way Windows picks the system ANSI code page (1252 unless
// the language calls for another), and KV_ANSI_CODEPAGE (a number such as 1250) overrides it.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

// The ANSI code page of this process (decided once).
UINT GetACP();

// For tests: replaces the process code page (0 restores the locale's choice).
void SetAnsiCodePageForTesting(UINT codePage);

// As Windows: srcBytes -1 takes the text with its NUL; dstChars 0 asks for the size needed.
// Returns the number of units written (or needed), 0 on failure. Bytes that are not valid in
// the code page map to U+00XX, as Windows maps the undefined points of its single-byte pages.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcBytes, WCHAR* dst,
                        int dstChars);
// Characters the code page lacks become defaultChar ("?" when null); *usedDefault tells.
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcChars, char* dst,
                        int dstBytes, const char* defaultChar, BOOL* usedDefault);

std::u16string AnsiToWide(std::string_view text, UINT codePage = CP_ACP);
std::string WideToAnsi(std::u16string_view text, UINT codePage = CP_ACP);
// UTF-8 is what Qt and the host file system speak.
std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// True when the byte opens a two-byte character in the ANSI code page.
bool IsDBCSLeadByte(BYTE byte);
// The same for a given code page: loops over many bytes ask for the code page once.
bool IsDBCSLeadByteEx(UINT codePage, BYTE byte);

// The longest prefix of text, at most maxBytes long, that does not split a multibyte character.
size_t MbsFitLength(std::string_view text, size_t maxBytes);

// _mbscmp and _mbsicmp: byte order; the second ignores case, multibyte-aware.
int MbsCompare(const char* a, const char* b);
int MbsCompareNoCase(const char* a, const char* b);
