/*
 * Changes environment variables and checks that each lookup sees the current value, with a
 * fallback when it is missing or unusable.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace scx::platform {
namespace {

// A value counts only as a whole: "1250x" falls back to 1252, and so does 65001, although it is a
// well-formed number.
TEST(SettingsTest, SystemCodePageDefaultsTo1252AndAcceptsOnlyKnownPages) {
  struct Case {
    const char* value;
    uint16_t expected;
  } cases[] = {{nullptr, 1252}, {"1251", 1251},  {"932", 932}, {"65001", 1252},
               {"abc", 1252},   {"1250x", 1252}, {"874", 874}, {"", 1252}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("SCX_CODEPAGE", c.value, 1);
    else
      unsetenv("SCX_CODEPAGE");
    EXPECT_EQ(SystemCodePage(), c.expected) << (c.value ? c.value : "(unset)");
  }
  // The environment is shared by the whole process, so the variable must not stay set for later
  // tests.
  unsetenv("SCX_CODEPAGE");
}

TEST(SettingsTest, GetSettingReadsPrefixedVariable) {
  setenv("SCX_LocalPath", "/opt/components", 1);
  EXPECT_EQ(GetSetting("LocalPath").value_or(""), "/opt/components");
  unsetenv("SCX_LocalPath");
  EXPECT_FALSE(GetSetting("LocalPath").has_value());
}

}  // namespace
}  // namespace scx::platform
