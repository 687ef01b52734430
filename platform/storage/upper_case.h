// The simple upper-case mapping of UTF-16 code units, by which element names compare.
#pragma once

#include <cstddef>

namespace cfb {

// Code units first..last map to unit + delta; with stride 2 only every other one does.
struct UpperCaseRange {
  char16_t first;
  char16_t last;
  int delta;
  int stride;
};

extern const UpperCaseRange kUpperCaseRanges[];
extern const std::size_t kUpperCaseRangeCount;

char16_t SimpleUpperCaseBeyondAscii(char16_t c);

inline char16_t SimpleUpperCase(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return SimpleUpperCaseBeyondAscii(c);
}

}  // namespace cfb
