/*
 * Checks a spacing override, a mask with a flag plus four items that carry masks of their own, in
 * its stored form and in use. Stored sizes and bytes are compared by format, and a round trip
 * shows what a format loses. Then overrides are cleared, resolved into a plain spacing, merged and
 * stripped of values equal to a base; each of these has to reach the items as well as the outer
 * mask.
 */
#include <gtest/gtest.h>

#include "format/overrides/SpacingOverride.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::RoundTrip;
using testing::Stored;

const Bytes kAbsentItem{0, 0, 0, 0};

TEST(SpacingOverrideTest, StoredFormOfItemsByFormat) {
  CSpacingOverride flagOnly;
  flagOnly.SetFlag(true);
  // Ten mask bytes, four absent items of 4 bytes and a 2-byte end give 28; format 12 leaves one
  // item out, so 24.
  EXPECT_EQ(Stored(flagOnly).size(), 28u);
  EXPECT_EQ(Stored(flagOnly, 12).size(), 24u);
  EXPECT_EQ(flagOnly.GetStoredSize(15), 28u);
  EXPECT_EQ(flagOnly.GetStoredSize(12), 24u);

  CSpacingOverride item2;
  item2.items[2].SetAmount(0x60000);
  Bytes body = Stored(item2);
  ASSERT_EQ(body.size(), 46u);
  EXPECT_EQ(item2.GetStoredSize(15), 46u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 10), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(body.begin() + 10, body.begin() + 14), kAbsentItem);
  EXPECT_EQ(Bytes(body.begin() + 14, body.begin() + 18), kAbsentItem);
  // A set item takes 22 bytes instead of 4, hence 10 + 4 + 4 + 22 + 4 + 2 = 46. The amount 0x60000
  // is stored low byte first as 0, 0, 6, 0.
  EXPECT_EQ(Bytes(body.begin() + 18, body.begin() + 40),
            (Bytes{1, 0, 2, 0, 2, 0, 2, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(body.begin() + 40, body.begin() + 44), kAbsentItem);
  EXPECT_TRUE(RoundTrip(item2).Equals(item2));

  EXPECT_EQ(Stored(CSpacingOverride()), (Bytes{0, 0, 0, 0}));
}

TEST(SpacingOverrideTest, ItemOneIsLostBeforeFormat13) {
  CSpacingOverride value;
  value.items[1].SetFactor(0x18000);
  EXPECT_TRUE(value.HasOverrides());
  Bytes old = Stored(value, 12);
  EXPECT_EQ(old.size(), 24u);
  CSpacingOverride back = RoundTrip(value, 12);
  EXPECT_FALSE(back.HasOverrides());
  EXPECT_EQ(back.items[1].kind, CSpacingItemOverride::kResetKind);
  EXPECT_TRUE(RoundTrip(value, 13).Equals(value));
}

TEST(SpacingOverrideTest, ClearAllRaisesEveryTouchedBit) {
  CSpacingOverride value;
  value.SetFlag(true);
  value.items[3].SetKind(2);
  value.ClearAll();
  EXPECT_EQ(value.mask.touched, 0xFFFF);
  EXPECT_EQ(value.mask.setHere, 0);
  for (const CSpacingItemOverride& item : value.items) {
    EXPECT_EQ(item.mask.touched, 0xFFFF);
    EXPECT_EQ(item.mask.setHere, 0);
  }
  EXPECT_FALSE(value.HasOverrides());
}

TEST(SpacingOverrideTest, ResolvingKeepsThePlainFactor) {
  CSpacing plain;
  EXPECT_EQ(plain.items[0].kind, 0);
  EXPECT_EQ(plain.items[2].kind, 3);
  CSpacingOverride value;
  EXPECT_EQ(value.items[0].factor, 0);
  value.items[0].SetAmount(0x20000);
  value.SetFlag(true);
  value.GetValues(plain);
  // The override's own factor is 0 but not marked as set, so the plain 0x10000 has to stay.
  EXPECT_EQ(plain.items[0].factor, 0x10000);
  EXPECT_EQ(plain.items[0].amount, 0x20000);
  EXPECT_EQ(plain.flags, CSpacing::kFlag);

  plain.items[2].amount = 9;
  plain.Reset();
  EXPECT_EQ(plain.items[2].amount, 9);
  EXPECT_EQ(plain.items[0].amount, 0);
  EXPECT_EQ(plain.flags, 0);
}

TEST(SpacingOverrideTest, MergeAndDropEqualReachTheItems) {
  CSpacingOverride source;
  source.items[1].SetAmount(4);
  // Off is a set value too: it must replace the target's on and leave the setHere bit raised.
  source.SetFlag(false);
  CSpacingOverride target;
  target.SetFlag(true);
  source.MergeInto(target);
  EXPECT_EQ(target.items[1].amount, 4);
  EXPECT_EQ(target.mask.values & CSpacingOverride::kFlag, 0);
  EXPECT_TRUE(target.mask.setHere & CSpacingOverride::kFlag);

  CSpacingOverride base = target;
  // Set after the base was copied, so it is the one difference DropEqual has to leave.
  target.items[3].SetKind(1);
  target.DropEqual(base);
  EXPECT_EQ(target.mask.setHere, 0);
  EXPECT_FALSE(target.items[1].IsSet());
  EXPECT_TRUE(target.items[3].IsSet());
}

}  // namespace
}  // namespace scx
