// Use-when conditions: on which pages they hold, the kind setters that
// keep the option choice, the stored form, and the API object that edits a
// copy of one.
#include <gtest/gtest.h>

#include "layout/UseWhen.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

TEST(UseWhenTest, PagesAConditionHoldsOn) {
  struct Case {
    uint16_t flags;
    uint16_t value;
    uint16_t page;
    bool holds;
  };
  const Case cases[] = {
      {0x48, 3, 3, true},           {0x48, 3, 4, false},  // equal, option choice 2
      {0x10, 3, 3, false},          {0x10, 3, 4, true},   // not equal
      {0x20, 3, 2, false},          {0x20, 3, 3, true},   // at least
      {0x20, 0x8000, 0xFFFF, true},                       // compared unsigned
      {0x04, 0, 1, true},           {0x04, 0, 2, false},  // odd
      {0x02, 0, 2, true},           {0x02, 0, 0, true},   // even
      {0x06, 0, 7, true},           {0x06, 0, 8, true},   // odd and even: every page
      {0x01, 9, 4, true},           {0x00, 4, 4, false},  // always; no kind: never
      {0x1C0, 1, 1, false},                               // option bits alone are no kind
  };
  for (const Case& c : cases) {
    CUseWhen when{c.flags, c.value};
    EXPECT_EQ(when.Test(c.page), c.holds) << std::hex << c.flags << " " << std::dec << c.page;
  }
}

TEST(UseWhenTest, KindSettersKeepTheOptionChoiceAndHigherBits) {
  CUseWhen when{0x48, 3};
  EXPECT_EQ(when.SetOdd(), 0x44);
  EXPECT_EQ(when.value, 3);
  when.flags = 0x8105;
  EXPECT_EQ(when.SetEqual(7), 0x8108);
  EXPECT_EQ(when.value, 7);
  EXPECT_EQ(when.SetNotEqual(), 0x8110);
  EXPECT_EQ(when.value, 7);
  EXPECT_EQ(when.SetAtLeast(0), 0x8120);
  for (uint16_t page : {0, 1, 2, 0xFFFF}) EXPECT_TRUE(when.Test(page)) << page;
  EXPECT_EQ(when.SetEven(), 0x8102);
  EXPECT_EQ(when.SetAlways(), 0x8101);
  EXPECT_EQ(when.value, 0);
}

TEST(UseWhenTest, StoredFormIsSixBytes) {
  CUseWhen when{0x48, 3};
  EXPECT_EQ(testing::Stored(when), (testing::Bytes{0x48, 0, 3, 0, 0, 0}));
  EXPECT_TRUE(testing::RoundTrip(when).Equals(when));
}

}  // namespace
}  // namespace scx
