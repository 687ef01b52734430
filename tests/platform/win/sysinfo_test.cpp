/*
 * Checks system information calls: locale names mapped to language ids with fallbacks, and the
 * buffer rules of GetLocaleInfoA and GetUserNameA. It also checks ChildProcess exit codes,
 * signals, missing programs, memory use and killing.
 */
#include "platform/win/sysinfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/win/process.h"

namespace {

TEST(LanguageId, FromLocaleNames) {
  struct Case {
    const char* name;
    LANGID id;
  } cases[] = {
      {"ar_SA.UTF-8", 0x0401},
      {"ar_BH", 0x3C01},
      {"ar_QA.UTF-8", 0x4001},
      {"ar_XX", 0x0401},
      {"zh_TW.UTF-8", 0x0404},
      {"zh_HK", 0x0C04},
      {"zh", 0x0804},
      {"pt", 0x0416},
      {"sr_RS", 0x281A},
      {"sr_RS@latin", 0x241A},
      {"ko_KR.JOHAB", 0x0812},
      {"ko_KR.UTF-8", 0x0412},
      {"de_at.utf8", 0x0C07},
      {"fil_PH", 0x0464},
      {"C", 0x0409},
      {"POSIX", 0x0409},
      {"", 0x0409},
      {"xx_YY", 0x0409},
  };
  // An unknown region falls back to the language's default id; unknown, empty, C and POSIX names
  // all give 0x0409. Suffixes such as .UTF-8 and lowercase regions are accepted.
  for (const Case& c : cases) EXPECT_EQ(LanguageIdFromLocaleName(c.name), c.id) << c.name;
}

TEST(LocaleInfo, MeasurementBufferRules) {
  char value[2] = {'x', 'x'};
  // One digit plus the terminator needs 2, so a 1-byte buffer fails with 0.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, value, 1), 0);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, value, 2), 2);
  EXPECT_TRUE(value[0] == '0' || value[0] == '1');
  EXPECT_EQ(value[1], '\0');
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x59, value, 2), 0);  // unknown type
}

TEST(UserName, BufferSizeRules) {
  char name[256];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  // On success size counts the terminator; on a too-small buffer it is set to the size needed,
  // equal to the earlier result.
  EXPECT_EQ(size, std::strlen(name) + 1);
  DWORD small = 1;
  EXPECT_FALSE(GetUserNameA(name, &small));
  EXPECT_EQ(small, size);
}

TEST(ChildProcess, ReportsExitStatusSignalsAndMissingPrograms) {
  struct Case {
    std::vector<std::string> argv;
    int exitCode;
  } cases[] = {{{"sh", "-c", "exit 4"}, 4},
               {{"sh", "-c", "exit 0"}, 0},
               {{"sh", "-c", "kill -9 $$"}, -1},
               // An argument is never shell syntax.
               {{"test", "a;b", "=", "a;b"}, 0}};
  // A child killed by a signal reports -1, and arguments go to the program unchanged, without a
  // shell.
  for (const Case& c : cases) {
    ChildProcess child;
    ASSERT_EQ(child.Start(c.argv), 0);
    int code = 99;
    // Poll returns false while the child runs, then true with the code stored, and keeps returning
    // true afterwards.
    while (!child.Poll(&code)) {
    }
    EXPECT_EQ(code, c.exitCode) << c.argv.back();
    EXPECT_TRUE(child.Poll(&code));
  }
  ChildProcess missing;
  // A missing program fails in Start with ENOENT, and Poll never reports it finished.
  EXPECT_EQ(missing.Start({"kv-no-such-program"}), ENOENT);
  int code = 0;
  EXPECT_FALSE(missing.Poll(&code));
}

TEST(ChildProcess, AChildStillRunningIsMeasuredAndKilled) {
  ChildProcess child;
  ASSERT_EQ(child.Start({"sleep", "30"}), 0);
  // A running child uses resident memory; after Kill it reads 0 and the code is -1, as for any
  // signal.
  EXPECT_GT(child.ResidentBytes(), 0);
  child.Kill();
  int code = 0;
  ASSERT_TRUE(child.Poll(&code));
  EXPECT_EQ(code, -1);
  EXPECT_EQ(child.ResidentBytes(), 0);
}

}  // namespace
