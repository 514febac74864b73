// Font descriptions: the value's stored form, merges, drops and resolved
// form; the pitch and family a classification implies, the generic
// classifications, and the stored form of a classification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/strings/AtomTable.h"

#include "format/fonts/FontClassification.h"
#include "format/overrides/FontOverride.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;

// Joins the parts in order, so an expected stored form can be written as blocks that follow its
// layout.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A colour of kind 99 and two absent face names.
const Bytes kAutomatic = {0, 0, 0, 0, 0, 0, 0x63, 0};
const Bytes kNoFaces = {2, 0, 0, 0, 2, 0, 0, 0, 0, 0};

class FontOverrideTest : public ::testing::Test {
 protected:
  // Face names are held as atoms, so the table has to exist before a test sets or compares one.
  // The constructor runs anew for each test.
  FontOverrideTest() { InitAtomTable(); }
};

TEST_F(FontOverrideTest, StoredFormOfANewAndOfAClearedValue) {
  CFontOverride value;
  // The form has a fixed 50 bytes here: 22 zeros, two colours of 8, 2 more zeros and 10 for the
  // absent names. Unset fields still take their room.
  EXPECT_EQ(testing::Stored(value), Cat({Bytes(22, 0), kAutomatic, kAutomatic, {0, 0}, kNoFaces}));
  value.SetFaceName("Arial");
  value.SetSize(0xC0000);
  value.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  value.SetUnderlineKind(2);
  // Every field unset and touched; no values are left.
  value.ClearAll();
  // The first three blocks (12 + 2 + 8) cover the same 22 bytes that were zero in a new value.
  // They now carry the touched bits, while the colours and names are back to the form of a new
  // value.
  EXPECT_EQ(testing::Stored(value), Cat({{0, 0, 0, 0, 0x07, 0x07, 0x00, 0x03, 0, 0, 0, 0},
                                         {0x00, 0x7F},
                                         Bytes(8, 0),
                                         kAutomatic,
                                         kAutomatic,
                                         {0, 0},
                                         kNoFaces}));
  EXPECT_TRUE(testing::RoundTrip(value).Equals(value));
  // Touched is brought in line with the set fields. Nothing is set after ClearAll, so nothing
  // stays touched either.
  value.MarkSetFieldsChanged();
  EXPECT_EQ(value.FontPart().touched, 0);
  EXPECT_EQ(value.AttributeTouched(), 0u);
}

TEST_F(FontOverrideTest, MergesCarryTouchedFieldsSetOrCleared) {
  CFontOverride target;
  target.SetFaceName("Arial");
  target.SetSize(0x90000);
  target.SetAttribute(CFontOverride::kAttributeBold | CFontOverride::kAttributeInsertion, AttributeState::kOn);
  // Face and size stay touched here because both hold values; the check of the merged touched bits
  // counts on that.
  target.MarkSetFieldsChanged();

  // A face touched but unset removes the target's face.
  CFontOverride unsetFace;
  unsetFace.SetFaceName("Other");
  // Compared with itself, every field would count as equal and be dropped, so the call has to
  // notice that both sides are the same object.
  unsetFace.DropEqual(unsetFace);  // itself: nothing happens
  EXPECT_STREQ(unsetFace.FaceName().GetText(), "Other");
  CFontOverride base;
  base.SetFaceName("Other");
  // The base holds the same face, so the set bit goes and the touched bit stays. That is the state
  // a merge reads as an order to remove the face.
  unsetFace.DropEqual(base);
  EXPECT_EQ(unsetFace.FaceName().GetAtom(), kNoAtom);
  // Off is a value of its own, not the lack of one: the merge has to turn the target's bold off.
  unsetFace.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOff);
  CFontOverride merged = target;
  unsetFace.MergeInto(merged);
  EXPECT_EQ(merged.FaceName().GetAtom(), kNoAtom);
  // The removed face loses its set bit but keeps its touched bit, so a later merge of this result
  // would pass the removal on. Size was not touched by the source and stays as it was.
  EXPECT_EQ(merged.FontPart().set, CFontOverride::kSize);
  EXPECT_EQ(merged.FontPart().touched, CFontOverride::kSize | CFontOverride::kFaceName);
  EXPECT_EQ(merged.Size(), 0x90000);
  EXPECT_FALSE(merged.IsAttributeOn(CFontOverride::kAttributeBold));
  // The source never touched this attribute, so the merge leaves the target's bit alone, although
  // bold lies in the same attribute word.
  EXPECT_TRUE(merged.IsAttributeOn(CFontOverride::kAttributeInsertion));

  // Unmarked: the size is set in the target but not touched.
  CFontOverride sized;
  sized.SetSize(0xC0000);
  CFontOverride plain;
  sized.MergeIntoUnmarked(plain);
  EXPECT_EQ(plain.Size(), 0xC0000);
  EXPECT_EQ(plain.FontPart().set, CFontOverride::kSize);
  EXPECT_EQ(plain.FontPart().touched, 0);
}

