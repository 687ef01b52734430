// Fonts picked for a drawing's styles, and multiline texts read and laid out (with a font
// whose every character advances one capital height, so widths are exact).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/drawing/font_map.h"
#include "platform/drawing/mtext_layout.h"

namespace drawing {
namespace {

TEST(FontMap, StyleFilesAndFamiliesNameFacesPicturesCanUse) {
  struct Case {
    const char* file;
    const char* face;
    bool bold;
    bool italic;
  };
  const Case cases[] = {
      {"arial.ttf", "Arial", false, false},
      {"ARIALBD.TTF", "Arial", true, false},
      {"C:\\Windows\\Fonts\\times.ttf", "Times New Roman", false, false},
      {"cour.ttf", "Courier New", false, false},
      {"Courier New", "Courier New", false, false},
      {"GOST type A.ttf", "GOST type A", false, false},
      {"romans.shx", "Arial Narrow", false, false},
      {"txt", "Arial Narrow", false, false},
      {"isocpeur.ttf", "Arial Narrow", false, false},
      {"", "Arial", false, false},
  };
  for (const Case& c : cases) {
    const FontChoice font = FontForFile(c.file);
    EXPECT_EQ(font.face, c.face) << c.file;
    EXPECT_EQ(font.bold, c.bold) << c.file;
    EXPECT_EQ(font.italic, c.italic) << c.file;
  }
  EXPECT_EQ(FontForFamily("Times New Roman", true, false),
            (FontChoice{"Times New Roman", true, false}));
  EXPECT_EQ(FontForFamily("simplex.shx", false, true), (FontChoice{"Arial Narrow", false, true}));
}

class MTextLayout : public ::testing::Test {
 protected:
  MTextLayout() {
    context_.fontIndex = [this](const FontChoice& f) {
      fonts_.push_back(f);
      return static_cast<int>(fonts_.size() - 1);
    };
    context_.fontOf = [this](int i) -> const FontChoice& { return fonts_[static_cast<size_t>(i)]; };
    context_.advance = [](const FontChoice&, std::string_view text) {
      return static_cast<double>(text.size());
    };
    context_.toAnsi = [](const std::string& s) { return s; };
  }

  std::vector<TextPiece> Lay(std::string_view text, double width = 0, int attachment = 1) {
    MTextFormat format;
    format.height = 2;
    format.width = width;
    format.attachment = attachment;
    return LayOutMText(text, format, context_);
  }

  std::vector<FontChoice> fonts_{FontChoice{}};
  MTextContext context_;
};

constexpr double kPitch = 2 * 5.0 / 3.0;  // line pitch of 2-high text

TEST_F(MTextLayout, WordsWrapAtTheWidthAndBreaksStartLines) {
  // Each character is 2 wide: "aaa bbb " is 16, so "ccc" goes to the next line at width 15.
  const auto pieces = Lay("aaa bbb ccc\\Pdd", 15);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].text, "aaa bbb");
  EXPECT_DOUBLE_EQ(pieces[0].width, 14);
  EXPECT_DOUBLE_EQ(pieces[0].at.y, -2);
  EXPECT_EQ(pieces[1].text, "ccc");
  EXPECT_DOUBLE_EQ(pieces[1].at.x, 0);
  EXPECT_DOUBLE_EQ(pieces[1].at.y, -2 - kPitch);
  EXPECT_EQ(pieces[2].text, "dd");
  EXPECT_DOUBLE_EQ(pieces[2].at.y, -2 - 2 * kPitch);
  // Unwrapped, a word longer than the width stays whole, and "\~" never breaks.
  EXPECT_EQ(Lay("aaa bbb ccc").size(), 1u);
  const auto long_word = Lay("abcdefghij k\\~l", 8);
  ASSERT_EQ(long_word.size(), 2u);
  EXPECT_EQ(long_word[0].text, "abcdefghij");
  EXPECT_EQ(long_word[1].text, "k l");
}

TEST_F(MTextLayout, AttachmentPlacesTheBlockAndEachLine) {
  // Bottom right: the last baseline on the insertion point, every line ending at it.
  const auto pieces = Lay("ab\\Pabcd", 0, 9);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_DOUBLE_EQ(pieces[0].at.x, -4);
  EXPECT_DOUBLE_EQ(pieces[1].at.x, -8);
  EXPECT_DOUBLE_EQ(pieces[1].at.y, 0);
  EXPECT_DOUBLE_EQ(pieces[0].at.y, kPitch);
  // Middle centre: the block's middle on it.
  const auto middle = Lay("abcd", 0, 5);
  EXPECT_DOUBLE_EQ(middle[0].at.x, -4);
  EXPECT_DOUBLE_EQ(middle[0].at.y, -1);
}

TEST_F(MTextLayout, InlineCodesSetFontHeightColourAndLines) {
  const auto pieces = Lay("{\\fTimes New Roman|b1|i0;T}\\H2x;H{\\C1;R}\\L\\U+00B0u\\lx\\\\\\{%%d");
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0].text, "T");
  EXPECT_EQ(fonts_[static_cast<size_t>(pieces[0].font)],
            (FontChoice{"Times New Roman", true, false}));
  EXPECT_DOUBLE_EQ(pieces[0].height, 2);
  EXPECT_EQ(pieces[1].text, "H");
  EXPECT_EQ(pieces[1].font, 0);
  EXPECT_DOUBLE_EQ(pieces[1].height, 4);
  EXPECT_DOUBLE_EQ(pieces[1].at.x, 2);
  EXPECT_EQ(pieces[2].text, "R");
  EXPECT_TRUE(pieces[2].ownColour);
  EXPECT_EQ(pieces[2].colour.aci, 1);
  EXPECT_EQ(pieces[3].text, "\xC2\xB0u");  // the degree sign, underlined
  EXPECT_EQ(pieces[3].decorations, kUnderline);
  EXPECT_EQ(pieces[4].text, "x\\{\xC2\xB0");
  EXPECT_EQ(pieces[4].decorations, 0);
  // The first line is as high as its tallest text.
  EXPECT_DOUBLE_EQ(pieces[0].at.y, -4);
  // Width factor and slant.
  const auto slanted = Lay("\\W0.5;\\Q15;ab");
  ASSERT_EQ(slanted.size(), 1u);
  EXPECT_DOUBLE_EQ(slanted[0].width, 2);
  EXPECT_DOUBLE_EQ(slanted[0].oblique, 15 * std::numbers::pi / 180);
}

