// Value objects in process, where their copies can be set up and read:
// the relative indent's arithmetic, a font object's resets and its faces,
// the metrics and font table objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "apiobjects/format/AlignmentContext.h"
#include "apiobjects/format/BreaksContext.h"
#include "apiobjects/format/FontContext.h"
#include "apiobjects/format/FontTableContext.h"
#include "apiobjects/format/IndentContext.h"
#include "apiobjects/format/KinsokuContext.h"
#include "apiobjects/format/NumberingContext.h"
#include "apiobjects/format/OutlineSeqContext.h"
#include "apiobjects/format/SilverBulletContext.h"
#include "apiobjects/format/TabRackOverrideContext.h"
#include "apiobjects/format/TextAttributeContext.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "text/numbering/OutlineSeq.h"
#include "format/fonts/FontTable.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "routing/Request.h"

namespace scx {
namespace {

using Arg = std::variant<int16_t, int32_t, const char*>;

// Sends requests to value objects and compares the status, the answers left in the request and the
// edits the object has gathered. Run packs typed arguments and dispatches them; Answer, Get and
// GetText then read result 1, while lists and tab answers are read from result 0. Tests also look
// at the edited value and its mask directly, because a get shows the value in effect, which can
// differ from what is stored. Tests on racks, sequences and schemes initialise a foundry first.
class ValueContextTest : public ::testing::Test {
 protected:
  // The variant's alternative decides how an argument travels, so callers spell out int16_t or
  // int32_t: a length given as int16_t would go out as a short. Pass `out` to read results
  // afterwards; otherwise the request ends with the call.
  RequestStatus Run(CContext& context, uint16_t operation, std::initializer_list<Arg> args, CRequest* out = nullptr) {
    CRequest local(kRequestPrimitive);
    CRequest& request = out ? *out : local;
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Arg& arg : args) {
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* l = std::get_if<int32_t>(&arg)) request.AddArgLong(*l);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context.Dispatch(stack_, request, DocumentLock::kUnlocked);
  }
  // The value after the success word of a served get or question.
  int32_t Answer(CContext& context, uint16_t operation, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, operation, {id}, &request), RequestStatus::kDone) << id;
    int32_t value = 0;
    int16_t shortValue = 0;
    // A property may answer as a long or a short, so the long is tried first and the short is
    // required only when that fails.
    if (request.GetResultLong(1, &value)) return value;
    EXPECT_TRUE(request.GetResultShort(1, &shortValue)) << id;
    return shortValue;
  }
  int32_t Get(CContext& context, int16_t id) { return Answer(context, kOpGetProperty, id); }
  std::string GetText(CContext& context, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, kOpGetProperty, {id}, &request), RequestStatus::kDone);
    const char* text = nullptr;
    EXPECT_TRUE(request.GetResultString(1, &text));
    return text ? text : "";
  }

  CCommandStack stack_;
};

TEST_F(ValueContextTest, RelativeIndentSetsDifferencesHeldToTheLengthLimit) {
  struct Case {
    int32_t reference;
    int32_t resolved;
    bool tied;
    int32_t set;
    int32_t stored;
  };
  // The stored indent is resolved + (set - reference): 0x240000 + (0x900000 - 0x480000) =
  // 0x6C0000. The last two cases run past 32 signed bits, 0x79000000 + 0x79000000 being
  // 0xF2000000, and must stop at plus or minus 0x79800000 instead of wrapping to the other sign.
  for (Case c : {Case{0x480000, 0x240000, false, 0x900000, 0x6C0000},
                 Case{0x480000, 0x240000, true, 0x900000, 0x6C0000}, Case{0, 0x79000000, false, 0x79000000, 0x79800000},
                 Case{0x79000000, -0x79000000, false, -0x79000000, -0x79800000}}) {
    CIndent reference;
    reference.left = c.reference;
    CIndent resolved;
    resolved.left = c.resolved;
    CRelativeIndentContext indent(resolved, nullptr, reference);
    // Property 258 ties the sides, so the set of 114 below writes right as well as left; untied,
    // right must stay unset in the mask.
    if (c.tied) { ASSERT_EQ(Run(indent, kOpSetProperty, {int16_t{258}, int16_t{1}}), RequestStatus::kDone); }
    ASSERT_EQ(Run(indent, kOpSetProperty, {int16_t{114}, c.set}), RequestStatus::kDone);
    const CIndentOverride& edited = *indent.GetEditedValue();
    EXPECT_EQ(edited.left, c.stored) << c.set;
    EXPECT_EQ((edited.mask.setHere & CIndentOverride::kRight) != 0, c.tied);
    if (c.tied) { EXPECT_EQ(edited.right, c.stored); }
    // Gets answer the reference.
    EXPECT_EQ(Get(indent, 114), c.reference);
  }
}

