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

char16_t SimpleUpperCase(char16_t c);

}  // namespace cfb
