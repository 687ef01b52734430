/*
 * Checks the path helpers: splitting a path into folder, file name and extension, joining a folder
 * and a name with the host separator, and telling a URL from a path. Backslash, slash and colon
 * all split a path, except a backslash byte that is the second half of a double-byte character.
 */
#include "support/path.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/code_page_scope.h"

TEST(Path, SplittingTreatsBackslashSlashAndColonAsSeparators) {
  struct Case {
    const char* path;
    const char* fileName;
    const char* folder;
  } cases[] = {
      {"C:\\Lib\\Doors.kvsl", "Doors.kvsl", "C:\\Lib\\"},
      {"C:Doors.kvsl", "Doors.kvsl", "C:"},
      {"a/b", "b", "a/"},
      {"Doors.kvsl", "Doors.kvsl", "Doors.kvsl"},
      {"C:\\Lib\\", "", "C:\\Lib\\"},
      {"", "", ""},
  };
  // With no separator, the whole path is both the file name and the folder; a path ending in a
  // separator has an empty file name.
  for (const Case& c : cases) {
    EXPECT_STREQ(GetFileNamePart(c.path), c.fileName) << c.path;
    EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path;
  }
}

TEST(Path, ABackslashEndingADoubleByteCharacterIsNoSeparator) {
  // In code page 932 the second byte of "\x95\x5C" (a kanji) is the backslash's.
  CodePageScope codePage(932);
  EXPECT_STREQ(GetFileNamePart("/d/\x95\x5C.dwg"), "\x95\x5C.dwg");
  EXPECT_EQ(GetFolderPart("/d/\x95\x5C/a.dwg"), "/d/\x95\x5C/");
  EXPECT_EQ(GetFolderPart("C:\\\x95\x5C"), "C:\\");
  EXPECT_STREQ(GetFileNamePart("\x95"), "\x95") << "a lead byte cut off at the end";
}

TEST(Path, ExtensionIsTheLastDot) {
  EXPECT_STREQ(GetExtensionPart("C:\\Lib\\Doors.KVSL"), ".KVSL");
  // The last dot wins even when a separator follows it.
  EXPECT_STREQ(GetExtensionPart("C:\\Lib.d\\Doors"), ".d\\Doors");
  EXPECT_EQ(GetExtensionPart("Doors"), nullptr);
}

TEST(Path, JoinInsertsTheHostSeparatorOnce) {
  struct Case {
    const char* folder;
    const char* expected;
  } cases[] = {
      {"/lib", "/lib/Doors.kvsl"},
      {"/lib/", "/lib/Doors.kvsl"},
      {"", "Doors.kvsl"},
      {"C:\\Lib\\", "C:\\Lib\\/Doors.kvsl"},  // a backslash is part of a name here
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, "Doors.kvsl"), c.expected) << c.folder;
}

TEST(Path, JoinIntoBufferNeverWritesPastIt) {
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  // This join needs 15 bytes with its NUL, which fit the 16-byte buffer. The next one needs 17, so
  // it returns null and leaves the buffer an empty string.
  EXPECT_STREQ(JoinPath(buffer, sizeof buffer, "/lib", "Doors.kvs"), "/lib/Doors.kvs");
  EXPECT_EQ(JoinPath(buffer, sizeof buffer, "/lib", "Doors.kvsl1"), nullptr);
  EXPECT_STREQ(buffer, "");
}

TEST(Path, UrlSchemesCompareOneCharacterShort) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"HTTP://example.com", 1},
               {"ftp:/", 1},
               {"https:/", 1},
               {"http:/", 1},
               {"http:", 0},
               {"C:\\Lib", 0},
               {"", 0},
               {"file://x", 0}};
  // A scheme needs at least one slash after its colon, so "http:" alone is no URL, and file: is
  // not among the schemes counted.
  for (const Case& c : cases) EXPECT_EQ(IsUrl(c.text), c.expected) << c.text;
}