// What the edits hold after a set, and what the value in effect shows
// where the families map it.
TEST_F(ValueContextTest, FamiliesStoreAndShowTheirFieldsAsTheirTablesSay) {
  // The braces in CAlignment{} matter: with CAlignment() this line would declare a function.
  // Stored kinds count from 0 and the host's from 1; the out-of-range 9 falls back to stored 0,
  // read as 1.
  CAlignmentContext alignment(CAlignment{});
  ASSERT_EQ(Run(alignment, kOpSetProperty, {int16_t{146}, int16_t{9}}), RequestStatus::kDone);
  EXPECT_EQ(alignment.GetEditedValue()->kind, 0);
  EXPECT_EQ(Get(alignment, 146), 1);

  CBreaksContext breaks(CBreaks{});
  ASSERT_EQ(Run(breaks, kOpSetProperty, {int16_t{243}, int16_t{1}}), RequestStatus::kDone);
  // Turning 243 on clears value bit 0x4, so the flag is held inverted. The bit in setHere tells
  // this deliberate 0 from a field nobody touched.
  EXPECT_EQ(breaks.GetEditedValue()->mask.values & 0x4, 0);
  EXPECT_NE(breaks.GetEditedValue()->mask.setHere & 0x4, 0);
  ASSERT_EQ(Run(breaks, kOpSetProperty, {int16_t{240}, "Chapter"}), RequestStatus::kDone);
  EXPECT_EQ(GetText(breaks, 240), "Chapter");
  // An empty name takes the override away instead of storing an empty string.
  ASSERT_EQ(Run(breaks, kOpSetProperty, {int16_t{240}, ""}), RequestStatus::kDone);
  EXPECT_EQ(breaks.GetEditedValue()->mask.setHere & CBreaksOverride::kName, 0);
  // Id 248 gets kNotMine from the get, from 65 and from 58, whereas 58 on 999 fails; the two
  // statuses are not interchangeable.
  EXPECT_EQ(Run(breaks, kOpGetProperty, {int16_t{248}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(breaks, 65, {int16_t{248}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(breaks, 58, {int16_t{248}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(breaks, 58, {int16_t{999}}), RequestStatus::kFailed);

  CKinsoku zero;
  zero.value = 0;
  CKinsokuContext kinsoku(zero);
  EXPECT_EQ(Get(kinsoku, 113), 1);
  EXPECT_EQ(Run(kinsoku, 58, {int16_t{999}}), RequestStatus::kFailed);

  // Override bits 0x20 to 0x200 sit one place lower in the resolved word.
  CTextAttributes resolved;
  // 0x10 in the resolved word stands for override bit 0x20, so 501 reads 1 while 470 stays 0.
  resolved.flags = 0x10;
  CTextAttributeContext attributes(resolved, nullptr);
  EXPECT_EQ(Get(attributes, 501), 1);
  EXPECT_EQ(Get(attributes, 470), 0);
  // An id outside the table clears nothing and is done.
  EXPECT_EQ(Run(attributes, 65, {int16_t{999}}), RequestStatus::kDone);
  EXPECT_EQ(Run(attributes, 58, {int16_t{999}}), RequestStatus::kFailed);
}

TEST_F(ValueContextTest, FontResetRestoresTheDefaultsAndPlainMeansNothingSet) {
  CFontInfo resolved = DefaultFontInfo();
  resolved.size = 0xC0000;
  resolved.selectorA = 3;
  CFontContext font(resolved, nullptr);
  // 98 looks at the edits only: it reads 1 although the resolved size is already 0xC0000, and
  // drops to 0 after the first set.
  EXPECT_EQ(Get(font, 98), 1);
  ASSERT_EQ(Run(font, kOpSetProperty, {int16_t{30}, int32_t{0x100000}}), RequestStatus::kDone);
  EXPECT_EQ(Get(font, 98), 0);
  EXPECT_EQ(Get(font, 30), 0x100000);
  // 62 drops the edits and also replaces the resolved font: the size then reads 0, neither the
  // 0x100000 just set nor the 0xC0000 handed in.
  ASSERT_EQ(Run(font, 62, {}), RequestStatus::kDone);
  EXPECT_EQ(Get(font, 98), 1);
  EXPECT_EQ(Get(font, 30), 0);
  EXPECT_EQ(Get(font, 167), 1);
  EXPECT_EQ(font.ResolvedFont().color.GetKind(), CColor::kBlack);
  EXPECT_EQ(font.ResolvedFont().secondColor.GetKind(), CColor::kShadowDefault);
  // Ids the tables list without an answer, and ids they do not list.
  EXPECT_EQ(Run(font, kOpGetProperty, {int16_t{12}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(font, kOpGetProperty, {int16_t{9999}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(font, 65, {int16_t{169}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(font, kOpSetProperty, {int16_t{30}}), RequestStatus::kFailed);
}

TEST_F(ValueContextTest, LongFaceNamesAreCutInTheResolvedFontOnly) {
  // 300 characters against the 127 that the resolved font shows. The override must keep all 300,
  // so a get is no way to recover the full name.
  const std::string face(300, 'F');
  CFontTable table;
  CFontContext font(DefaultFontInfo(), nullptr);
  font.SetFontTable(&table);
  ASSERT_EQ(Run(font, kOpSetProperty, {int16_t{29}, face.c_str()}), RequestStatus::kDone);
  EXPECT_EQ(GetText(font, 29), face.substr(0, 127));
  ASSERT_EQ(Run(font, kOpSetProperty, {int16_t{356}, face.c_str()}), RequestStatus::kDone);
  EXPECT_EQ(GetText(font, 356), face.substr(0, 127));
  ASSERT_EQ(Run(font, kOpSetProperty, {int16_t{240}, face.c_str()}), RequestStatus::kDone);
  EXPECT_EQ(GetText(font, 240), face.substr(0, 127));
  EXPECT_EQ(std::string(font.EditedOverride().FaceName().GetText()), face);
  // Comes after the last use of `font`, which was given this table's address.
  table.Destroy();
}

TEST_F(ValueContextTest, MetricsAnswerOnlyThePitchAndAnEmptyTableNothing) {
  CFontTable table;
  CFontInfo info = DefaultFontInfo();
  CFontMetricsContext metrics(info, &table);
  EXPECT_EQ(Get(metrics, 141), 0x12);
  EXPECT_EQ(Run(metrics, kOpGetProperty, {int16_t{29}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(metrics, kOpSetProperty, {int16_t{141}, int16_t{1}}), RequestStatus::kNotMine);

  CFontTableContext fonts(&table);
  EXPECT_EQ(Get(fonts, 30), 0);
  // Operation 32 puts no success word before its entries, so an empty list is done with zero
  // results and a filled one starts at result 0.
  CRequest list(kRequestPrimitive);
  ASSERT_EQ(Run(fonts, 32, {}, &list), RequestStatus::kDone);
  EXPECT_EQ(list.GetResultCount(), 0u);
  EXPECT_EQ(Run(fonts, 32, {int16_t{29}}), RequestStatus::kNotMine);
  // 21 takes two strings for a face; a lone one fails and adds nothing, as the count of 2 further
  // down confirms.
  EXPECT_EQ(Run(fonts, 21, {"Only one"}), RequestStatus::kFailed);
  // Newest first: the name in use, then the classification.
  ASSERT_EQ(Run(fonts, 21, {"Old Face", "Old Face"}), RequestStatus::kDone);
  ASSERT_EQ(Run(fonts, 21, {"Arial", "Arial"}), RequestStatus::kDone);
  EXPECT_EQ(Get(fonts, 30), 2);
  CRequest listed(kRequestPrimitive);
  ASSERT_EQ(Run(fonts, 32, {}, &listed), RequestStatus::kDone);
  // Two faces at two strings each: Arial at results 0 and 1, Old Face at 2 and 3.
  ASSERT_EQ(listed.GetResultCount(), 4u);
  const char* name = nullptr;
  ASSERT_TRUE(listed.GetResultString(0, &name));
  EXPECT_STREQ(name, "Arial");
  ASSERT_TRUE(listed.GetResultString(2, &name));
  EXPECT_STREQ(name, "Old Face");
  table.Destroy();
}

TEST_F(ValueContextTest, TabObjectAddsGroupsToARackOfItsOwn) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  // Stands for a rack the object finds but does not own. Its one stop is carried into the object's
  // own rack, so the counts below start from 1.
  CObjRef shared = foundry.NewTabStop();
  CTabStop one;
  one.position = 0x10000;
  CTabRack::Of(shared.Handle())->AddTab(one);
  CTabRackOverride found;
  found.SetRef(shared.Handle());

  struct Group {
    int32_t position;
    int16_t kind1;
  };
  struct Case {
    std::initializer_list<Group> groups;
    RequestStatus status;
    // Stops are numbered from 0: the shared stop is 0 and two added ones are 1 and 2, hence an
    // answer of 2 beside a count of 3.
    int16_t answer;
    // Stops the object reports afterwards. A failed status does not mean that nothing was added: a
    // good 0x20000 followed by a bad 0x30000 fails, yet leaves 2.
    uint32_t count;
  };
  // Groups in one request: each bad one adds nothing, the status is the
  // last one's, and the answer the last added stop's number.
  for (const Case& c : {Case{{{0x20000, 0}, {0x30000, 1}}, RequestStatus::kDone, 2, 3},
                        Case{{{0x20000, 0}, {0x30000, 4}, {0x40000, 2}}, RequestStatus::kDone, 2, 3},
                        Case{{{0x20000, 0}, {0x30000, 4}}, RequestStatus::kFailed, 0, 2},
                        Case{{}, RequestStatus::kFailed, 0, 1}}) {
    CTabRackOverrideContext tabs(shared, &found);
    tabs.SetDocumentCore(&foundry);
    CRequest request(kRequestPrimitive);
    request.AddArgShort(5);
    for (const Group& g : c.groups) {
      request.AddArgLong(g.position);
      // A full group is one long and four shorts.
      for (int16_t word : {g.kind1, int16_t{0}, int16_t{0}, int16_t{0}}) request.AddArgShort(word);
    }
    // A part group at the end is no group.
    request.AddArgLong(0x50000);
    ASSERT_EQ(tabs.Dispatch(stack_, request, DocumentLock::kUnlocked), c.status);
    int16_t answer = 0;
    if (c.status == RequestStatus::kDone) {
      ASSERT_TRUE(request.GetResultShort(0, &answer));
      EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(Get(tabs, 151), static_cast<int32_t>(c.count));
    // The rack found is never changed.
    EXPECT_EQ(CTabRack::Of(shared.Handle())->GetTabCount(), 1u);
  }

  CTabRackOverrideContext tabs(shared, &found);
  tabs.SetDocumentCore(&foundry);
  // With the shared stop at 1 << 16, stop n sits at (n + 1) << 16 for n from 0 to 19, which the
  // checks below rely on.
  for (int i = 2; i <= 20; ++i) {
    ASSERT_EQ(Run(tabs, 5, {int32_t{i << 16}, int16_t{0}, int16_t{0}, int16_t{0}, int16_t{0}}), RequestStatus::kDone);
  }
  EXPECT_EQ(Get(tabs, 151), 20);
  EXPECT_NE(tabs.GetEditedValue()->RackHandle(), shared.Handle());
  CRequest none(kRequestPrimitive);
  EXPECT_EQ(Run(tabs, 61, {int16_t{0}, int16_t{0}}, &none), RequestStatus::kDone);
  EXPECT_EQ(none.GetResultCount(), 0u);
  CRequest across(kRequestPrimitive);
  // 61 takes a first stop and a count, and gives five results for a stop. Stop 14 fills results 0
  // to 4, so result 5 is the position of stop 15, 16 << 16.
  ASSERT_EQ(Run(tabs, 61, {int16_t{14}, int16_t{2}}, &across), RequestStatus::kDone);
  int32_t position = 0;
  ASSERT_TRUE(across.GetResultLong(5, &position));
  EXPECT_EQ(position, 16 << 16);
  // Stop 19 exists but stop 20 does not; the range fails rather than being shortened.
  EXPECT_EQ(Run(tabs, 61, {int16_t{19}, int16_t{2}}), RequestStatus::kFailed);
  EXPECT_EQ(Run(tabs, 293, {int16_t{20}}), RequestStatus::kFailed);
  ASSERT_EQ(Run(tabs, 62, {}), RequestStatus::kDone);
  EXPECT_EQ(Get(tabs, 151), 0);
  EXPECT_EQ(CTabRack::Of(shared.Handle())->GetTabCount(), 1u);
}

TEST_F(ValueContextTest, OutlineSequenceAddsItemsForItsOwnDocumentsStyles) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  bool created = false;
  // The styles have to be in the foundry before their names are added below, since a name without
  // a style gets no item.
  for (const char* name : {"H1", "H2"}) ASSERT_FALSE(foundry.GetOrCreateTextStyle(name, true, created).IsEmpty());
  COutlineSeqContext sequence(foundry.NewOutlineSeq());
  CRequest none(kRequestPrimitive);
  ASSERT_EQ(Run(sequence, 32, {int16_t{617}}, &none), RequestStatus::kDone);
  EXPECT_EQ(none.GetResultCount(), 0u);
  EXPECT_EQ(Run(sequence, 32, {int16_t{618}}), RequestStatus::kNotMine);
  // "Nope" names no style, yet its request is done; only the count of 2 below shows that it was
  // passed over.
  for (const char* name : {"H1", "H2", "Nope"}) ASSERT_EQ(Run(sequence, 7, {name}), RequestStatus::kDone);
  CRequest listed(kRequestPrimitive);
  ASSERT_EQ(Run(sequence, 32, {int16_t{617}}, &listed), RequestStatus::kDone);
  ASSERT_EQ(listed.GetResultCount(), 2u);
  const char* first = nullptr;
  ASSERT_TRUE(listed.GetResultString(0, &first));
  EXPECT_STREQ(first, "H2");
  EXPECT_FALSE(sequence.FindItemByStyleName("H1").IsEmpty());
  EXPECT_TRUE(sequence.FindItemByStyleName("h1").IsEmpty());
  ASSERT_EQ(Run(sequence, 62, {}), RequestStatus::kDone);
  EXPECT_TRUE(sequence.FindItemByStyleName("H1").IsEmpty());
}

TEST_F(ValueContextTest, SchemeLevelFlagsRefuseLevelsPastTheTenBytesAndUnknownFlags) {
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef found = foundry.BulletSchemes().AddSilverBullet(foundry, foundry.NewStory(nullptr, true));
  CSilverBulletContext scheme(found);
  ASSERT_NE(scheme.Scheme(), nullptr);
  struct Case {
    uint16_t operation;
    std::initializer_list<Arg> args;
    RequestStatus status;
  };
  // 69 takes an id, a level from 0 to 9 and a value. An unknown id is kNotMine, while a bad level
  // or a missing value on a known id fails.
  const Case cases[] = {
      {69, {int16_t{999}, int16_t{0}, int16_t{1}}, RequestStatus::kNotMine},
      {70, {int16_t{999}, int16_t{0}}, RequestStatus::kNotMine},
      {69, {int16_t{250}, int16_t{10}, int16_t{1}}, RequestStatus::kFailed},
      {69, {int16_t{250}, int16_t{-1}, int16_t{1}}, RequestStatus::kFailed},
      {69, {int16_t{250}, int16_t{2}}, RequestStatus::kFailed},
      {69, {int16_t{126}, int16_t{9}, int16_t{1}}, RequestStatus::kDone},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(scheme, c.operation, c.args), c.status) << c.operation;
  EXPECT_EQ(scheme.Scheme()->Level(9) & 0x8, 0x8);
  // Reading with 70 is laxer than setting with 69: a level outside 0 to 9 is done and answers 0.
  // The level is signed, so -1 has to be caught as well as 10.
  for (int16_t level : {int16_t{10}, int16_t{-1}, int16_t{0x7FFF}}) {
    CRequest request(kRequestPrimitive);
    ASSERT_EQ(Run(scheme, 70, {int16_t{126}, level}, &request), RequestStatus::kDone);
    int16_t answer = -1;
    ASSERT_TRUE(request.GetResultShort(1, &answer));
    EXPECT_EQ(answer, 0) << level;
  }

  // Numbering: ids outside the table are not the object's to clear, and
  // 58 fails them.
  CNumberingContext numbering{CNumbering()};
  EXPECT_EQ(Run(numbering, kOpClearOverride, {int16_t{999}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(numbering, kOpIsOverridden, {int16_t{999}}), RequestStatus::kFailed);
  // Clearing 114 takes 103 back too: it reads 1 afterwards, not the 4 set here.
  ASSERT_EQ(Run(numbering, kOpSetProperty, {int16_t{103}, int16_t{4}}), RequestStatus::kDone);
  ASSERT_EQ(Run(numbering, kOpClearOverride, {int16_t{114}}), RequestStatus::kDone);
  EXPECT_EQ(Get(numbering, 103), 1);
}

}  // namespace
}  // namespace scx
