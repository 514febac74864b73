// The foundry's text styles: the default paragraph and click-here styles,
// registering under a taken name, finding and making styles by name, and
// the styles' records read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/styles/CharacterStyle.h"
#include "format/fonts/FontTable.h"
#include "format/styles/ParagraphStyle.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;

// The plain pointer does not keep the style alive; some reference has to do that for as long as it
// is used.
CTextStyle* Style(const CObjRef& ref) { return CTextStyle::Of(ref.Handle()); }

class TextStylesTest : public ::testing::Test {
 protected:
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  TextStylesTest() { EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }

  // The listed styles, first to last.
  std::vector<CTextStyle*> Listed() {
    std::vector<CTextStyle*> styles;
    // An empty reference both starts the walk and ends it.
    for (CObjRef at = foundry.NextTextStyle(CObjRef()); !at.IsEmpty(); at = foundry.NextTextStyle(at))
      styles.push_back(Style(at));
    return styles;
  }
  // A new style of the kind, named, without the marked flag, registered.
  CObjRef Registered(bool paragraph, const char* name, bool marked) {
    CObjRef made = paragraph ? foundry.NewParagraphStyle(false) : foundry.NewCharacterStyle();
    Style(made)->SetName(name);
    if (!marked) Style(made)->ClearFlags(CTextStyle::kMarked);
    CObjRef result;
    // The result is the style the list holds, which is an earlier one rather than the new one if
    // the name was already taken.
    foundry.RegisterTextStyle(result, made, false);
    return result;
  }

  // A member only for the sake of its initializer: members are set up in declaration order, so the
  // atom table is ready before the defaults and the foundry are built. It has to stay above them.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(TextStylesTest, DefaultParagraphStyleIsMadeOnceWithItsFontIndentAndNames) {
  CObjRef first = foundry.GetDefaultParagraphStyle();
  CObjRef second = foundry.GetDefaultParagraphStyle();
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_EQ(first, second);
  // The second call must not have listed another style, so the list is exactly this one.
  EXPECT_EQ(Listed(), std::vector<CTextStyle*>{Style(first)});
  auto* style = static_cast<CParagraphStyle*>(Style(first));
  EXPECT_EQ(style->GetName(), "Default Text");
  EXPECT_STREQ(style->GetDescription(), "Default Text Style");
  CFontOverride font;
  foundry.FontTable()->GetFont(style->GetFontId(), font);
  EXPECT_STREQ(font.FaceName().GetText(), "Times New Roman");
  EXPECT_EQ(font.Size(), 0xC0000);
  EXPECT_TRUE(font.FirstColor().Equals(CColor(0, 0, 0)));
  const CIndentOverride& indent = style->GetIndentOverride();
  EXPECT_EQ(indent.mask.values, 0x40);
  EXPECT_EQ(indent.mask.setHere, 0x40);
  EXPECT_EQ(indent.mask.touched, 0x40);
  // The OR is 0 only if each of the four distances is 0.
  EXPECT_EQ(indent.left | indent.firstOffset | indent.secondOffset | indent.right, 0);
}

TEST_F(TextStylesTest, UserStyleNamedDefaultTextKeepsTheName) {
  CObjRef user = foundry.NewParagraphStyle(false);
  Style(user)->SetName("Default Text");
  CObjRef listed;
  foundry.RegisterTextStyle(listed, user, true);
  // The name is taken by now, so the default style is still made, but as a separate style without
  // the name.
  CObjRef def = foundry.GetDefaultParagraphStyle();
  ASSERT_NE(def, user);
  EXPECT_FALSE(Style(def)->HasName());
  // An unnamed style still answers GetName with a text. At 13 characters it cannot be "Default
  // Text", which has 12.
  EXPECT_EQ(Style(def)->GetName().size(), 13u);
  EXPECT_EQ(foundry.FindTextStyle("Default Text"), user);
}

