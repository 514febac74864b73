// The application preferences as a host sees them: default names, the
// user's texts, the default size and the preference switches, and the
// entries the preferences leave to the application.
#include <gtest/gtest.h>

#include <string>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiPreferences = 45;

constexpr intptr_t kPropDefaultSize = 30;
constexpr intptr_t kPropOpenMark = 106;
constexpr intptr_t kPropPref134BitClear = 164;
constexpr intptr_t kPropLanguage = 237;

// The API takes every argument as an intptr_t plus a type tag, so a string goes in as its address,
// and the buffer must stay alive for the whole call.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// Each test runs between its own SCXInitialize and SCXTerminate; the checks on default values rely
// on no setting surviving from one test to the next.
class PreferencesObjectTest : public ::testing::Test {
 protected:
  // Each reference is selected from the one before it, so the order is fixed. A failed ASSERT ends
  // SetUp early and skips the test body, but TearDown still runs, with the later references still
  // null.
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    app_ = SCXSelect(root_, kApiApplication);
    ASSERT_NE(app_, nullptr);
    prefs_ = SCXSelect(app_, kApiPreferences);
    ASSERT_NE(prefs_, nullptr);
  }
  // References go back in the reverse order of their selection, and all of them before the engine
  // ends.
  void TearDown() override {
    SCXRelease(prefs_);
    SCXRelease(app_);
    SCXRelease(root_);
    SCXTerminate();
  }
  // The -1 start value keeps a failed read from passing as a switch that is 0 or 1.
  int16_t Short(SCXREF ref, intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  }
  std::string TextProperty(intptr_t property) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(prefs_, property, &text), 1) << property;
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }

  SCXREF root_ = nullptr;
  SCXREF app_ = nullptr;
  SCXREF prefs_ = nullptr;
};

TEST_F(PreferencesObjectTest, DefaultNamesReadTheirTextsAndTakeNewOnes) {
  struct Case {
    intptr_t property;
    const char* text;
  };
  const Case cases[] = {
      {4, "Default Text Style"},    {7, "Default Page"},
      {8, "Default Frame"},         {9, "Default Text"},
      {23, "Default Table"},        {25, "Default Cell"},
      {28, "Times New Roman"},      {43, "Default Column"},
      {151, "Default Outline"},     {152, "Default Table Cell Style"},
      {153, "Default Frame Style"}, {156, "Default Table Style"},
      {229, "Separator"},           {239, "Primary"},
      {339, "Secondary"},           {491, "Default Page Style"},
      {577, "Default Left Column"}, {578, "Default Right Column"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextProperty(c.property), c.text) << c.property;
  // All names are set before the first is read back. If 7 and 8 shared a slot, 7 would then read
  // "New Default Frame".
  for (const Case& c : cases) {
    const std::string renamed = std::string("New ") + c.text;
    // This buffer is gone when the next loop reads the name, so the preferences must hold a copy.
    ASSERT_EQ(SCXSetProperty(prefs_, c.property, Text(renamed.c_str()), SCX_TYPE_TEXT), 1) << c.property;
  }
  // Each name is a slot of its own.
  for (const Case& c : cases) EXPECT_EQ(TextProperty(c.property), std::string("New ") + c.text) << c.property;
  // A number is refused where a text is due.
  EXPECT_EQ(SCXSetProperty(prefs_, 7, 3, SCX_TYPE_SHORT), 0);
}

TEST_F(PreferencesObjectTest, UserTextsStartEmptyAndKeepWhatIsSet) {
  for (intptr_t property : {29, 51, 435, 436}) {
    EXPECT_EQ(TextProperty(property), "") << property;
    const std::string value = "text " + std::to_string(property);
    ASSERT_EQ(SCXSetProperty(prefs_, property, Text(value.c_str()), SCX_TYPE_TEXT), 1) << property;
  }
  for (intptr_t property : {29, 51, 435, 436}) {
    EXPECT_EQ(TextProperty(property), "text " + std::to_string(property)) << property;
  }
}

TEST_F(PreferencesObjectTest, ValuesAndSwitchesReadAndSet) {
  int32_t size = 0;
  EXPECT_EQ(SCXGetProperty(prefs_, kPropDefaultSize, &size, SCX_TYPE_LONG), 1);
  // 786432 is 0xC0000, or 12 * 65536; the 0xA0000 set next is 10 * 65536, so a set without effect
  // would show.
  EXPECT_EQ(size, 786432);
  ASSERT_EQ(SCXSetProperty(prefs_, kPropDefaultSize, 0xA0000, SCX_TYPE_LONG), 1);
  EXPECT_EQ(SCXGetProperty(prefs_, kPropDefaultSize, &size, SCX_TYPE_LONG), 1);
  EXPECT_EQ(size, 0xA0000);

  EXPECT_EQ(Short(prefs_, kPropOpenMark), 1);
  // Cleared first, so that the 1 read after the failed open can only come from that open.
  ASSERT_EQ(SCXSetProperty(prefs_, kPropOpenMark, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(prefs_, kPropOpenMark), 0);
  // An open marks it again, whatever the open answers.
  EXPECT_EQ(SCXCommand1(root_, 1, Text("/nonexistent/file.scx"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Short(prefs_, kPropOpenMark), 1);

  EXPECT_EQ(Short(prefs_, kPropPref134BitClear), 1);
  ASSERT_EQ(SCXSetProperty(prefs_, kPropPref134BitClear, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(prefs_, kPropPref134BitClear), 0);
  ASSERT_EQ(SCXSetProperty(prefs_, kPropPref134BitClear, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(prefs_, kPropPref134BitClear), 1);
}

TEST_F(PreferencesObjectTest, EntriesLeftToOthersPassOnAndChildrenAreNone) {
  // 237 is the application's language, answered further down the stack.
  ASSERT_EQ(SCXSetProperty(app_, kPropLanguage, 1031, SCX_TYPE_SHORT), 1);
  // Set through the application and read through the preferences: equal values show that both
  // reach the same entry.
  EXPECT_EQ(Short(prefs_, kPropLanguage), 1031);
  EXPECT_EQ(Short(app_, kPropLanguage), 1031);
  // 232, the character set, is an object of its own.
  for (intptr_t child : {546, 53}) {
    // Null is the expected answer; the release matters only if an object is made after all.
    SCXREF made = SCXSelect(prefs_, child);
    EXPECT_EQ(made, nullptr) << child;
    SCXRelease(made);
  }
  // Selecting the preferences from themselves gives a reference that needs its own release,
  // besides the one for prefs_ in TearDown.
  SCXREF same = SCXSelect(prefs_, kApiPreferences);
  EXPECT_NE(same, nullptr);
  SCXRelease(same);
}

}  // namespace
