/*
 * Checks the indent override and the plain indent it is applied to. An override holds four edges
 * and a mask that says which fields are set here, which were touched and what the flag bits are;
 * setters update both, while a direct write to an edge leaves the mask alone. Several tests use
 * that gap to show whether an operation follows the mask or the raw values. A tie makes the right
 * edge follow the left, and a relative kind coded in several bits chooses the parent edge that the
 * left is measured from.
 */
#include <gtest/gtest.h>

#include "format/overrides/IndentOverride.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::ReadStored;
using testing::RoundTrip;
using testing::Stored;

TEST(IndentOverrideTest, StoredFormSetAndUnset) {
  CIndentOverride indent;
  indent.SetLeft(0x480000);
  // The left 0x480000 sits in the last four of these fourteen bytes, low byte first. Twelve zeros
  // follow for the other three edges, then two closing bytes: 14 + 12 + 2 = 28, which
  // GetStoredSize must match.
  Bytes expected{1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0x48, 0};
  expected.resize(expected.size() + 12, 0);
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Stored(indent), expected);
  EXPECT_EQ(indent.GetStoredSize(15), 28u);

  CIndentOverride nothing;
  nothing.left = 7;  // not set: not stored
  EXPECT_EQ(Stored(nothing), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(nothing.GetStoredSize(15), 4u);
  // The 7 never reached the stream, so the value read back has zero edges.
  CIndentOverride back = ReadStored<CIndentOverride>(Stored(nothing));
  EXPECT_EQ(back.left, 0);
  EXPECT_EQ(back.right, 0);
  EXPECT_EQ(back.mask.touched, 0);

  CIndentOverride full;
  full.SetLeft(-5);
  full.SetFirstOffset(6);
  full.SetSecondOffset(7);
  full.SetRight(8);
  // A tie set to off differs from a tie left unset, and the round trip must keep that difference.
  full.SetFlag(CIndentOverride::kTied, false);
  full.SetRelativeKind(2);
  EXPECT_TRUE(RoundTrip(full).Equals(full));
}

TEST(IndentOverrideTest, RelativeKindBits) {
  struct Case {
    uint16_t values;
    int kind;
  };
  // Only 0x100 alone gives kind 0 and only 0x80 alone gives kind 2. No bits, 0x200 alone, or 0x80
  // together with another bit give kind 1.
  for (Case c : {Case{0x100, 0}, Case{0x80, 2}, Case{0x200, 1}, Case{0, 1}, Case{0x280, 1}, Case{0x180, 1}}) {
    CIndentOverride indent;
    indent.mask.values = c.values;
    EXPECT_EQ(indent.GetRelativeKind(), c.kind) << c.values;
  }
  CIndentOverride indent;
  // Starts from 0x200 and 0x80. Choosing kind 0 must clear both and leave 0x100, yet all three
  // bits count as touched (0x80 + 0x100 + 0x200 = 0x380), so a merge also carries the clearing.
  indent.mask.values = indent.mask.setHere = 0x280;
  indent.SetRelativeKind(0);
  EXPECT_EQ(indent.mask.values, 0x100);
  EXPECT_EQ(indent.mask.setHere, 0x100);
  EXPECT_EQ(indent.mask.touched, 0x380);

  // The plain flags: bit 4 alone kind 0, bit 3 alone kind 2, else 1.
  CIndent plain;
  EXPECT_EQ(plain.GetRelativeKind(), 1);
  // Kind 1 comes last so that the setter has to clear the bit left by kind 2. A fresh indent
  // reports 1 already and would not show this.
  for (int kind : {0, 2, 1}) {
    plain.SetRelativeKind(kind);
    EXPECT_EQ(plain.GetRelativeKind(), kind);
  }
  plain.flags = CIndent::kKind0 | CIndent::kKind2;
  EXPECT_EQ(plain.GetRelativeKind(), 1);
}

TEST(IndentOverrideTest, ResolvesAgainstTheParentEdgeOfItsKind) {
  CIndent parent;
  parent.left = 0x100000;
  parent.firstOffset = 0x20000;
  parent.secondOffset = 0x30000;
  parent.right = 0x40000;
  struct Case {
    int parentKind;
    int32_t left;
  };
  // The results are the same whether the edges are set or just written, so resolving uses the raw
  // values and ignores the set bits.
  for (bool set : {true, false}) {
    CIndentOverride indent;
    if (set) {
      indent.SetLeft(0x10000);
      indent.SetRight(0x5000);
    } else {
      indent.left = 0x10000;
      indent.right = 0x5000;
    }
    // The parent's kind decides what is added to 0x10000: kind 0 its left plus first offset
    // (0x100000 + 0x20000), kind 1 its left plus second offset, kind 2 its left alone. The right
    // edge is a plain sum, and the first offset is taken from the override without the parent's.
    for (Case c : {Case{0, 0x130000}, Case{1, 0x140000}, Case{2, 0x110000}}) {
      parent.SetRelativeKind(c.parentKind);
      CIndent result;
      result.flags = CIndent::kTied;  // a tie of the result alone changes nothing
      indent.ResolveAgainst(result, parent);
      EXPECT_EQ(result.left, c.left) << set << " kind " << c.parentKind;
      EXPECT_EQ(result.right, 0x45000);
      EXPECT_EQ(result.firstOffset, 0);
    }
  }
  CIndentOverride tied;
  tied.SetFlag(CIndentOverride::kTied, true);
  tied.SetFirstOffset(3);
  tied.SetRelativeKind(2);
  CIndent result;
  parent.SetRelativeKind(2);
  tied.ResolveAgainst(result, parent);
  // The tied override has a left of 0, so the result's left is the parent's 0x100000, and the
  // right copies it instead of adding the parent's right.
  EXPECT_EQ(result.right, 0x100000);
  EXPECT_TRUE(result.IsTied());
  EXPECT_EQ(result.firstOffset, 3);
  EXPECT_EQ(result.GetRelativeKind(), 2);

  // The sum wraps rather than overflowing.
  CIndentOverride far;
  // The parent is still of kind 2, so just its left of 1 is added. Signed overflow is undefined in
  // C++, so the wrap has to come from unsigned arithmetic.
  far.SetLeft(0x7FFFFFFF);
  parent.left = 1;
  far.ResolveAgainst(result, parent);
  EXPECT_EQ(result.left, INT32_MIN);
}

