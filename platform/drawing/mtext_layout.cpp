/*
 * Turns MTEXT contents with their formatting codes into placed text pieces in two passes. Parser
 * reads the string into items (merged text runs, stacks and line breaks), each carrying the style
 * in force, with braces saving and restoring that style. Layout then puts the items on lines,
 * wrapping words at the format's width. Finish stacks the lines downward and shifts the whole
 * block to its attachment point. LayOutMText sizes the parser's item budget from the piece budget,
 * so a huge input stops early in both passes.
 */
#include "platform/drawing/mtext_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/drawing/font_map.h"
#include "platform/drawing/text_codes.h"

namespace drawing {
namespace {

constexpr double kLineSpacing = 5.0 / 3.0;  // line pitch in text heights
constexpr double kStackScale = 0.7;         // stacked parts, of the text's height
// Stored as \x01 so that the word splitter, which looks only for ' ', keeps the two words
// together; Width and Finish turn it back into a space.
constexpr char kNoBreakSpace = '\x01';      // a space lines don't break at, until drawn
constexpr double kMaxHeightFactor = 100;    // "\H" can't grow a text beyond this

// Two runs merge only when every field matches, the colour compared part by part.
struct Style {
  int font = 0;
  double height = 1;
  double widthFactor = 1;
  double oblique = 0;
  bool ownColour = false;
  Colour colour;
  std::uint8_t decorations = 0;
  bool operator==(const Style& o) const {
    return font == o.font && height == o.height && widthFactor == o.widthFactor &&
           oblique == o.oblique && ownColour == o.ownColour && colour.aci == o.colour.aci &&
           colour.isTrueColour == o.colour.isTrueColour && colour.rgb == o.colour.rgb &&
           decorations == o.decorations;
  }
};

// Matches no style of the text: what follows starts a piece of its own.
Style NoStyle() {
  Style none;
  none.font = -1;
  return none;
}

// What the text holds, in order: runs of text, stacks and line breaks.
struct Item {
  enum Kind { kText, kStack, kBreak } kind = kText;
  std::string text;      // UTF-8; a stack's upper part
  std::string lower;     // a stack's lower part
  char stackKind = '/';  // '/' with a bar, '^' without, '#' slanted
  Style style;
};

// The argument runs from i to the next ';', which is consumed; with no ';' it takes the rest of
// the text. For "\H2.5x;ab" read from index 2 it gives "2.5x", and *next points at 'a'.
std::string_view ArgumentAt(std::string_view text, size_t i, size_t* next) {
  const size_t end = text.find(';', i);
  *next = end == std::string_view::npos ? text.size() : end + 1;
  return text.substr(i, (end == std::string_view::npos ? text.size() : end) - i);
}

// strtod needs a NUL-terminated string, hence the copy; it reads the leading number and ignores
// the rest, which is how "2x" gives 2. A string with no number, or an infinite or NaN value, is
// refused.
bool ParseNumber(std::string_view s, double* out) {
  std::string copy(s);
  char* end = nullptr;
  const double v = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

class Parser {
 public:
  // The parser starts from the format's own style; baseHeight_ keeps the format height for the \H
  // cap.
  Parser(const MTextFormat& format, const MTextContext& context, size_t maxItems)
      : context_(context), maxItems_(maxItems) {
    style_.font = format.font;
    style_.height = format.height;
    style_.widthFactor = format.widthFactor;
    style_.oblique = format.oblique;
    baseHeight_ = format.height;
  }

  std::vector<Item> Parse(std::string_view text) {
    // Items past what the layout can show are not kept: a text of nothing but breaks or
    // changes of style would otherwise take far more memory than its own bytes.
    for (size_t i = 0; i < text.size() && items_.size() < maxItems_;) i = Step(text, i);
    return std::move(items_);
  }

 private:
  size_t Step(std::string_view text, size_t i) {
    const char c = text[i];
    if (c == '{') {
      // Nesting deeper than 64 saves nothing more, which keeps memory bounded; a '}' with nothing
      // saved leaves the style as it is.
      if (saved_.size() < 64) saved_.push_back(style_);
      return i + 1;
    }
    if (c == '}') {
      if (!saved_.empty()) style_ = saved_.back(), saved_.pop_back();
      return i + 1;
    }
    // ^J breaks the line, and any other caret pair becomes one space; a '^' that ends the text
    // falls through to be appended as it is.
    if (c == '^' && i + 1 < text.size()) {  // caret escapes: ^J line feed, ^I tab
      if (text[i + 1] == 'J')
        Break();
      else
        Append(" ");
      return i + 2;
    }
    std::string escaped;
    // The escapes that TextEscape recognises, where it consumes bytes, are tried before backslash
    // switches, so they never reach Switch.
    if (const size_t used = TextEscape(text, i, &escaped)) {
      Append(escaped);
      return i + used;
    }
    // A backslash that ends the text is appended as a character.
    if (c != '\\' || i + 1 >= text.size()) {
      Append(std::string(1, c));
      return i + 1;
    }
    return Switch(text, i);
  }

  size_t Switch(std::string_view text, size_t i) {
    const char code = text[i + 1];
    size_t next = i + 2;
    switch (code) {
      case 'P':
      case 'N':
      case 'X':
        Break();
        return next;
      case '~':
        Append(std::string(1, kNoBreakSpace));
        return next;
      case '\\':
      case '{':
      case '}':
        Append(std::string(1, code));
        return next;
      case 'L':
      case 'l':
        // In each pair of decoration codes the capital letter turns it on and the small letter
        // turns it off.
        Decorate(kUnderline, code == 'L');
        return next;
      case 'O':
      case 'o':
        Decorate(kOverline, code == 'O');
        return next;
      case 'K':
      case 'k':
        Decorate(kStrikeThrough, code == 'K');
        return next;
      default:
        break;
    }
    // Every other code takes an argument ended by ';'; the argument is consumed even when the code
    // is ignored.
    const std::string_view arg = ArgumentAt(text, i + 2, &next);
    double v = 0;
    switch (code) {
      case 'S':
        Stack(arg);
        break;
      case 'f':
      case 'F':
        style_.font = context_.fontIndex(FontSwitch(arg, code == 'F'));
        break;
      case 'H':
        if (ParseNumber(arg, &v) && v > 0) {
          // A trailing x makes the value a factor of the current height: at height 2.5, "\H0.5x;"
          // gives 1.25. With a format height of 2.5, no height goes past 250.
          const bool relative = !arg.empty() && (arg.back() == 'x' || arg.back() == 'X');
          style_.height =
              std::min(relative ? style_.height * v : v, baseHeight_ * kMaxHeightFactor);
        }
        break;
      case 'W':
        if (ParseNumber(arg, &v) && v > 0 && v < 100) style_.widthFactor = v;
        break;
      case 'Q':
        if (ParseNumber(arg, &v) && std::fabs(v) < 85) style_.oblique = v * std::numbers::pi / 180;
        break;
      case 'C':
        // Clamped before the cast: a number past int's range has no int value.
        if (ParseNumber(arg, &v)) SetColour({static_cast<int>(std::clamp(v, 0.0, 256.0))});
        break;
      case 'c':
        // A 24-bit value with red in the high byte; it is stored as a true colour alongside ACI 7.
        if (ParseNumber(arg, &v) && v >= 0 && v < (1 << 24)) {
          const auto rgb = static_cast<unsigned>(v);
          SetColour({7, true, RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF)});
        }
        break;
      default:  // \A alignment, \T tracking, \p paragraphs and unknown switches: left out
        break;
    }
    return next;
  }

  // "Arial|b1|i0;" gives the name before the first '|' and reads each '|' followed by a letter and
  // a digit; with no '|' the loop never runs, and the check at + 2 < size keeps a flag without its
  // digit from being read.
  FontChoice FontSwitch(std::string_view arg, bool file) const {
    const size_t bar = arg.find('|');
    const std::string_view name = arg.substr(0, bar);
    bool bold = false, italic = false;
    for (size_t at = bar; at != std::string_view::npos && at + 2 < arg.size();
         at = arg.find('|', at + 1)) {
      if (arg[at + 1] == 'b') bold = arg[at + 2] == '1';
      if (arg[at + 1] == 'i') italic = arg[at + 2] == '1';
    }
    if (file) return FontForFile(name);
    return FontForFamily(name, bold, italic);
  }

  // Splits at the first unescaped '/', '^' or '#': "1/2" gives upper "1", lower "2" and kind '/'.
  // With no separator the argument is plain text.
  void Stack(std::string_view arg) {
    Item item;
    item.kind = Item::kStack;
    item.style = style_;
    size_t split = std::string_view::npos;
    for (size_t k = 0; k < arg.size(); ++k) {
      if (arg[k] == '\\' && k + 1 < arg.size()) {  // an escaped separator is a character
        ++k;
        continue;
      }
      if (arg[k] == '/' || arg[k] == '^' || arg[k] == '#') {
        split = k;
        break;
      }
    }
    // Drops each backslash and keeps the character after it; a trailing backslash stays.
    auto unescape = [](std::string_view s) {
      std::string out;
      for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == '\\' && k + 1 < s.size()) ++k;
        out.push_back(s[k]);
      }
      return out;
    };
    if (split == std::string_view::npos) {
      Append(unescape(arg));
      return;
    }
    item.text = unescape(arg.substr(0, split));
    item.lower = unescape(arg.substr(split + 1));
    item.stackKind = arg[split];
    // A stack is always an item of its own and never merges with text.
    items_.push_back(std::move(item));
  }

