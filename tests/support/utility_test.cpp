/*
 * Tests the helpers of support/utility.h on the host: a non-reflected CRC-32, charset lookup by
 * language and by locale, the measurement system, user name texts, screen DPI and snapping to
 * 45-degree angles. Tests that depend on the locale first clear LC_ALL and LC_CTYPE with
 * ScopedEnv, so LANG or LC_MEASUREMENT decides. Because C++ destroys locals in reverse order,
 * stacked ScopedEnv objects on the same name unwind correctly, each restoring what it saw when it
 * was made.
 */
#include "support/utility.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/win/sysinfo.h"

namespace {

// Sets an environment variable for one scope, restoring what it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, because later setenv calls may reuse the storage that
    // getenv's pointer refers to.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    // A null value means the variable is removed for the scope.
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that was absent is removed again rather than set to an empty string.
  ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // literal.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Crc32, MatchesTheCheckValuesOfTheNonReflectedCrc) {
  const char digits[] = "123456789";
  EXPECT_EQ(UpdateCrc32(0xFFFFFFFF, digits, 9), 0x0376E6E7u);
  EXPECT_EQ(UpdateCrc32(0, digits, 9), 0x89A1897Fu);
  // Running over pieces equals one pass.
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0xFFFFFFFF, digits, 4), digits + 4, 5), 0x0376E6E7u);
  // A zero or negative count leaves the value as it was, even INT_MIN.
  for (int count : {0, -1, INT_MIN}) EXPECT_EQ(UpdateCrc32(0x12345678, digits, count), 0x12345678u);
  BuildCrc32Table();
  // With a zero seed, one byte b yields table entry b; entry 1 equals the polynomial itself.
  EXPECT_EQ(UpdateCrc32(0, "\x01", 1), 0x04C11DB7u);  // table entry 1
  EXPECT_EQ(UpdateCrc32(0, "\x80", 1), 0x690CE0EEu);  // entry 128
  EXPECT_EQ(UpdateCrc32(0, "\xFF", 1), 0xB1F740B4u);  // entry 255
}

TEST(SystemQueries, CharsetOfEachLanguageOfTheTable) {
  struct Case {
    WORD language;
    int charset;
  } cases[] = {
      {0x0401, 178}, {0x0801, 178}, {0x2C01, 178}, {0x3C01, 178}, {0x4001, 178}, {0x4401, 0},
      {0x0001, 0},   {0x0402, 204}, {0x0419, 204}, {0x0404, 136}, {0x0405, 238}, {0x0415, 238},
      {0x0408, 161}, {0x040D, 177}, {0x0411, 128}, {0x0412, 129}, {0x041E, 222}, {0x0804, 134},
      {0x0812, 130}, {0x0409, 0},   {0x040E, 0},   {0x0C04, 0},   {0x0000, 0},
  };
  // Each language maps to its expected charset; 0 is expected for every language not given another
  // value, including 0x0000.
  for (const Case& c : cases)
    EXPECT_EQ(GetCharsetOfLanguage(c.language), c.charset) << std::hex << c.language;
}

TEST(SystemQueries, SystemCharsetFollowsTheLocale) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv ctype("LC_CTYPE", nullptr);
  struct Case {
    const char* lang;
    int charset;
  } cases[] = {{"ar_BH.UTF-8", 178}, {"ru_RU.UTF-8", 204}, {"zh_TW.UTF-8", 136},
               {"zh_CN.UTF-8", 134}, {"ja_JP.UTF-8", 128}, {"pl_PL", 238},
               {"hu_HU.UTF-8", 0},   {"en_US.UTF-8", 0},   {"C.UTF-8", 0}};
  for (const Case& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    // Only LANG is set, including one with no codeset ("pl_PL"); the ScopedEnv in each iteration
    // restores LANG before the next one sets it.
    EXPECT_EQ(GetSystemCharset(), c.charset) << c.lang;
  }
}

TEST(SystemQueries, MeasurementSystemOfTheLocale) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  {
    ScopedEnv measurement("LC_MEASUREMENT", "en_US.UTF-8");
    // LC_MEASUREMENT overrides LANG while it is set; once it is removed, LANG gives 1, and
    // LC_ALL=C overrides both.
    EXPECT_EQ(GetMeasurementSystem(), 2);
  }
  EXPECT_EQ(GetMeasurementSystem(), 1);
  ScopedEnv c("LC_ALL", "C");
  EXPECT_EQ(GetMeasurementSystem(), 1);
}

TEST(SystemQueries, NotWindowsNT) { EXPECT_EQ(IsWindowsNT(), 0); }

// The owner is overwritten with the logon name, whatever it held before, while the organization
// keeps the caller's text even though the call returns 1.
TEST(UserTexts, OwnerFallsBackToTheLogonNameAndOrganizationIsLeftAlone) {
  std::string logon;
  EXPECT_EQ(GetLogonUserName(&logon), 1);
  EXPECT_FALSE(logon.empty());
  std::string owner = "stale";
  EXPECT_EQ(GetRegisteredOwner(&owner), 1);
  EXPECT_EQ(owner, logon);
  std::string organization = "Kestrova Software";
  EXPECT_EQ(GetRegisteredOrganization(&organization), 1);
  EXPECT_EQ(organization, "Kestrova Software");
}

TEST(ScreenDpi, ReadsTheContextsResolution) {
  double x = -1, y = -1;
  // A null context returns 0 and leaves the outputs untouched.
  EXPECT_EQ(GetScreenDpi(nullptr, &x, &y), 0);
  EXPECT_EQ(x, -1);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetScreenDpi(screen, &x, &y), 1);
  EXPECT_EQ(x, GetDeviceCaps(screen, LOGPIXELSX));
  EXPECT_EQ(y, GetDeviceCaps(screen, LOGPIXELSY));
  EXPECT_GT(x, 0);
  ReleaseDC(nullptr, screen);
}

// The nearer axis or diagonal wins: for (10, 3) the slope is shallow, so y returns to the anchor;
// for (10, 6) the point moves onto the diagonal at (10, 10). From anchor (100, 50), the point (90,
// 57) has dx -10 and dy 7, so it snaps to the diagonal at (90, 60). In the last case the offset is
// larger than an int can hold, so y is clamped to INT_MAX and x stays INT_MIN.
TEST(SnapToAngle, MovesThePointOntoTheNearestMultipleOf45Degrees) {
  struct Case {
    int anchorX, anchorY, x, y, wantX, wantY;
  } cases[] = {
      {0, 0, 10, 3, 10, 0},
      {0, 0, 10, 6, 10, 10},
      {0, 0, -3, 10, 0, 10},
      {0, 0, -10, -6, -10, -10},
      {0, 0, 0, 0, 0, 0},
      {0, 0, 4, -10, 0, -10},
      {5, 5, 5, 9, 5, 9},
      {5, 5, 9, 5, 9, 5},
      {100, 50, 90, 57, 90, 60},
      // Far-apart points: no overflow, the diagonal clamped to the int range.
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {0, 0, INT_MIN, INT_MAX - 100, INT_MIN, INT_MAX},
  };
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    SnapToAngle(c.anchorX, c.anchorY, &x, &y);
    EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
  }
}

}  // namespace