TEST_F(FontOverrideTest, DropEqualComparesFieldByField) {
  // Each row fills two fresh values, and dropped tells whether mine should end with no set field
  // after DropEqual. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  struct Case {
    const char* name;
    void (*mine)(CFontOverride&);
    void (*base)(CFontOverride&);
    bool dropped;
  };
  // Arial against ARIAL is kept, so names match by exact spelling. A field the base leaves unset
  // does not count as equal either.
  const Case cases[] = {
      {"same face", [](CFontOverride& v) { v.SetFaceName("Arial"); }, [](CFontOverride& v) { v.SetFaceName("Arial"); },
       true},
      {"face in another case", [](CFontOverride& v) { v.SetFaceName("Arial"); },
       [](CFontOverride& v) { v.SetFaceName("ARIAL"); }, false},
      {"base leaves it unset", [](CFontOverride& v) { v.SetSize(5); }, [](CFontOverride&) {}, false},
      {"same colour", [](CFontOverride& v) { v.SetFirstColor(CColor(1, 2, 3)); },
       [](CFontOverride& v) { v.SetFirstColor(CColor(1, 2, 3)); }, true},
      {"another size", [](CFontOverride& v) { v.SetSize(5); }, [](CFontOverride& v) { v.SetSize(6); }, false},
      {"bold on in both", [](CFontOverride& v) { v.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn); },
       [](CFontOverride& v) { v.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn); }, true},
      {"pair differs in one bit", [](CFontOverride& v) { v.SetAttribute(0x300, AttributeState::kOff); },
       [](CFontOverride& v) {
         // Under the mask 0x300 mine holds 0 while the base holds 0x100. The bits differ, so mine
         // must keep at least part of the pair set, which is as much as the check below can see.
         v.SetAttribute(0x100, AttributeState::kOn);
         v.SetAttribute(0x200, AttributeState::kOff);
       },
       false},
      {"pair equal", [](CFontOverride& v) { v.SetAttribute(0x300, AttributeState::kOff); },
       [](CFontOverride& v) { v.SetAttribute(0x300, AttributeState::kOff); }, true},
      {"same underline", [](CFontOverride& v) { v.SetUnderlineKind(3); },
       [](CFontOverride& v) { v.SetUnderlineKind(3); }, true},
  };
  for (const Case& c : cases) {
    CFontOverride mine, base;
    c.mine(mine);
    c.base(base);
    mine.DropEqual(base);
    // Set state lives in three places: the font fields, the attribute bits and the underline
    // selector. A row uses one of them, so the override counts as dropped when all three are
    // empty.
    const bool unset = mine.FontPart().set == 0 && mine.AttributeSet() == 0 && mine.AttributePart().selectorSet == 0;
    EXPECT_EQ(unset, c.dropped) << c.name;
    // Dropped or kept, the field stays touched.
    EXPECT_TRUE(mine.FontPart().touched || mine.AttributeTouched() || mine.AttributePart().selectorTouched) << c.name;
  }
}

