/*
 * Gives the simple upper case of a code unit beyond ASCII by binary search over ranges sorted by
 * first; units outside every range or off a range's stride stay unchanged.
 */
#include "platform/storage/upper_case.h"

#include <algorithm>

namespace cfb {

char16_t SimpleUpperCaseBeyondAscii(char16_t c) {
  const UpperCaseRange* end = kUpperCaseRanges + kUpperCaseRangeCount;
  // The last range that starts at or before c.
  const UpperCaseRange* range =
      std::upper_bound(kUpperCaseRanges, end, c,
                       [](char16_t unit, const UpperCaseRange& r) { return unit < r.first; });
  if (range == kUpperCaseRanges) return c;
  --range;
  if (c > range->last || (c - range->first) % range->stride != 0) return c;
  return static_cast<char16_t>(c + range->delta);
}

}  // namespace cfb