  void Decorate(std::uint8_t bit, bool on) {
    style_.decorations = on ? (style_.decorations | bit) : (style_.decorations & ~bit);
  }
  void SetColour(Colour c) {
    style_.ownColour = true;
    style_.colour = c;
  }
  // The break carries the style in force so that an empty line takes that style's height.
  void Break() { items_.push_back({Item::kBreak, {}, {}, '/', style_}); }
  void Append(const std::string& s) {
    // Consecutive characters of one style build a single item, which keeps the item count well
    // below the byte count.
    if (!items_.empty() && items_.back().kind == Item::kText && items_.back().style == style_) {
      items_.back().text += s;
      return;
    }
    items_.push_back({Item::kText, s, {}, '/', style_});
  }

  const MTextContext& context_;
  size_t maxItems_;
  Style style_;
  double baseHeight_ = 1;
  std::vector<Style> saved_;
  std::vector<Item> items_;
};

struct Line {
  std::vector<TextPiece> pieces;  // `at` along the line; up from its baseline
  double width = 0;               // to the end of its last ink
  double height = 0;              // of its tallest text
};

class Layout {
 public:
  Layout(const MTextFormat& format, const MTextContext& context, size_t maxPieces)
      : format_(format), context_(context), piecesLeft_(maxPieces) {
    // Layout always has a current line, the last in lines_.
    lines_.emplace_back();
  }

