/*
 * Checks the paragraph border override, which holds lines, a shadow, spacing and numbered values
 * under one mask. The first tests compare its stored bytes and what reading them restores; the
 * last one merges overrides, drops what a base already says and applies the rest to a plain
 * border.
 */
#include <gtest/gtest.h>

#include "format/overrides/ParaBorderOverride.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::ReadStored;
using testing::RoundTrip;
using testing::Stored;

TEST(ParaBorderOverrideTest, StoredFormOfOneValue) {
  CParaBorderOverride border;
  border.SetValue(3, 7);
  EXPECT_EQ(border.mask.setHere, 0x40);
  Bytes expected{1, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0, 0, 0};
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0x64, 0});
  expected.resize(expected.size() + 10 + 18, 0);
  // The values are 16-bit slots, so value 3 starts 6 bytes in. The pieces add up to 20 + 8 + 28 +
  // 16 = 72 bytes.
  expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Stored(border), expected);
  EXPECT_EQ(border.GetStoredSize(15), 72u);
  EXPECT_EQ(Stored(CParaBorderOverride()), (Bytes{0, 0, 0, 0}));
}

TEST(ParaBorderOverrideTest, RoundTripAndNarrowValues) {
  CParaBorderOverride border;
  CBorderSides lines;
  lines.SetSetMask(kAllSides);
  lines.SetPresenceMask(kSideLeft | kSideBottom);
  lines.SetStyle(22, kSideLeft | kSideBottom);
  lines.SetColor(CColor(1, 2, 3), kSideLeft);
  border.SetLines(lines);
  CShadowValue shadow;
  shadow.SetOffsets(5, -6);
  border.SetShadow(shadow);
  CFourSides spacing;
  spacing.top = 9;
  border.SetSpacing(spacing);
  border.SetValue(0, 0x12345);  // stored in 16 bits
  border.SetValue(4, -2);
  CParaBorderOverride back = RoundTrip(border);
  EXPECT_EQ(back.values[0], 0x2345);
  // Value 0 is the one expected loss; putting it back lets Equals check all the rest.
  back.values[0] = border.values[0];
  EXPECT_TRUE(back.Equals(border));
  EXPECT_EQ(Stored(border).size(), border.GetStoredSize(15));

  // Absent: no line and colour index 100 on every side, nothing set.
  CParaBorderOverride absent = ReadStored<CParaBorderOverride>(Bytes{0, 0, 0, 0});
  EXPECT_EQ(absent.mask.setHere, 0);
  for (uint16_t side : {kSideLeft, kSideRight, kSideTop, kSideBottom})
    EXPECT_EQ(absent.lines.GetColor(side).GetKind(), 100);
}

TEST(ParaBorderOverrideTest, MergeDropAndPlain) {
  // Only value 4 touched and unset: the target inherits it, nothing else moves.
  CParaBorderOverride target;
  target.SetValue(3, 8);
  target.SetValue(1, 2);
  CParaBorderOverride source;
  // This is the bit of the value the target set to 8, so after the merge only value 1 is left set.
  source.mask.SetBits(CParaBorderOverride::ValueBit(3), COverrideMask::kInherit);
  source.MergeInto(target);
  EXPECT_EQ(target.mask.setHere, CParaBorderOverride::ValueBit(1));
  EXPECT_EQ(target.values[1], 2);

  CParaBorderOverride base;
  base.SetValue(1, 2);
  CShadowValue shadow;
  shadow.SetOffsets(1, 1);
  target.SetShadow(shadow);
  // Value 1 is 2 in both, so it is dropped; the base sets no shadow, so that bit stays.
  target.DropEqual(base);
  EXPECT_EQ(target.mask.setHere, CParaBorderOverride::kShadow);

  CParaBorder plain;
  EXPECT_FALSE(plain.HasBorder());
  target.ApplyTo(plain);
  EXPECT_TRUE(plain.HasBorder());  // a shadow, no lines
  EXPECT_EQ(plain.lines.GetSetMask(), kAllSides);
}

}  // namespace
}  // namespace scx