TEST_F(TextStylesTest, ClickHereStyleIsInternalTealAndNeverStaysDeleted) {
  CObjRef style = foundry.GetDefaultClickHereStyle();
  ASSERT_FALSE(style.IsEmpty());
  EXPECT_TRUE(Style(style)->IsCharacterStyle());
  EXPECT_EQ(Style(style)->GetName(), "ClickHere");
  EXPECT_TRUE(Style(style)->HasFlag(CTextStyle::kInternal));
  CFontOverride font;
  foundry.FontTable()->GetFont(Style(style)->GetFontId(), font);
  EXPECT_TRUE(font.IsAttributeOn(0x2));
  EXPECT_TRUE(font.FirstColor().Equals(CColor(0, 0x8080, 0x8080)));
  // This sets the deleted flag, not kMarked. Asking for the default style again must give back the
  // same style with that flag cleared.
  foundry.MarkTextStyle(style);
  EXPECT_EQ(foundry.GetDefaultClickHereStyle(), style);
  EXPECT_FALSE(Style(style)->HasFlag(CTextStyle::kDeleted));
}

TEST_F(TextStylesTest, RegisteringUnderATakenNameHandsOutTheListedStyle) {
  struct Case {
    const char* what;
    bool existingMarked;
    bool newMarked;
    bool takesDefinition;
  };
  // The listed style takes over the new definition except when it is marked and the new one is
  // not. In that second case its description stays "old"; in the other two it becomes "new".
  for (Case c :
       {Case{"unmarked existing", false, false, true}, Case{"marked existing, new unmarked", true, false, false},
        Case{"marked existing, new marked", true, true, true}}) {
    // Each case gets its own foundry, so "Body" is not yet taken when the existing style is
    // registered.
    CFoundry local;
    ASSERT_EQ(local.Init(nullptr), FoundryInitStatus::kOk);
    CObjRef existing = local.NewParagraphStyle(false);
    Style(existing)->SetName("Body");
    Style(existing)->SetDescription("old");
    // New styles start out marked, so the unmarked cases have to clear the flag.
    if (!c.existingMarked) Style(existing)->ClearFlags(CTextStyle::kMarked);
    CObjRef listed;
    local.RegisterTextStyle(listed, existing, true);
    CObjRef made = local.NewParagraphStyle(false);
    Style(made)->SetName("Body");
    Style(made)->SetDescription("new");
    if (!c.newMarked) Style(made)->ClearFlags(CTextStyle::kMarked);
    CObjRef result;
    local.RegisterTextStyle(result, made, false);
    // Whether or not the definition is taken over, the caller is handed the style already listed
    // and has to go on with that one instead of its own.
    EXPECT_EQ(result, existing) << c.what;
    EXPECT_STREQ(Style(existing)->GetDescription(), c.takesDefinition ? "new" : "old") << c.what;
    int named = 0;
    for (CObjRef at = local.NextTextStyle(CObjRef()); !at.IsEmpty(); at = local.NextTextStyle(at))
      named += Style(at)->GetName() == "Body";
    // The new style must not end up in the list as a second "Body".
    EXPECT_EQ(named, 1) << c.what;
  }
}

