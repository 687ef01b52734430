/*
 * Checks that PlainText turns single-line text control codes into plain characters, and that
 * PlainMText drops multiline formatting switches while splitting at paragraph breaks into one
 * string per line.
 */
#include "platform/drawing/text_codes.h"

#include <gtest/gtest.h>

using drawing::PlainMText;
using drawing::PlainText;

TEST(TextCodes, ControlCodesOfSingleLineText) {
  // Three digits after %% are read as a decimal character code: %%065 gives code 65, the letter A.
  const std::pair<const char*, const char*> cases[] = {
      {"%%c50",
       "\xC3\x98"
       "50"},  // diameter
      {"90%%d", "90\xC2\xB0"},
      {"%%p0.1",
       "\xC2\xB1"
       "0.1"},
      {"%%uUnder%%u", "Under"},
      {"100%%%", "100%"},
      {"%%065", "A"},
      {"\\U+00C4x", "\xC3\x84x"},
      {"50%", "50%"},  // a lone percent stays
      {"%%", "%%"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PlainText(in), out) << in;
}

TEST(TextCodes, MTextFormattingGoesLineBreaksStay) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(PlainMText("{\\fArial|b1|i0;Hello}\\PWorld"), (Lines{"Hello", "World"}));
  EXPECT_EQ(PlainMText("\\H2.5x;Big\\~one"), (Lines{"Big one"}));
  // The stack 1^2 reads as 1/2, and an escaped backslash or brace becomes that single character.
  EXPECT_EQ(PlainMText("1\\S1^2;\\\\x\\{y\\}"), (Lines{"11/2\\x{y}"}));
  EXPECT_EQ(PlainMText("\\LUnder\\l\\C1;red"), (Lines{"Underred"}));
  // Two breaks in a row keep an empty line between them.
  EXPECT_EQ(PlainMText("a\\P\\Pb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(PlainMText("cut \\f"), (Lines{"cut "}));  // a switch without its end
}