TEST_F(FontOverrideTest, FontInfoTakesOnlySetFieldsAndCutsLongFaces) {
  CFontInfo info;
  // These starting values show what GetFontInfo leaves alone: the override sets neither the size
  // nor the second face, so 7 and Kept must survive.
  info.size = 7;
  info.attributes = CFontOverride::kAttributeInsertion;
  std::strcpy(info.secondFaceName, "Kept");
  const std::string longName(300, 'n');
  CFontOverride value;
  value.SetFaceName(longName.c_str());
  value.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  // A set attribute that is off clears its bit in the result. The insertion bit present at the
  // start goes and bold comes in, so the attributes end as bold alone.
  value.SetAttribute(CFontOverride::kAttributeInsertion, AttributeState::kOff);
  value.SetUnderlineKind(2);
  value.GetFontInfo(info);
  EXPECT_EQ(std::string(info.faceName), longName.substr(0, 127));
  EXPECT_STREQ(info.secondFaceName, "Kept");
  EXPECT_EQ(info.size, 7);
  EXPECT_EQ(info.attributes, CFontOverride::kAttributeBold);
  EXPECT_EQ(info.selectorA, 2);
}

TEST(PanoseTest, PitchAndFamilyByFamilyKind) {
  // The high digit of expected is the family and the low digit the pitch, so 0x31 is family 3 with
  // pitch 1. The first panose byte picks the family, but the byte that decides the pitch moves:
  // the kind 3 rows differ at index 3 (3 gives pitch 1, 4 gives 2), the kind 6 rows at index 4.
  // The same value can also mean different things: a 9 at index 3 gives pitch 1 for kind 4 and
  // pitch 2 for kind 5.
  struct Case {
    CPanose panose;
    uint8_t expected;
  };
  CPanose serif, sans, mono;
  SetSerifPanose(serif);
  SetSansSerifPanose(sans);
  SetMonospacePanose(mono);
  const Case cases[] = {
      {serif, 0x12},
      {sans, 0x22},
      {mono, 0x31},
      {{2, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 0x22},  // serif style below 2
      {{3, 0, 0, 3, 0, 0, 0, 0, 0, 0}, 0x41},
      {{3, 0, 0, 4, 0, 0, 0, 0, 0, 0}, 0x42},
      {{4, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 0x51},
      {{5, 0, 0, 3, 0, 0, 0, 0, 0, 0}, 0x51},
      {{5, 0, 0, 9, 0, 0, 0, 0, 0, 0}, 0x52},
      {{6, 0, 0, 0, 3, 0, 0, 0, 0, 0}, 0x01},
      {{6, 0, 0, 0, 4, 0, 0, 0, 0, 0}, 0x02},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(PitchAndFamilyFromPanose(c.panose), c.expected) << int(c.panose[0]);
}

// Gives the free functions WritePanose and ReadPanose the member form that the Stored and
// RoundTrip helpers are used with.
struct PanoseValue {
  CPanose panose{};
  void Write(CObjectStream& stream) const { WritePanose(stream, panose); }
  bool Read(CObjectStream& stream) { return ReadPanose(stream, panose); }
};

TEST(PanoseTest, StoredAsTenBytesAndUnknownFacesHaveNone) {
  PanoseValue value;
  SetMonospacePanose(value.panose);
  // The ten values follow one another with no length or tag before them, so a reader must know
  // that a panose comes next.
  EXPECT_EQ(testing::Stored(value), (Bytes{2, 7, 3, 9, 2, 2, 5, 2, 4, 4}));
  EXPECT_EQ(testing::RoundTrip(value).panose, value.panose);

  CPanose face{};
  EXPECT_TRUE(IsPanoseUnclassified(face));
  // The lookup succeeds even for an unknown name and fills in ten 1s. All zeros means not looked
  // up yet, all 1s means looked up with no classification found, and the two states must stay
  // apart.
  EXPECT_TRUE(GetPanoseForFace("NoSuchFace", face));
  EXPECT_TRUE(IsPanoseWithoutClassification(face));
  EXPECT_FALSE(IsPanoseUnclassified(face));
}

}  // namespace
}  // namespace scx