TEST_F(TextStylesTest, FindingMakesTheDefaultAndKindsAreKeptApart) {
  EXPECT_TRUE(foundry.FindTextStyle("Nothing").IsEmpty());
  // The failed search just above has already made the default paragraph style, before anything
  // asked for it directly.
  ASSERT_FALSE(foundry.DefaultHolder(CFoundry::kDefaultParagraphStyle).Get() == nullptr);
  EXPECT_FALSE(foundry.GetDefaultParagraphStyle().IsEmpty());
  CObjRef body = Registered(true, "Body", true);
  EXPECT_EQ(foundry.FindParagraphStyle("Body"), body);
  EXPECT_TRUE(foundry.FindCharacterStyle("Body").IsEmpty());
  bool created = false;
  // The name "Body" belongs to a paragraph style, so it does not count as found when a character
  // style is wanted. A character style is made, but it stays unnamed because the name is taken
  // across both kinds.
  CObjRef character = foundry.GetOrCreateTextStyle("Body", false, created);
  EXPECT_TRUE(created);
  ASSERT_NE(Style(character), nullptr);
  EXPECT_TRUE(Style(character)->IsCharacterStyle());
  EXPECT_FALSE(Style(character)->HasName());
  // The same name with the paragraph kind finds the listed style, and created is set back to
  // false.
  EXPECT_EQ(foundry.GetOrCreateTextStyle("Body", true, created), body);
  EXPECT_FALSE(created);
  EXPECT_EQ(foundry.NextCharacterStyle(CObjRef()), character);
  // The default style was made before "Body", yet "Body" comes first: new styles go to the front
  // of the list.
  EXPECT_EQ(foundry.NextParagraphStyle(CObjRef()), body);
  // Goes to the second style and one step back, which has to end at the first again.
  EXPECT_EQ(foundry.PreviousTextStyle(foundry.NextTextStyle(foundry.NextTextStyle(CObjRef()))),
            foundry.NextTextStyle(CObjRef()));
}

TEST_F(TextStylesTest, DeletedStylesOnlyTheListHoldsArePurged) {
  CObjRef kept = Registered(true, "Kept", true);
  CObjRef gone = Registered(true, "Gone", true);
  foundry.MarkTextStyle(kept);
  foundry.MarkTextStyle(gone);
  CTextStyle* goneStyle = Style(gone);
  // Drops the last reference outside the list. The style in kept is flagged as deleted too, but
  // the reference held here saves it from the purge.
  gone.Release();
  foundry.PurgeDeletedTextStyles();
  std::vector<CTextStyle*> left = Listed();
  // The address is only compared with the list's entries; after the purge it must not be used to
  // reach the style.
  EXPECT_EQ(std::count(left.begin(), left.end(), goneStyle), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), Style(kept)), 1);
}

TEST_F(TextStylesTest, CopyingIntoAnEmptyFoundryKeepsTheOrderAndUpdateRefreshes) {
  foundry.GetDefaultParagraphStyle();
  Registered(true, "Body", true);
  Registered(false, "Emphasis", true);
  Registered(true, "Heading", true);
  CFoundry target;
  ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
  // Each kind keeps its order (paragraph styles are copied first, then
  // character styles, each walk from the last); the target's own click-here
  // style comes along with its character styles.
  auto names = [](CFoundry& f, bool character) {
    std::vector<std::string> out;
    for (CObjRef at = f.NextTextStyle(CObjRef()); !at.IsEmpty(); at = f.NextTextStyle(at)) {
      // The click-here style is left out by name, so the lists hold only styles the test knows
      // about.
      if (Style(at)->IsCharacterStyle() == character && Style(at)->GetName() != "ClickHere")
        out.push_back(Style(at)->GetName());
    }
    return out;
  };
  target.CopyAllStylesFrom(foundry, false);
  // The source lists Heading, Body, Default Text. Walking from the last and putting each style in
  // front adds Default Text, then Body, then Heading, which gives the same order again.
  EXPECT_EQ(names(target, false), (std::vector<std::string>{"Heading", "Body", "Default Text"}));
  EXPECT_EQ(names(target, true), names(foundry, true));
  Style(foundry.FindTextStyle("Body"))->SetDescription("refreshed");
  // With false, a style whose name the target already has is left alone, so "Body" still has no
  // description. With true, as below, it takes the source's definition.
  target.CopyAllStylesFrom(foundry, false);
  EXPECT_EQ(Style(target.FindTextStyle("Body"))->GetDescription(), nullptr);
  target.CopyAllStylesFrom(foundry, true);
  EXPECT_STREQ(Style(target.FindTextStyle("Body"))->GetDescription(), "refreshed");
}

