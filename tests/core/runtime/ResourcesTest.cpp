/*
 * Checks the loading of string resources into growable strings and into fixed buffers, the string
 * table itself, and the raw data resources. An id the table lacks shows as a missing optional in
 * the table but as empty text from the loaders, so callers of the loaders cannot tell the two
 * apart. Raw data comes with a handle that has to be given back after use.
 */
#include "core/runtime/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/strings/DynString.h"
#include "resources/StringTable.h"

namespace scx {
namespace {

TEST(ResourcesTest, LoadResourceStringGrowsSixteenBytesAtATime) {
  // "This page intentionally left blank." is 35 bytes: 16, 32, then 48.
  CDynString text;
  EXPECT_STREQ(LoadResourceString(14157, text), "This page intentionally left blank.");
  EXPECT_EQ(text.GetLength(), 35u);
  EXPECT_EQ(text.GetCapacity(), 48u);

  CDynString exactly;  // 15 bytes fit 16 only with the terminator: 32
  EXPECT_STREQ(LoadResourceString(14390, exactly), "Default Columns");
  EXPECT_EQ(exactly.GetCapacity(), 32u);

  // Starts with text in it to show that a failed lookup empties the destination instead of leaving
  // the old contents.
  CDynString missing("old text");
  EXPECT_STREQ(LoadResourceString(6079, missing), "");  // supplied by the host's module
  EXPECT_EQ(missing.GetLength(), 0u);
}

TEST(ResourcesTest, LoadedStringEndsAtTheFirstStepAboveItsLength) {
  // No resource of the library is 40 bytes long; the rule is the same for any
  // text, so check it on the lengths around the steps.
  for (uint32_t id : {6023u, 30005u, 14934u}) {
    CDynString s;
    LoadResourceString(id, s);
    size_t length = StringResourceText(id)->size();
    EXPECT_EQ(s.GetLength(), length);
    // For 35 bytes this is (2 + 1) * 16 = 48. A length one short of a step, such as the 15 above
    // that ended at 32, does not follow this formula, so an id added to the list must not have
    // such a length.
    EXPECT_EQ(s.GetCapacity(), (length / 16 + 1) * 16) << id;
  }
}

TEST(ResourcesTest, LoadResourceTextTruncatesToTheBuffer) {
  char buffer[8];
  // Filling with 'x' means that a terminator found later was written by the loader and was not
  // there by chance.
  std::memset(buffer, 'x', sizeof buffer);
  // Seven letters and the terminator fill the 8 bytes exactly.
  EXPECT_STREQ(LoadResourceText(30005, buffer, sizeof buffer), "Weekday");
  EXPECT_STREQ(LoadResourceText(30000, buffer, sizeof buffer), ":");
  EXPECT_STREQ(LoadResourceText(11005, buffer, sizeof buffer), "");
  char one = 'x';
  // With room for a single byte, the terminator takes it and no text is copied.
  LoadResourceText(6023, &one, 1);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(LoadResourceText(6023, nullptr, 0), nullptr);
}

TEST(ResourcesTest, StringTableHoldsTheEngineTextsAndNotTheHostModules) {
  struct Case {
    uint32_t id;
    const char* text;  // null: the table must not have it
  } cases[] = {
      {6034, "qvrcsn10.dll"},
      {6040, "All Others"},
      {6092, "Original Version"},
      {6552, "YYYY/MM/DD HH:mm:SS"},
      {10407, "Times New Roman"},
      {13695, "OS login"},
      {19676, "NichiYoubi"},
      {19693, "Heisei"},
      {30004, "M/D/YY"},
      {6079, nullptr},
      {10019, nullptr},
      {11005, nullptr},
      {13292, nullptr},
      {14135, nullptr},
      {18043, "Default Header"},
      {10701, "Default Drop Cap"},
      {14389, "Default Ruby Text Style"},
  };
  for (const Case& c : cases) {
    auto text = StringResourceText(c.id);
    if (c.text) {
      // Must stop the test here on failure, since reading an empty optional is undefined.
      ASSERT_TRUE(text.has_value()) << c.id;
      EXPECT_EQ(*text, c.text);
    } else {
      EXPECT_FALSE(text.has_value()) << c.id;
    }
  }
}

TEST(ResourcesTest, RcDataFindsTheCodePageTables) {
  for (uint16_t id = 4002; id <= 4009; ++id) {
    RcData data = LoadRcData(id);
    EXPECT_EQ(data.bytes.size(), 1280u) << id;
    EXPECT_NE(data.handle, 0u);
    FreeRcData(data.handle);
  }
  RcData none = LoadRcData(4010);
  EXPECT_TRUE(none.bytes.empty());
  EXPECT_EQ(none.handle, 0u);
  // Giving back the zero handle of a failed load is accepted, so callers need not test for it
  // first.
  FreeRcData(none.handle);
}

}  // namespace
}  // namespace scx