  std::vector<TextPiece> Run(const std::vector<Item>& items) {
    for (const Item& item : items) {
      if (piecesLeft_ == 0) break;  // nothing after it could be shown
      if (item.kind == Item::kBreak) {
        // The break's height is used only when the line ending here holds no text.
        EndLine(item.style.height);
        lines_.emplace_back();
      } else if (item.kind == Item::kStack) {
        PlaceStack(item);
      } else {
        PlaceText(item);
      }
    }
    EndLine(format_.height);
    return Finish();
  }

 private:
  // The font's advance for the ANSI text, scaled by the height and the width factor.
  double Width(const Style& style, const std::string& utf8) const {
    std::string ansi = context_.toAnsi(utf8);
    std::replace(ansi.begin(), ansi.end(), kNoBreakSpace, ' ');
    return context_.advance(context_.fontOf(style.font), ansi) * style.height * style.widthFactor;
  }

  // Words go on the line while they fit; spaces after a word never push it to the next.
  void PlaceText(const Item& item) {
    const std::string& text = item.text;
    for (size_t at = 0; at < text.size();) {
      // Each step takes a word and the spaces after it: "ab  cd" gives "ab" with two spaces, then
      // "cd". Only the word's width decides the wrap, so trailing spaces may run past the box.
      size_t wordEnd = text.find(' ', at);
      if (wordEnd == std::string::npos) wordEnd = text.size();
      size_t spaceEnd = wordEnd;
      while (spaceEnd < text.size() && text[spaceEnd] == ' ') ++spaceEnd;
      const std::string word = text.substr(at, wordEnd - at);
      const double wordWidth = Width(item.style, word);
      // A step that is only spaces never wraps.
      if (Wraps(wordWidth) && !word.empty()) {
        if (piecesLeft_ == 0) return;  // the new line could show nothing
        EndLine(item.style.height);
        lines_.emplace_back();
      }
      const double spaces =
          spaceEnd > wordEnd ? Width(item.style, text.substr(wordEnd, spaceEnd - wordEnd)) : 0;
      // Spaces that begin a wrapped line are dropped.
      if (!(word.empty() && x_ == 0 && lines_.size() > 1))
        Put(item.style, text.substr(at, spaceEnd - at), wordWidth, wordWidth + spaces);
      at = spaceEnd;
    }
  }