TEST_F(TextStylesTest, SweepDeletesTheStylesTheMarkingMissed) {
  CObjRef marked = Registered(true, "Marked", true);
  CObjRef unmarked = Registered(true, "Unmarked", false);
  // Sweeping sets the deleted flag on styles without kMarked. Both references are still held, so
  // the two styles can be examined afterwards.
  foundry.SweepStyles();
  EXPECT_FALSE(Style(marked)->HasFlag(CTextStyle::kDeleted));
  EXPECT_TRUE(Style(unmarked)->HasFlag(CTextStyle::kDeleted));
}

TEST_F(TextStylesTest, FullPurgeTakesOutOnlyDeletedStyles) {
  CObjRef kept = Registered(true, "Kept", false);
  CObjRef gone = Registered(true, "Gone", false);
  foundry.MarkTextStyle(gone);
  CTextStyle* goneStyle = Style(gone);
  // Without this the test's own reference would keep the style from being purged.
  gone.Release();
  EXPECT_EQ(foundry.PurgeUnused(true), 1);
  // Purging is not sweeping: an unmarked style stays and is not deleted.
  EXPECT_EQ(foundry.FindTextStyle("Kept"), kept);
  EXPECT_FALSE(Style(kept)->HasFlag(CTextStyle::kDeleted));
  std::vector<CTextStyle*> listed = Listed();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), goneStyle), 0);
}

TEST_F(TextStylesTest, NoteStylesAreInternalCentredInTheNoteFont) {
  struct Case {
    // A pointer to member, so that one loop can run both makers.
    CObjRef (CFoundry::*make)();
    const char* name;
    int32_t size;
  };
  for (Case c : {Case{&CFoundry::NewNoteInitialsStyle, "Note Initials", 0x80000},
                 Case{&CFoundry::NewNoteDateStyle, "Note Date", 0x60000}}) {
    CObjRef made = (foundry.*c.make)();
    auto* style = dynamic_cast<CParagraphStyle*>(Style(made));
    ASSERT_NE(style, nullptr) << c.name;
    EXPECT_EQ(style->GetName(), c.name);
    EXPECT_TRUE(style->HasFlag(CTextStyle::kInternal));
    EXPECT_EQ(style->GetAlignmentOverride().kind, 2);
    // Compared for equality, so the kind has to be the only thing this style sets about its
    // alignment.
    EXPECT_EQ(style->GetAlignmentOverride().mask.setHere, CAlignmentOverride::kKind);
    CFontOverride font;
    foundry.FontTable()->GetFont(style->GetFontId(), font);
    EXPECT_STREQ(font.FaceName().GetText(), "MS Sans Serif");
    EXPECT_EQ(font.Size(), c.size);
    // Callers look the name up first; a second style stays unnamed.
    EXPECT_EQ(foundry.FindParagraphStyle(c.name), made);
    // Calling the maker again does not return the first style. It makes another one, which goes
    // without the name because the first holds it.
    EXPECT_FALSE(Style((foundry.*c.make)())->HasName());
  }
}

// The parameter is the number given to ByteStream, so each test runs once for every value listed
// at the end.
class TextStyleRecordTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(TextStyleRecordTest, StylesReadBackWithTheirFieldsAndParent) {
  InitAtomTable();
  BindObjectLayerCreators();
  CFoundry::BindReadingCreators();
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  // A based-on link joins styles of one kind.
  CObjRef parent = foundry.NewCharacterStyle();
  CObjRef child = foundry.NewCharacterStyle();
  Style(parent)->SetName("Heading");
  Style(parent)->SetDescription("Big");
  Style(parent)->SetFlags(CTextStyle::kInternal);
  Style(child)->SetBasedOn(parent.Handle());
  // Font ids are stored renumbered by first use since the save's reset.
  CFontOverride font;
  font.SetFaceName("Heading Face");
  font.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  CFontOverride earlier;
  earlier.SetSize(0x90000);
  earlier.SetAttribute(CFontOverride::kAttributeInsertion, AttributeState::kOn);
  // Added first only so that the style's font does not get the first id. Otherwise the id before
  // saving and the one after could be the same, and the renumbering would go unseen.
  foundry.FontTable()->AddFont(earlier);
  const uint32_t id = foundry.FontTable()->AddFont(font);
  ASSERT_EQ(id, 0x20002u);
  // Starts the numbering afresh before the styles are written. Only the child's font is used after
  // this, so 0x20002 is stored as the first font and reads back as 0x10001.
  foundry.FontTable()->ResetWriteMarks();
  Style(child)->SetFontId(id);
  ByteStream stream(GetParam(), &foundry);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  ASSERT_EQ(Style(parent)->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Style(child)->Write(stream, WriteForm::kRecord), kStreamOk);
  // The text-style part ends with the extension block (4, the value) and 0.
  const std::vector<uint8_t>& body = stream.LastBody();
  ASSERT_GE(body.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(body.end() - 8, body.end()), (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));

