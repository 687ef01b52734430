// ASCII DXF as a list of group pairs (a group code line, then a value line).
#pragma once

#include <string_view>
#include <vector>

namespace drawing {

struct DxfPair {
  int code;
  std::string_view value;  // trimmed; points into the text
};

// Splits text into pairs up to the "0/EOF" pair. Refuses (false) what is not ASCII DXF: binary
// DXF, a first pair other than "0/SECTION" (comments aside), a code line that is not a group
// code. A file cut short keeps the pairs read before the cut; *ended tells whether "0/EOF"
// was reached.
bool SplitDxfPairs(std::string_view text, std::vector<DxfPair>* pairs, bool* ended = nullptr);

// Values as dxflib will read them, checked first: an int32, a finite double.
bool ParseDxfInt(std::string_view value, int* out);
bool ParseDxfDouble(std::string_view value, double* out);

enum class DxfValueType { kText, kDouble, kInt };
DxfValueType DxfTypeOf(int code);

}  // namespace drawing