  bool Wraps(double width) const {
    // Never wraps at the start of a line, so a word wider than the box sits alone on its own line;
    // the 1e-9 margin keeps rounding from wrapping a word that fits exactly.
    return format_.width > 0 && x_ > 0 && x_ + width > format_.width * (1 + 1e-9);
  }

  void Put(const Style& style, const std::string& text, double ink, double advance) {
    Line& line = lines_.back();
    line.height = std::max(line.height, style.height);
    // Width ends at the last ink, so trailing spaces don't count toward alignment.
    if (ink > 0) line.width = x_ + ink;
    TextPiece* last = line.pieces.empty() ? nullptr : &line.pieces.back();
    // Text that carries on at the same style, x and baseline extends the last piece and takes
    // nothing from the budget. Once the budget runs out, x still advances but nothing more is
    // kept.
    if (last != nullptr && last->bar == 0 && lastStyle_ == style &&
        std::fabs(last->at.x + last->width - x_) < 1e-9 && last->at.y == 0) {
      last->text += text;
      last->width += advance;
    } else if (piecesLeft_ > 0) {
      --piecesLeft_;
      line.pieces.push_back(Piece(style, text, {x_, 0}, advance));
      lastStyle_ = style;
    }
    x_ += advance;
  }

  TextPiece Piece(const Style& style, const std::string& text, Point at, double width) const {
    TextPiece p;
    p.text = text;
    p.at = at;
    p.height = style.height;
    p.width = width;
    p.widthFactor = style.widthFactor;
    p.oblique = style.oblique;
    p.font = style.font;
    p.ownColour = style.ownColour;
    p.colour = style.colour;
    p.decorations = style.decorations;
    return p;
  }

