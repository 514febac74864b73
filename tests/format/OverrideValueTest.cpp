/*
 * Checks how formatting overrides are stored, read back, merged and turned into plain values. An
 * override pairs its values with a mask that records which are set here, how flags stand and which
 * were touched. Stored and RoundTrip push an override through a byte stream in a given format, and
 * the result is held against literal bytes, GetStoredSize and Equals. The later tests stay in
 * memory, where merging, dropping and conversion all work from that mask.
 */
#include <gtest/gtest.h>

#include <vector>

#include "format/overrides/AlignmentOverride.h"
#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/BreaksOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/overrides/KinsokuOverride.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Bytes;
using testing::RoundTrip;
using testing::Stored;

TEST(OverrideValueTest, StoredFormsOfSetAndUnsetValues) {
  CTextLanguageOverride language;
  language.SetLanguage(0x0409);
  // A present value is a presence word of 1, three mask words, a zero word, the value and an end
  // word, low byte first. 0x0409 appears as 09 04, and the total is 10 + 2 + 2 = 14 bytes.
  EXPECT_EQ(Stored(language), (Bytes{1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0x09, 0x04, 0, 0}));
  EXPECT_EQ(Stored(CTextLanguageOverride()), (Bytes{0, 0, 0, 0}));
  // Unset shading still writes its kind: after the absent word comes a block of length 2 holding
  // kind 0, then the end word.
  EXPECT_EQ(Stored(CAmikakeOverride()), (Bytes{0, 0, 2, 0, 0, 0, 0, 0}));

  CAlignmentOverride alignment;
  alignment.SetKind(3);
  CKinsokuOverride kinsoku;
  kinsoku.SetValue(4);
  CTextAttributeOverride attributes;
  attributes.SetLength(-5);
  CAmikakeOverride amikake;
  amikake.SetKind(2);
  EXPECT_EQ(Stored(alignment).size(), 20u);
  EXPECT_EQ(alignment.GetStoredSize(15), 20u);
  EXPECT_EQ(Stored(kinsoku).size(), 14u);
  EXPECT_EQ(Stored(language).size(), language.GetStoredSize(15));
  EXPECT_EQ(Stored(attributes).size(), 18u);
  // Format 10 leaves out the length of text attributes, so 18 bytes become 14 and GetStoredSize
  // has to be told the format.
  EXPECT_EQ(Stored(attributes, 10).size(), 14u);
  EXPECT_EQ(attributes.GetStoredSize(10), 14u);
  EXPECT_EQ(Stored(amikake).size(), 36u);
  EXPECT_EQ(amikake.GetStoredSize(15), 36u);
}

TEST(OverrideValueTest, EveryKindRoundTrips) {
  CAlignmentOverride alignment;
  alignment.SetKind(6);
  alignment.SetLength(0x12345);
  alignment.SetNumber(-3);
  CBreaksOverride breaks;
  breaks.SetFlags(0x21, true);
  breaks.SetFlags(0x2, false);
  breaks.SetName("Chapter");
  CKinsokuOverride kinsoku;
  kinsoku.SetFlags(0x5, true);
  kinsoku.SetValue(9);
  CTextLanguageOverride language;
  language.SetLanguage(0x0411);
  CTextAttributeOverride attributes;
  attributes.SetFlags(0x81, true);
  attributes.SetNumber(12);
  attributes.SetLength(-70000);
  CAmikakeOverride amikake;
  CFill fill = InitialAmikakeFill();
  fill.SetPattern(7);
  amikake.SetFill(fill);
  amikake.SetKind(3);
  CCharacterBorderOverride border;
  CBorderSides lines = InitialCharacterBorderLines();
  lines.SetPresenceMask(kSideLeft | kSideTop);
  lines.SetStyle(21, kSideLeft | kSideTop);
  border.SetLines(lines);
  CFourSides distances;
  distances.top = 40;
  distances.bottom = -2;
  border.SetDistances(distances);
  border.SetSecondExtra(77);

  for (uint16_t format : {uint16_t{15}, uint16_t{10}}) {
    SCOPED_TRACE(format);
    EXPECT_TRUE(RoundTrip(alignment, format).Equals(alignment));
    EXPECT_TRUE(RoundTrip(breaks, format).Equals(breaks));
    EXPECT_TRUE(RoundTrip(kinsoku, format).Equals(kinsoku));
    EXPECT_TRUE(RoundTrip(language, format).Equals(language));
    EXPECT_TRUE(RoundTrip(amikake, format).Equals(amikake));
    EXPECT_TRUE(RoundTrip(border, format).Equals(border));
  }
  // Text attributes stay out of the loop because format 10 loses their length: -70000 reads back
  // as 0, while the number and mask survive.
  EXPECT_TRUE(RoundTrip(attributes).Equals(attributes));
  CTextAttributeOverride old = RoundTrip(attributes, 10);
  EXPECT_EQ(old.length, 0);
  EXPECT_EQ(old.number, 12);
  EXPECT_TRUE(old.mask.Equals(attributes.mask));
}

TEST(OverrideValueTest, AbsentValuesReadAsTheirOwnDefaults) {
  CKinsokuOverride kinsoku;
  EXPECT_EQ(kinsoku.value, 1);
  EXPECT_EQ(RoundTrip(kinsoku).value, 0);
  EXPECT_EQ(RoundTrip(CAlignmentOverride()).kind, 0);
  EXPECT_EQ(RoundTrip(CAmikakeOverride()).kind, 0);
  EXPECT_EQ(RoundTrip(CTextLanguageOverride()).language, 0);
}