TEST_F(MTextLayout, StacksPutTheUpperPartOverTheLower) {
  const auto pieces = Lay("1\\S12/3;x");
  ASSERT_EQ(pieces.size(), 5u);
  // "1", then "12" over "3" at 0.7 of the height, centred on each other, with a bar.
  EXPECT_EQ(pieces[1].text, "12");
  EXPECT_DOUBLE_EQ(pieces[1].height, 1.4);
  EXPECT_DOUBLE_EQ(pieces[1].at.x, 2);
  EXPECT_DOUBLE_EQ(pieces[1].at.y, -2 + 1.2);
  EXPECT_EQ(pieces[2].text, "3");
  EXPECT_DOUBLE_EQ(pieces[2].at.x, 2 + 0.7);
  EXPECT_DOUBLE_EQ(pieces[2].at.y, -2 + 0.8 - 1.4);
  EXPECT_TRUE(pieces[3].text.empty());
  EXPECT_DOUBLE_EQ(pieces[3].bar, 2.8);
  EXPECT_DOUBLE_EQ(pieces[3].at.y, -2 + 1);
  EXPECT_EQ(pieces[4].text, "x");
  EXPECT_DOUBLE_EQ(pieces[4].at.x, 2 + 2.8);
  // A tolerance stack has no bar; a separator escaped is a character.
  const auto tolerance = Lay("\\S+1^-2;");
  ASSERT_EQ(tolerance.size(), 2u);
  EXPECT_EQ(tolerance[0].text, "+1");
  EXPECT_EQ(tolerance[1].text, "-2");
  // A slanted fraction: side by side, the upper part's top on the capitals, a slash between.
  const auto slanted = Lay("\\S3#4;");
  ASSERT_EQ(slanted.size(), 3u);
  EXPECT_EQ(slanted[0].text, "3");
  EXPECT_DOUBLE_EQ(slanted[0].at.x, 0);
  EXPECT_DOUBLE_EQ(slanted[0].at.y, -2 + 2 - 1.4);
  EXPECT_EQ(slanted[1].text, "4");
  EXPECT_DOUBLE_EQ(slanted[1].at.x, 1.4 + 0.6);
  EXPECT_DOUBLE_EQ(slanted[1].at.y, -2);
  EXPECT_DOUBLE_EQ(slanted[2].barRise, 2);
  const auto escaped = Lay("\\Sa\\/b;");
  ASSERT_EQ(escaped.size(), 1u);
  EXPECT_EQ(escaped[0].text, "a/b");
}

TEST_F(MTextLayout, PiecesStopAtTheBudget) {
  MTextFormat format;
  const auto pieces = LayOutMText("{\\C1;a}{\\C2;b}{\\C3;c}", format, context_, 2);
  EXPECT_EQ(pieces.size(), 2u);
}

// Past its budget a text keeps neither the lines nor the items it can't show: a bottom-attached
// text stands on its shown lines, not on a million blank ones behind them.
TEST_F(MTextLayout, LinesPastTheBudgetAreNotLaidOut) {
  MTextFormat format;
  format.height = 2;
  format.attachment = 7;
  std::string breaks = "a";
  for (int i = 0; i < 100000; ++i) breaks += "\\P";
  std::string words;
  for (int i = 0; i < 100000; ++i) words += "ab ";
  struct Case {
    const char* what;
    const std::string& text;
    double width;
  };
  for (const Case& c : {Case{"breaks", breaks, 0}, Case{"wrapped words", words, 1}}) {
    SCOPED_TRACE(c.what);
    format.width = c.width;
    const auto pieces = LayOutMText(c.text, format, context_, 3);
    ASSERT_FALSE(pieces.empty());
    EXPECT_LE(pieces.size(), 3u);
    EXPECT_LT(pieces.front().at.y, 10 * kPitch);
  }
}

// Numbers of any size in the switches: clamped or refused, never cast out of range.
TEST_F(MTextLayout, SwitchNumbersOutOfRangeAreHarmless) {
  const char* texts[] = {
      "\\C1e300;x",  "\\C-1e300;x", "\\c1e300;x",  "\\H1e300;x",  "\\H1e300x;\\H1e300x;x",
      "\\W1e-300;x", "\\Q1e300;x",  "\\S1e300^;x", "{{{{\\H2x;x", "}}}x\\",
      "\\U+zzzz;x",  "\\fArial|b;x"};
  for (const char* text : texts) {
    const auto pieces = Lay(text);
    ASSERT_FALSE(pieces.empty()) << text;
    for (const TextPiece& p : pieces) {
      EXPECT_TRUE(std::isfinite(p.at.x) && std::isfinite(p.at.y)) << text;
      EXPECT_TRUE(p.height > 0 && p.height <= 200) << text;
    }
  }
  EXPECT_EQ(Lay("\\C1e300;x")[0].colour.aci, 256);
  EXPECT_EQ(Lay("\\C-1e300;x")[0].colour.aci, 0);
}

}  // namespace
}  // namespace drawing
