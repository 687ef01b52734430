// Texts of a drawing as plain lines: control codes of TEXT and formatting of MTEXT removed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drawing {

// "%%c", "%%d", "%%p" become their symbols (a diameter as "\u00D8"), "%%u", "%%o" and "%%k"
// (toggles) go, "%%%" is
// "%", "%%nnn" is the character nnn; "\U+XXXX" becomes the character. The result is UTF-8.
std::string PlainText(std::string_view text);

// A "%%" code or "\U+XXXX" at text[i]: appends what it stands for (UTF-8) and gives the length
// it takes, else 0.
size_t TextEscape(std::string_view text, size_t i, std::string* out);

// MTEXT: "\P" (and "\N") break lines; font, height, colour and other switches ("\f...;",
// "\H...;", "\L"...) and grouping braces go; "\S a^b;" stacks become "a/b"; "\~" is a space.
// Past maxLines lines, breaks become spaces.
std::vector<std::string> PlainMText(std::string_view text, size_t maxLines = SIZE_MAX);

}  // namespace drawing
