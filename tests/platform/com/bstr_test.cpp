/*
 * Checks the BSTR functions and the Bstr wrapper. It covers a counted length that keeps embedded
 * NULs, a terminating NUL past the text, and a byte-count prefix stored before it. It also covers
 * null handling and the wrapper's ownership, conversion and move.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Bstr, KeepsLengthAndEmbeddedNuls) {
  const char16_t text[] = u"a\0b";
  BSTR b = SysAllocStringLen(text, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[1], u'\0');
  EXPECT_EQ(b[3], u'\0');  // terminated after the last character too
  // The length prefix holds the byte count just before the text.
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
  // Three UTF-16 units take 6 bytes.
  EXPECT_EQ(prefix, 6u);
  SysFreeString(b);
}

TEST(Bstr, NullTextsAndNullStrings) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);
  // A null source with a length still allocates that many units, plus the terminator.
  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 4u);
  EXPECT_EQ(blank[4], u'\0');
  SysFreeString(blank);
}

TEST(Bstr, WrapperOwnsAndConverts) {
  Bstr name = Bstr::FromAnsi("Doors");
  EXPECT_EQ(name.View(), u"Doors");
  EXPECT_EQ(name.ToAnsi(), "Doors");
  Bstr out;
  *out.Put() = SysAllocString(u"Main");
  EXPECT_EQ(out.Length(), 4u);
  Bstr moved = std::move(out);
  EXPECT_EQ(out.Get(), nullptr);
  EXPECT_EQ(moved.View(), u"Main");
  EXPECT_EQ(Bstr().View(), u"");
}
