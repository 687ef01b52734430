/*
 * Splits ASCII DXF text into group-code/value pairs and parses values strictly. Lines are read in
 * twos; a code line must be an integer from -5 to 1071. Value lines lose trailing blanks, and
 * leading ones too except for codes 1 and 3. Values remain views into the input, so the text must
 * outlive the pairs.
 */
#include "platform/drawing/dxf_pairs.h"

#include <charconv>
#include <cmath>
#include <string>

namespace drawing {
namespace {

// '\n' is left out because lines are split on it, and '\r' is included so that CRLF files trim
// cleanly.
constexpr std::string_view kWhitespace = " \t\r\v\f";
constexpr int kMinCode = -5;
constexpr int kMaxCode = 1071;
constexpr int kComment = 999;

std::string_view TrimRight(std::string_view s) {
  const size_t end = s.find_last_not_of(kWhitespace);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

std::string_view TrimLeft(std::string_view s) {
  const size_t start = s.find_first_not_of(kWhitespace);
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}

// Next line of text from *pos, without its line break; false at the end of the text.
bool NextLine(std::string_view text, size_t* pos, std::string_view* line) {
  // A last line without a newline is still returned; after a final '\n', pos equals the size and
  // the next call returns false.
  if (*pos >= text.size()) return false;
  size_t end = text.find('\n', *pos);
  if (end == std::string_view::npos) end = text.size();
  *line = text.substr(*pos, end - *pos);
  *pos = end + 1;
  return true;
}

bool IsTextCode(int code) { return code == 1 || code == 3; }

}  // namespace

// from_chars does not accept '+', so it is stripped. Parsing into long long and then
// range-checking makes "3000000000" fail rather than wrap, and "" or "+" fail too.
bool ParseDxfInt(std::string_view value, int* out) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  long long v = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  if (ec != std::errc() || end != value.data() + value.size() || value.empty()) return false;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// Commas become dots, so "1,5" reads as 1.5. strtod must consume the whole value, and "inf" and
// "nan" are refused by the isfinite check.
bool ParseDxfDouble(std::string_view value, double* out) {
  if (value.empty() || value.size() > 64) return false;
  std::string copy(value);
  for (char& c : copy)
    if (c == ',') c = '.';  // some writers use the decimal comma
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

DxfValueType DxfTypeOf(int code) {
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return DxfValueType::kDouble;
  if ((code >= 60 && code <= 99) || (code >= 170 && code <= 179) || (code >= 270 && code <= 299) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) ||
      (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
      (code >= 1060 && code <= 1071))
    return DxfValueType::kInt;
  return DxfValueType::kText;
}

bool SplitDxfPairs(std::string_view text, std::vector<DxfPair>* pairs, bool* ended) {
  pairs->clear();
  if (ended != nullptr) *ended = false;
  if (text.starts_with("AutoCAD Binary DXF")) return false;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t pos = 0;
  std::string_view codeLine, valueLine;
  bool sawSection = false;
  while (NextLine(text, &pos, &codeLine)) {
    int code = 0;
    // A bad code line anywhere rejects the whole text, even if pairs were already collected.
    if (!ParseDxfInt(TrimLeft(TrimRight(codeLine)), &code) || code < kMinCode || code > kMaxCode)
      return false;
    // A trailing code line with no value ends the read and keeps the earlier pairs.
    if (!NextLine(text, &pos, &valueLine)) break;  // cut short inside a pair
    std::string_view value = TrimRight(valueLine);
    if (!IsTextCode(code)) value = TrimLeft(value);
    // Comments are skipped before the SECTION check, so a file may start with them.
    if (code == kComment) continue;
    if (!sawSection) {
      if (code != 0 || value != "SECTION") return false;
      sawSection = true;
    }
    // The EOF pair itself is not stored.
    if (code == 0 && value == "EOF") {
      if (ended != nullptr) *ended = true;
      break;
    }
    pairs->push_back({code, value});
  }
  return sawSection;
}

}  // namespace drawing