TEST(IndentOverrideTest, MergeFollowsTheTie) {
  // A set left into a tied target moves its right too, marked set.
  CIndentOverride target;
  target.SetFlag(CIndentOverride::kTied, true);
  CIndentOverride left;
  left.SetLeft(0x30000);
  left.MergeInto(target);
  EXPECT_EQ(target.left, 0x30000);
  EXPECT_EQ(target.right, 0x30000);
  EXPECT_TRUE(target.mask.setHere & CIndentOverride::kRight);

  // A tie set on copies the target's left into its right, right unmarked.
  CIndentOverride plainTarget;
  // Written directly, so the mask knows nothing of it. The tie copies the raw left even though it
  // is not set.
  plainTarget.left = 0x20000;
  CIndentOverride tie;
  tie.SetFlag(CIndentOverride::kTied, true);
  tie.MergeInto(plainTarget);
  EXPECT_EQ(plainTarget.right, 0x20000);
  EXPECT_FALSE(plainTarget.mask.touched & CIndentOverride::kRight);
  EXPECT_TRUE(plainTarget.mask.values & CIndentOverride::kTied);

  // A kind touched but not set makes the target's kind inherited.
  CIndentOverride kinded;
  kinded.SetRelativeKind(0);
  CIndentOverride inherit;
  // Inherit marks the kind bits as touched and leaves them unset, which is how an override says
  // that the parent's kind should apply again.
  inherit.mask.SetBits(CIndentOverride::kKindBits, COverrideMask::kInherit);
  inherit.MergeInto(kinded);
  EXPECT_EQ(kinded.mask.setHere & CIndentOverride::kKindBits, 0);
  CIndentOverride source;
  source.SetRelativeKind(2);
  source.MergeInto(kinded);
  EXPECT_EQ(kinded.GetRelativeKind(), 2);
}

TEST(IndentOverrideTest, DropEqualAndEquals) {
  CIndentOverride base;
  base.SetRelativeKind(0);
  base.SetFirstOffset(4);
  CIndentOverride value;
  value.SetRelativeKind(0);
  value.SetFirstOffset(4);
  value.SetRight(9);
  value.DropEqual(base);
  // Kind and first offset equal the base and lose their set bits. The base has no right set, so
  // the 9 stays.
  EXPECT_EQ(value.mask.setHere, CIndentOverride::kRight);
  EXPECT_EQ(value.mask.touched & CIndentOverride::kKindBits, CIndentOverride::kKindBits);

  CIndentOverride a, b;
  a.SetLeft(1);
  b.SetLeft(1);
  EXPECT_TRUE(a.Equals(b));
  // Edges and set bits still agree; one differing touched bit is enough to make the values
  // unequal.
  b.mask.touched |= CIndentOverride::kRight;
  EXPECT_FALSE(a.Equals(b));
}

TEST(IndentOverrideTest, PlainValuesFromSetFieldsOnly) {
  CIndentOverride value;
  value.SetLeft(0x10000);
  value.SetFlag(CIndentOverride::kFlagB, true);
  value.SetRelativeKind(0);
  value.right = 0x7777;  // not set
  CIndent plain;
  plain.right = 5;
  plain.flags = CIndent::kTied;
  // The set left replaces the plain one. The plain value's own tie is not overridden, so its right
  // then follows to 0x10000, discarding both its old 5 and the unset 0x7777.
  value.GetValues(plain);
  EXPECT_EQ(plain.left, 0x10000);
  EXPECT_EQ(plain.right, 0x10000);  // tied to the left
  EXPECT_TRUE(plain.flags & CIndent::kFlagB);
  EXPECT_EQ(plain.GetRelativeKind(), 0);

  CIndent all;
  // Unlike GetValues this takes every edge and flag whether set or not, so the unset 0x7777 comes
  // through and the plain value is not tied.
  all.SetFromOverride(value);
  EXPECT_EQ(all.right, 0x7777);
  EXPECT_FALSE(all.IsTied());
  EXPECT_EQ(all.GetRelativeKind(), 0);
}

}  // namespace
}  // namespace scx
