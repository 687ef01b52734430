/*
 * Checks the ANSI code page layer with the code page forced per test. It covers conversions among
 * ANSI, UTF-16 and UTF-8, undefined bytes and unmappable characters, and Windows-style size
 * results. It also covers case-insensitive comparison and byte limits that never split a
 * double-byte character.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

namespace {

class CodePage : public ::testing::Test {
 protected:
  // Resetting to 0 after every test keeps a forced code page from reaching later tests.
  void TearDown() override { SetAnsiCodePageForTesting(0); }
};

TEST_F(CodePage, Windows1252RoundTrip) {
  SetAnsiCodePageForTesting(1252);
  std::string ansi = "T\xFCr \x80";  // "Tür €"
  std::u16string wide = AnsiToWide(ansi);
  EXPECT_EQ(wide, u"T\u00FCr \u20AC");
  EXPECT_EQ(WideToAnsi(wide), ansi);
  EXPECT_EQ(AnsiToUtf8(ansi), "T\xC3\xBCr \xE2\x82\xAC");
  EXPECT_EQ(Utf8ToAnsi("T\xC3\xBCr \xE2\x82\xAC"), ansi);
}

TEST_F(CodePage, UndefinedBytesAndMissingCharacters) {
  SetAnsiCodePageForTesting(1252);
  // 0x81 has no character in Windows-1252 and maps to U+0081 instead of failing.
  EXPECT_EQ(AnsiToWide("a\x81"
                       "b"),
            u"a\u0081b");
  BOOL usedDefault = FALSE;
  const WCHAR text[] = u"a\u0416b";  // Cyrillic Zhe is not in 1252
  char out[8] = {};
  // Three characters in and three bytes out: the unmappable one becomes '?' and usedDefault
  // reports the substitution.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, out, sizeof out, nullptr, &usedDefault), 3);
  EXPECT_STREQ(out, "a?b");
  EXPECT_TRUE(usedDefault);
}

TEST_F(CodePage, WindowsShapedSizes) {
  SetAnsiCodePageForTesting(1251);
  const char* ansi = "\xC4\xE2\xE5\xF0\xFC";  // "Дверь"
  // With -1 the terminator is counted, so five letters need 6 units; a 3-unit buffer yields 0.
  EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, ansi, -1, nullptr, 0), 6);
  WCHAR wide[6];
  ASSERT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, ansi, -1, wide, 6), 6);
  EXPECT_EQ(std::u16string(wide), u"\u0414\u0432\u0435\u0440\u044C");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 3), 0) << "too small";
}

TEST_F(CodePage, CaseInsensitiveCompareFollowsTheCodePage) {
  SetAnsiCodePageForTesting(1252);
  EXPECT_EQ(MbsCompareNoCase("Door", "DOOR"), 0);
  EXPECT_EQ(MbsCompareNoCase("t\xFCr", "T\xDCR"), 0);
  EXPECT_NE(MbsCompare("Door", "DOOR"), 0);
  EXPECT_LT(MbsCompareNoCase("A", "b"), 0);
  EXPECT_GT(MbsCompareNoCase("b", "A"), 0);
  // A prefix sorts before the longer string.
  EXPECT_LT(MbsCompareNoCase("A", "A~1"), 0);
}

TEST_F(CodePage, DoubleByteTextIsNeverSplit) {
  SetAnsiCodePageForTesting(932);
  std::string text =
      "a\x83\x41"
      "b";  // a, katakana A, b
  // Counts the bytes that fit without cutting a character: a limit of 2 ends inside the two-byte
  // katakana, so only 'a' (1 byte) fits, while a limit of 3 takes both bytes.
  EXPECT_EQ(MbsFitLength(text, 2), 1u);
  EXPECT_EQ(MbsFitLength(text, 3), 3u);
  EXPECT_EQ(MbsFitLength(text, 10), 4u);
  // The trail byte 0x41 is 'A' but must not be case-folded as a letter.
  EXPECT_NE(MbsCompareNoCase("\x83\x41", "\x83\x61"), 0);
  SetAnsiCodePageForTesting(1252);  // the same bytes are three single-byte characters
  EXPECT_EQ(MbsFitLength(text, 2), 2u);
  EXPECT_EQ(MbsFitLength(text, 10), 4u);
}

}  // namespace