TEST(OverrideValueTest, AShortAmikakeBlockYieldsNoShadingKind) {
  // Present, a fill, then a block of one byte and a further block.
  ByteStream stream;
  CAmikakeOverride source;
  source.SetFill(InitialAmikakeFill());
  source.Write(stream);
  Bytes body = stream.WriteBody();
  body.resize(body.size() - 6);  // drop the kind block and the end
  // A block of length 1 holding AB, a block of length 2 holding 5, and the end word. One byte
  // cannot hold the 16-bit kind, so it stays 0, and the 5 must not be taken for it.
  for (uint8_t b : {1, 0, 0xAB, 2, 0, 5, 0, 0, 0}) body.push_back(b);
  ByteStream reader;
  reader.OpenBody(body);
  CAmikakeOverride back;
  ASSERT_TRUE(back.Read(reader));
  EXPECT_EQ(back.kind, 0);
  EXPECT_EQ(reader.ReadBody().Remaining(), 0u);
  // A cut block fails the read instead of running past the record.
  body.resize(body.size() - 9);
  body.push_back(4);
  body.push_back(0);
  reader.OpenBody(body);
  EXPECT_FALSE(back.Read(reader));
}

// SetFromOverride and GetValues must settle conflicts alike. 0x21 keeps 0x20 and loses 0x01; 0x58
// loses 0x10 but keeps 0x40 and 0x08; 0x12 holds two flags that can stand together.
TEST(OverrideValueTest, LaterBreakFlagsWinOverTheFlagsTheyExclude) {
  struct Case {
    uint16_t flags;
    uint16_t plain;
  } cases[] = {{0x21, 0x20}, {0x42, 0x40}, {0x12, 0x12}, {0x58, 0x48}, {0x84, 0x84}};
  for (const Case& c : cases) {
    CBreaksOverride value;
    value.SetFlags(c.flags, true);
    CBreaks plain;
    plain.SetFromOverride(value);
    EXPECT_EQ(plain.flags, c.plain) << c.flags;
    CBreaks viaValues;
    value.GetValues(viaValues);
    EXPECT_EQ(viaValues.flags, c.plain) << c.flags;
  }
}

TEST(OverrideValueTest, MergeEqualsAndDropEqual) {
  CTextAttributeOverride a;
  a.SetFlags(0x1, true);
  CTextAttributeOverride b = a;
  b.mask.touched = 0;
  EXPECT_FALSE(a.Equals(b));  // touched bits count

  // Touched fields pass: set ones set, unset ones made inherited.
  CTextAttributeOverride target;
  target.SetFlags(0x6, true);
  target.mask.touched = 0;
  CTextAttributeOverride source;
  source.SetFlags(0x1, false);
  source.SetNumber(4);
  source.mask.SetBits(0x2, COverrideMask::kInherit);
  // The source touches 0x1 (set to off), 0x2 (inherit) and 0x10 (the number). The target gains 0x1
  // and 0x10, loses 0x2 and keeps its 0x4, so setHere is 0x15; values is 0x14 because 0x1 is off.
  source.MergeInto(target);
  EXPECT_EQ(target.mask.setHere, 0x15);
  EXPECT_EQ(target.mask.values, 0x14);
  EXPECT_EQ(target.number, 4);
  EXPECT_EQ(target.mask.touched, 0x13);
  target.mask.touched = 0x100;
  source.MergeIntoUnmarked(target);
  EXPECT_EQ(target.mask.touched, 0x100);

  // A base that sets a flag off makes an equal unset flag inherited.
  CTextAttributeOverride base;
  base.SetFlags(0x8, false);
  CTextAttributeOverride v;
  // Touched but not set is how the mask says inherit, so v ends with 0x8 in touched and nothing in
  // setHere.
  v.DropEqual(base);
  EXPECT_EQ(v.mask.touched, 0x8);
  EXPECT_EQ(v.mask.setHere, 0);

  CAmikakeOverride shade;
  shade.SetKind(1);
  CAmikakeOverride other = shade;
  EXPECT_FALSE(shade.Differs(other));
  other.kind = 2;
  EXPECT_TRUE(shade.Differs(other));

  CTextAttributes plain;
  CTextAttributeOverride flags;
  flags.SetFlags(0x3E1, true);
  flags.GetValues(plain);
  // Mask bit 0x10 belongs to the number, so the flags above it sit one place higher here than in
  // plain attributes: 0x3E0 becomes 0x1F0.
  EXPECT_EQ(plain.flags, 0x1F1);
  flags.ForgetFlags5to9();
  EXPECT_EQ(flags.mask.touched, 0x1);
}

// The interface counts kinds from 1. Kind 7 is out of range and gives 0; from the interface, 9
// gives 0 too, the same as the valid 1.
TEST(OverrideValueTest, AlignmentKindsOnTheInterface) {
  EXPECT_EQ(AlignmentToApi(0), 1);
  EXPECT_EQ(AlignmentToApi(6), 7);
  EXPECT_EQ(AlignmentToApi(7), 0);
  EXPECT_EQ(AlignmentFromApi(1), 0);
  EXPECT_EQ(AlignmentFromApi(9), 0);
  EXPECT_EQ(AlignmentFromApi(2), 1);
  EXPECT_EQ(AlignmentFromApi(7), 6);
}

}  // namespace
}  // namespace scx