  // The upper part above the lower, both smaller, centred on each other; a bar between them
  // for a fraction. A slanted fraction ("#") puts them side by side, a slash between.
  void PlaceStack(const Item& item) {
    Style small = item.style;
    small.height *= kStackScale;
    small.decorations = 0;
    const double h = item.style.height;
    const double upper = Width(small, item.text), lower = Width(small, item.lower);
    const bool slanted = item.stackKind == '#';
    const double slash = 0.3 * h;
    const double width = slanted ? upper + slash + lower : std::max(upper, lower);
    if (Wraps(width)) {
      EndLine(h);
      lines_.emplace_back();
    }
    Line& line = lines_.back();
    line.height = std::max(line.height, h);
    const double middle = h / 2, gap = 0.1 * h;
    // A stack needs three pieces of budget or none of it is placed, though x still moves past its
    // width; '^' takes three while adding no bar.
    if (slanted && piecesLeft_ >= 3) {
      piecesLeft_ -= 3;
      line.pieces.push_back(Piece(small, item.text, {x_, h - small.height}, upper));
      line.pieces.push_back(Piece(small, item.lower, {x_ + upper + slash, 0}, lower));
      TextPiece bar = Piece(item.style, {}, {x_ + upper + gap, 0}, slash - 2 * gap);
      bar.bar = slash - 2 * gap;
      bar.barRise = h;
      line.pieces.push_back(bar);
    } else if (!slanted && piecesLeft_ >= 3) {
      piecesLeft_ -= 3;
      line.pieces.push_back(
          Piece(small, item.text, {x_ + (width - upper) / 2, middle + gap}, upper));
      line.pieces.push_back(
          Piece(small, item.lower, {x_ + (width - lower) / 2, middle - gap - small.height}, lower));
      if (item.stackKind != '^') {
        TextPiece bar = Piece(item.style, {}, {x_, middle}, width);
        bar.bar = width;
        line.pieces.push_back(bar);
      }
    }
    // Keeps the text that follows from merging into a part of the stack.
    lastStyle_ = NoStyle();
    x_ += width;
    if (width > 0) line.width = x_;
  }

  void EndLine(double fallbackHeight) {
    // An empty line takes the fallback height, so blank lines still take up room.
    if (lines_.back().height == 0) lines_.back().height = fallbackHeight;
    x_ = 0;
    lastStyle_ = NoStyle();
  }

  std::vector<TextPiece> Finish() {
    std::vector<double> baselines;
    double y = 0;
    for (size_t i = 0; i < lines_.size(); ++i) {
      // The first baseline sits one line height below the top, each later one 5/3 x lineSpacing x
      // its own height lower: two lines of height 1 give -1 and -2.667.
      y -= i == 0 ? lines_[i].height : kLineSpacing * format_.lineSpacing * lines_[i].height;
      baselines.push_back(y);
    }
    // Attachments 1 to 9 run top left, top centre, top right, then middle, then bottom: attach / 3
    // picks the row shift and attach % 3 the column shift. Attachment 5 lifts the block by half
    // its height and moves each line left by half its width.
    const int attach = std::clamp(format_.attachment, 1, 9) - 1;
    const double block = -y;
    const double dy = attach / 3 == 0 ? 0 : attach / 3 == 1 ? block / 2 : block;
    std::vector<TextPiece> pieces;
    for (size_t i = 0; i < lines_.size(); ++i) {
      const double width = lines_[i].width;
      const double dx = attach % 3 == 0 ? 0 : attach % 3 == 1 ? -width / 2 : -width;
      for (TextPiece& p : lines_[i].pieces) {
        p.at = {p.at.x + dx, p.at.y + baselines[i] + dy};
        std::string ansi = p.text.empty() ? std::string() : context_.toAnsi(p.text);
        std::replace(ansi.begin(), ansi.end(), kNoBreakSpace, ' ');
        const size_t length = ansi.size();
        while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
        if (ansi.size() != length)
          p.width = context_.advance(context_.fontOf(p.font), ansi) * p.height * p.widthFactor;
        p.text = std::move(ansi);
        if (p.text.empty() && p.bar == 0) continue;
        pieces.push_back(std::move(p));
      }
    }
    return pieces;
  }

  const MTextFormat& format_;
  const MTextContext& context_;
  size_t piecesLeft_;
  std::vector<Line> lines_;
  double x_ = 0;
  Style lastStyle_ = NoStyle();
};

}  // namespace

std::vector<TextPiece> LayOutMText(std::string_view text, const MTextFormat& format,
                                   const MTextContext& context, size_t maxPieces) {
  // A piece for each text or stack item, and as many line breaks again.
  const size_t maxItems = maxPieces > SIZE_MAX / 2 ? SIZE_MAX : 2 * maxPieces + 1;
  const std::vector<Item> items = Parser(format, context, maxItems).Parse(text);
  return Layout(format, context, maxPieces).Run(items);
}

}  // namespace drawing
