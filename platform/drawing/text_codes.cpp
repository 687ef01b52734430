/*
 * Reads the inline codes of drawing texts. TextEscape recognises a percent code or a Unicode
 * escape at one position, and PlainText copies a single-line text through it. PlainMText walks
 * multiline text, dropping switches and braces and splitting lines at breaks. All output is UTF-8
 * built by AppendUtf8.
 */
#include "platform/drawing/text_codes.h"

#include <cctype>

namespace drawing {
namespace {

// Writes one to three UTF-8 bytes, chosen by the code point's size: 0xB0 becomes C2 B0. The
// callers here only produce values below 0x10000.
void AppendUtf8(std::string* out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out->push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out->push_back('?');
  }
}

// Gives the value of one hexadecimal digit in either case, or -1 for any other character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\U+XXXX" at text[i]: appends the character and gives the length used, else 0.
size_t UnicodeEscape(std::string_view text, size_t i, std::string* out) {
  // All seven characters are needed: backslash, U in either case, plus, and four hex digits, so
  // \U+0041 appends A. Fewer digits or a bad digit leaves the text untouched.
  if (i + 7 > text.size() || text[i] != '\\' || (text[i + 1] != 'U' && text[i + 1] != 'u') ||
      text[i + 2] != '+')
    return 0;
  unsigned value = 0;
  for (size_t k = 3; k < 7; ++k) {
    const int d = HexDigit(text[i + k]);
    if (d < 0) return 0;
    value = value * 16 + static_cast<unsigned>(d);
  }
  AppendUtf8(out, value);
  return 7;
}

// "%%" codes at text[i]: appends what they stand for and gives the length used, else 0.
size_t PercentCode(std::string_view text, size_t i, std::string* out) {
  // A third character must follow the two percents; the letter codes ignore case.
  if (i + 2 >= text.size() || text[i] != '%' || text[i + 1] != '%') return 0;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 2])));
  switch (c) {
    case 'c':
      AppendUtf8(out, 0xD8);  // the ANSI pages' nearest to a diameter sign
      return 3;
    case 'd':
      AppendUtf8(out, 0xB0);
      return 3;  // degree
    case 'p':
      AppendUtf8(out, 0xB1);
      return 3;  // plus-minus
    case 'u':
    case 'o':
    case 'k':
      return 3;  // underline, overline, strike toggles
    case '%':
      out->push_back('%');
      return 3;
    default:
      break;
  }
  // Otherwise, up to three decimal digits form a code point. %%176 uses 5 characters and appends
  // code point 176 as two bytes, %%1x uses 3, and no digit at all is not a code.
  size_t n = 2;
  unsigned value = 0;
  while (i + n < text.size() && n < 5 && std::isdigit(static_cast<unsigned char>(text[i + n])))
    value = value * 10 + static_cast<unsigned>(text[i + n++] - '0');
  if (n == 2) return 0;
  AppendUtf8(out, value);
  return n;
}

// Skips an MTEXT switch with an argument ending in ';' (or the end of the text).
size_t SkipToSemicolon(std::string_view text, size_t i) {
  // Gives the index just past the semicolon, or the end of the text when none follows.
  const size_t end = text.find(';', i);
  return end == std::string_view::npos ? text.size() : end + 1;
}

}  // namespace

size_t TextEscape(std::string_view text, size_t i, std::string* out) {
  const size_t used = PercentCode(text, i, out);
  // Percent codes are tried first; both can't match at once, since they start with different
  // characters.
  return used ? used : UnicodeEscape(text, i, out);
}

std::string PlainText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t used = TextEscape(text, i, &out);
    // Any other byte is copied unchanged, one at a time.
    if (used == 0) {
      out.push_back(text[i]);
      used = 1;
    }
    i += used;
  }
  return out;
}

std::vector<std::string> PlainMText(std::string_view text, size_t maxLines) {
  // Starts with one empty line, so even an empty text gives one line.
  std::vector<std::string> lines(1);
  const auto breakLine = [&] {
    // Once maxLines lines exist, a break becomes a space on the last line; with maxLines 0 or 1,
    // all text stays on one line.
    if (lines.size() < maxLines)
      lines.emplace_back();
    else
      lines.back().push_back(' ');
  };
  for (size_t i = 0; i < text.size();) {
    // Fetched afresh on each pass, because breakLine can add a line and move the vector's
    // elements; the reference is never used after it.
    std::string& line = lines.back();
    const char c = text[i];
    // Unescaped braces only group formatting, so they are dropped.
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    // Any caret pair other than ^J becomes a space; a caret as the last character stays as text.
    if (c == '^' && i + 1 < text.size()) {  // caret escapes: ^I tab, ^J line feed
      if (text[i + 1] == 'J')
        breakLine();
      else
        line.push_back(' ');
      i += 2;
      continue;
    }
    // Plain characters and a backslash at the very end come here; percent codes are still read
    // inside MTEXT.
    if (c != '\\' || i + 1 >= text.size()) {
      size_t used = PercentCode(text, i, &line);
      if (used == 0) line.push_back(c);
      i += used ? used : 1;
      continue;
    }
    // A Unicode escape is tried before the switch letters, so \U+ followed by four hex digits is a
    // character, not a switch.
    if (const size_t used = UnicodeEscape(text, i, &line)) {
      i += used;
      continue;
    }
    const char code = text[i + 1];
    switch (code) {
      case 'P':
      case 'N':
        breakLine();
        i += 2;
        break;
      case '~':
        line.push_back(' ');
        i += 2;
        break;
      case '\\':
      case '{':
      case '}':
        line.push_back(code);
        i += 2;
        break;
      case 'S': {  // stacked fraction: "\Sa^b;", "\Sa/b;", "\Sa#b;"
        // Copies the stack's text up to its semicolon with ^ and # turned into /, so \S1^2; gives
        // 1/2; reading resumes past the semicolon.
        const size_t end = SkipToSemicolon(text, i + 2);
        for (size_t k = i + 2; k < end; ++k) {
          const char s = text[k];
          if (s == ';') break;
          line.push_back(s == '^' || s == '#' ? '/' : s);
        }
        i = end;
        break;
      }
      case 'L':
      case 'l':
      case 'O':
      case 'o':
      case 'K':
      case 'k':
        // Toggles take no argument and use just their two characters.
        i += 2;
        break;
      default:  // \f \F \H \W \Q \T \A \C \c \p and unknown switches take an argument
        i = SkipToSemicolon(text, i + 2);
        break;
    }
  }
  return lines;
}

}  // namespace drawing
