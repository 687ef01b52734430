/*
 * Checks date and time formatting in the user's locale: under the C locale the short date prints
 * month/day/two-digit year and the time drops seconds. A size query and a too-small buffer follow
 * the Windows return rules.
 */
#include "platform/win/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Stamp(const SYSTEMTIME& time) {
  char date[100], clock[100];
  EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 100), 0);
  EXPECT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, 100), 0);
  return std::string(date) + " - " + clock;
}

}  // namespace

TEST(DateTime, ShortDateAndTimeWithoutSecondsInTheUsersLocale) {
  // Fields in SYSTEMTIME order: year, month, day of week, day, hour, minute, second, milliseconds,
  // so this is 5 March at 14:07:59.
  const SYSTEMTIME time{2026, 3, 4, 5, 14, 7, 59, 0};
  setenv("LC_ALL", "C", 1);
  std::string stamp = Stamp(time);
  EXPECT_EQ(stamp.find("59"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("14:07"), std::string::npos) << stamp;
  EXPECT_NE(stamp.find("03/05/26"), std::string::npos) << stamp;
  unsetenv("LC_ALL");
}

TEST(DateTime, SizeQueryAndTooSmallBuffer) {
  const SYSTEMTIME time{2026, 3, 4, 5, 14, 7, 59, 0};
  // A null buffer with size 0 asks for the length needed; a 2-byte buffer then yields 0.
  int needed = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, nullptr, 0);
  ASSERT_GT(needed, 1);
  char small[2];
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, small, 2), 0);
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2020);
  EXPECT_LE(now.wMonth, 12);
}