  CFoundry read;
  ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
  // The same stream, with the records just written, now serves the second foundry. Its object
  // manager has not met these ids, so the objects have to be read from the records.
  stream.SetStreamOwner(&read);
  read.SetObjectStream(&stream);
  CObjRef back(read.GetObjectManager()->FindOrCreateHandle(child.Handle()->Id(), &read));
  auto* style = dynamic_cast<CCharacterStyle*>(back.Handle()->GetObject());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetFontId(), 0x10001u);
  // Only the child was asked for by id; the parent has to be reached through the based-on link.
  ASSERT_NE(style->BasedOnStyle(), nullptr);
  auto* base = dynamic_cast<CCharacterStyle*>(style->BasedOnStyle());
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->GetName(), "Heading");
  EXPECT_STREQ(base->GetDescription(), "Big");
  EXPECT_TRUE(base->HasFlag(CTextStyle::kInternal));
  // Takes the stream away before the locals are destroyed, so the foundry is torn down without it.
  read.SetObjectStream(nullptr);
}

TEST_P(TextStyleRecordTest, ANewStylesKinsokuValueSurvivesTheRoundTrip) {
  InitAtomTable();
  BindObjectLayerCreators();
  CFoundry::BindReadingCreators();
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  // Left as made, to show that a new style's own value, 1, is stored and read as faithfully as the
  // 4 set on the other.
  CObjRef plain = foundry.NewParagraphStyle(false);
  CObjRef set = foundry.NewParagraphStyle(false);
  CKinsokuOverride value;
  value.SetValue(4);
  static_cast<CParagraphStyle*>(Style(set))->SetKinsoku(value);
  ByteStream stream(GetParam(), &foundry);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  ASSERT_EQ(Style(plain)->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Style(set)->Write(stream, WriteForm::kRecord), kStreamOk);
  CFoundry read;
  ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
  stream.SetStreamOwner(&read);
  read.SetObjectStream(&stream);
  for (auto [ref, expected] : {std::pair{plain, uint16_t{1}}, std::pair{set, uint16_t{4}}}) {
    CKinsoku before;
    // Checks the style in memory first, so a wrong starting value is not mistaken for one lost in
    // writing or reading.
    static_cast<CParagraphStyle*>(Style(ref))->GetKinsoku(before, true);
    EXPECT_EQ(before.value, expected);
    CObjRef back(read.GetObjectManager()->FindOrCreateHandle(ref.Handle()->Id(), &read));
    auto* style = dynamic_cast<CParagraphStyle*>(back.Handle()->GetObject());
    ASSERT_NE(style, nullptr);
    CKinsoku after;
    style->GetKinsoku(after, true);
    EXPECT_EQ(after.value, expected);
  }
  read.SetObjectStream(nullptr);
}

// Runs every record test with both stream numbers, 10 and 15; a change to the records has to hold
// for each.
INSTANTIATE_TEST_SUITE_P(Formats, TextStyleRecordTest, ::testing::Values(10, 15));

}  // namespace
}  // namespace scx
