/*
 * Checks the replaceable clock, the split of a timestamp into local calendar fields, and the login
 * name with its override. The scoped objects take effect when they are built and restore the
 * earlier state when they end, so they can be nested.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/Clock.h"
#include "platform/UserName.h"

namespace scx::platform {
namespace {

TEST(ClockTest, InstalledClockIsAskedAndRemovedAfterTheScope) {
  {
    int64_t now = 1000;
    ScopedClock clock([&] { return now++; });
    EXPECT_EQ(CurrentTimeSeconds(), 1000);
    EXPECT_EQ(CurrentTimeSeconds(), 1001);
  }
  // The two clock readings are taken one after the other and may fall in different seconds, hence
  // the tolerance.
  int64_t real = static_cast<int64_t>(std::time(nullptr));
  EXPECT_LE(std::abs(CurrentTimeSeconds() - real), 2);
}

TEST(ClockTest, LocalTimeFields) {
  const char* old = std::getenv("TZ");
  // Copied, because setenv may invalidate the string that getenv returned.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  LocalTimeFields f;
  ASSERT_TRUE(ToLocalTime(951782400 + 3723, &f));  // 29 Feb 2000, 01:02:03 UTC
  // Years count from 1900, months and days of the year from 0: 29 February is day 31 + 29 - 1 =
  // 59.
  EXPECT_EQ(f.year, 100);
  EXPECT_EQ(f.month, 1);
  EXPECT_EQ(f.day, 29);
  EXPECT_EQ(f.hour, 1);
  EXPECT_EQ(f.minute, 2);
  EXPECT_EQ(f.second, 3);
  EXPECT_EQ(f.dayOfWeek, 2);  // Tuesday
  EXPECT_EQ(f.dayOfYear, 59);
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(UserNameTest, LoginNameFromSystemOrOverride) {
  std::string name;
  if (GetLoginName(&name)) { EXPECT_FALSE(name.empty()); }
  {
    ScopedLoginName forced(std::string(40, 'q'));
    ASSERT_TRUE(GetLoginName(&name));
    EXPECT_EQ(name, std::string(40, 'q'));
    {
      // An empty optional makes the lookup fail. When this scope ends, the outer name is back.
      ScopedLoginName none(std::nullopt);
      EXPECT_FALSE(GetLoginName(&name));
    }
    ASSERT_TRUE(GetLoginName(&name));
    EXPECT_EQ(name.size(), 40u);
  }
}

}  // namespace
}  // namespace scx::platform
