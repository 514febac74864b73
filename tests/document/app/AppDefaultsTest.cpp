// Application defaults: default names loaded once, the editor markup from
// the preferences or built in, and the character lists of 177 and 178.
#include "document/app/AppDefaults.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/runtime/Resources.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "support/ScopedCodePage.h"

namespace scx {
namespace {

// Checks how an application-defaults object gets its names, its editor markup, its character lists
// and the default text code page. CountingLoader stands between the object and the real resource
// loader and tallies requests per id in g_loads, so a test can tell a cached name from a second
// load. The markup tests set preference items on a CEditorMarkup, call Rebuild and read the
// resulting overrides, or go the other way with StoreInPreferences. The tally outlives the single
// test, so the fixture clears it before a test body runs.
std::map<uint32_t, int> g_loads;

// Counts before it delegates, so a load that fails is tallied as well.
const char* CountingLoader(uint32_t id, CDynString& out) {
  ++g_loads[id];
  return LoadResourceString(id, out);
}

// The constructor runs anew for each test: the atom table must be there before a name is interned,
// and the tally must start empty because g_loads is global.
class AppDefaultsTest : public ::testing::Test {
 protected:
  AppDefaultsTest() {
    InitAtomTable();
    g_loads.clear();
  }
};

// Calls each getter through a member pointer, so one loop covers them all and a new getter needs
// just one more row.
TEST_F(AppDefaultsTest, NameGettersLoadEachResourceOnce) {
  CAppDefaults defaults(&CountingLoader);
  using Getter = const char* (CAppDefaults::*)();
  struct Case {
    Getter getter;
    uint32_t id;
    const char* text;
  };
  const Case cases[] = {
      {&CAppDefaults::GetPrimaryName, 10419, "Primary"},
      {&CAppDefaults::GetSecondaryName, 10420, "Secondary"},
      {&CAppDefaults::GetSeparatorName, 10421, "Separator"},
      {&CAppDefaults::GetDefaultTextName, 10401, "Default Text"},
      {&CAppDefaults::GetDefaultTextStyleDescription, 14930, "Default Text Style"},
      {&CAppDefaults::GetDefaultPageName, 10400, "Default Page"},
      {&CAppDefaults::GetDefaultPageAuxName, 14931, "Default Page Style"},
      {&CAppDefaults::GetDefaultFrameName, 10553, "Default Frame"},
      {&CAppDefaults::GetDefaultHeaderName, 18043, "Default Header"},
      {&CAppDefaults::GetDefaultFooterName, 18044, "Default Footer"},
      {&CAppDefaults::GetDefaultDropCapName, 10701, "Default Drop Cap"},
      {&CAppDefaults::GetDefaultFrameAuxName, 14932, "Default Frame Style"},
      {&CAppDefaults::GetDefaultHeaderAuxName, 18045, "Default Header Style"},
      {&CAppDefaults::GetDefaultFooterAuxName, 18046, "Default Footer Style"},
      {&CAppDefaults::GetDefaultDropCapAuxName, 10758, "Default Drop Cap Style"},
      {&CAppDefaults::GetDefaultTableName, 10403, "Default Table"},
      {&CAppDefaults::GetDefaultTableAuxName, 14933, "Default Table Style"},
      {&CAppDefaults::GetDefaultCellName, 10554, "Default Cell"},
      {&CAppDefaults::GetDefaultCellAuxName, 14934, "Default Table Cell Style"},
      {&CAppDefaults::GetDefaultColumnName, 14177, "Default Column"},
      {&CAppDefaults::GetDefaultLeftColumnName, 14178, "Default Left Column"},
      {&CAppDefaults::GetDefaultRightColumnName, 14179, "Default Right Column"},
      {&CAppDefaults::GetNoteInitialsName, 10409, "Note Initials"},
      {&CAppDefaults::GetNoteDateName, 10410, "Note Date"},
      {&CAppDefaults::GetDefaultOutlineName, 10862, "Default Outline"},
      {&CAppDefaults::GetLegalNumberingName, 10405, "Legal Numbering"},
      {&CAppDefaults::GetClickHereName, 10439, "ClickHere"},
      {&CAppDefaults::GetNoteFontName, 6101, "MS Sans Serif"},
      {&CAppDefaults::GetDefaultFontName, 10407, "Times New Roman"},
      {&CAppDefaults::GetDefaultRubyTextAuxName, 14389, "Default Ruby Text Style"},
      {&CAppDefaults::GetDefaultRubyTextName, 14388, "Default Ruby Text"},
  };
  // The first round must bring the count to 1 by loading; the second must leave it at 1, which
  // shows that the text was kept.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      EXPECT_STREQ((defaults.*c.getter)(), c.text) << c.id;
      EXPECT_EQ(g_loads[c.id], 1) << c.id;
    }
  }
  using AtomGetter = int32_t (CAppDefaults::*)();
  struct AtomCase {
    AtomGetter getter;
    uint32_t id;
    const char* text;
  };
  // The first two ids are new here. 10401 and 10554 were already loaded by the name getters above,
  // so their atoms must come from the kept text for the count to stay at 1.
  const AtomCase atoms[] = {
      {&CAppDefaults::GetFootnoteStyleNameAtom, 10284, "Footnote"},
      {&CAppDefaults::GetEndnoteStyleNameAtom, 10579, "Endnote"},
      {&CAppDefaults::GetDefaultTextNameAtom, 10401, "Default Text"},
      {&CAppDefaults::GetDefaultCellNameAtom, 10554, "Default Cell"},
  };
  for (const AtomCase& c : atoms) {
    int32_t atom = (defaults.*c.getter)();
    // FindAtom looks up the text separately, so a match shows that the getter returned the atom
    // under which the table holds that text.
    EXPECT_EQ(atom, FindAtom(c.text)) << c.id;
    EXPECT_EQ((defaults.*c.getter)(), atom);
    EXPECT_EQ(g_loads[c.id], 1) << c.id;
  }
  // 31 names plus the two style names that have only atom getters here make 33. Indexing the map
  // above adds an entry for each listed id, so a larger size would mean that the object asked for
  // an id outside both tables.
  EXPECT_EQ(g_loads.size(), 33u);

  // A name that is set replaces the loaded one without another trip to the loader, so the count
  // for 10862 stays at 1.
  defaults.SetDefaultOutlineName("Mine");
  EXPECT_STREQ(defaults.GetDefaultOutlineName(), "Mine");
  EXPECT_EQ(g_loads[10862], 1);
}

// A loader that finds nothing hands back an empty text rather than null. The name getter passes
// that on as "", and the atom getter answers 0, the value for no atom.
TEST_F(AppDefaultsTest, MissingResourceGivesEmptyName) {
  CAppDefaults defaults([](uint32_t, CDynString& out) -> const char* {
    out.SetLength(0);
    return out.GetText();
  });
  EXPECT_STREQ(defaults.GetPrimaryName(), "");
  EXPECT_EQ(defaults.GetDefaultTextNameAtom(), 0);
}

// The styles are set to bold and strike-out before Rebuild, yet the result is the fixed blue
// insertion and red deletion markup: with the built-in source these items have no influence.
TEST_F(AppDefaultsTest, BuiltInMarkupIgnoresThePreferences) {
  CEditorMarkup markup(CEditorMarkup::Source::kBuiltIn);
  markup.insertionStyle.Set(CEditorMarkup::kInsertBold);
  markup.deletionStyle.Set(CEditorMarkup::kDeleteStrikeOut);
  markup.Rebuild();
  EXPECT_EQ(markup.insertion.FirstColor().GetKind(), CColor::kBlue);
  EXPECT_TRUE(markup.insertion.IsAttributeOn(CFontOverride::kAttributeInsertion));
  EXPECT_FALSE(markup.insertion.IsAttributeOn(CFontOverride::kAttributeBold));
  EXPECT_EQ(markup.deletion.FirstColor().GetKind(), CColor::kRed);
  EXPECT_TRUE(markup.deletion.IsAttributeOn(CFontOverride::kAttributeDeletion));
  EXPECT_EQ(markup.textAttributes.SetMask(), 0u);

  // Without the followPreferences switch the record is a built-in one.
  CAppDefaults defaults;
  EXPECT_EQ(defaults.GetMarkupRecord().GetSource(), CEditorMarkup::Source::kBuiltIn);
  // Compares addresses: the getter returns the record's own member, so a caller sees changes made
  // to the record.
  EXPECT_EQ(&defaults.GetInsertionMarkup(), &defaults.GetMarkupRecord().insertion);
}

// Feeds style words through Rebuild and checks which override fields they turn on, first for
// deletions, then for insertions, and last through CAppDefaults with the switch set.
TEST_F(AppDefaultsTest, MarkupFromPreferences) {
  struct Case {
    uint16_t deletionStyle;
    uint32_t size;
    uint32_t attributes;
    uint32_t textFlags;
    bool sizeSet;
    bool sizeTouched;
  };
  // In the first row 0x10 wins over 0x1000, so the deletion attribute is set and no text flag.
  // 0x3000 gives the flags 0x81 and 0x1000 alone gives 0x01. With 0x20 the size counts: 0x90000 is
  // set and touched, 0x10000 is touched but not set, and 0 does neither.
  const Case cases[] = {
      {0x1010, 0x10000, CFontOverride::kAttributeDeletion, 0, false, false},
      {0x3000, 0x10000, 0, 0x81, false, false},
      {0x1000, 0x10000, 0, 0x01, false, false},
      {0x20, 0x10000, 0, 0, false, true},
      {0x20, 0x90000, 0, 0, true, true},
      {0x20, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    CEditorMarkup markup(CEditorMarkup::Source::kPreferences);
    markup.deletionStyle.Set(c.deletionStyle);
    markup.deletionSize.Set(c.size);
    markup.Rebuild();
    EXPECT_EQ(markup.deletion.AttributeSet(), c.attributes) << c.deletionStyle;
    EXPECT_EQ(markup.textAttributes.Flags(), c.textFlags) << c.deletionStyle;
    EXPECT_EQ(markup.deletion.IsSizeFieldSet(), c.sizeSet) << c.deletionStyle;
    EXPECT_EQ(markup.deletion.IsSizeFieldTouched(), c.sizeTouched) << c.deletionStyle;
    // The colours are the preferences' defaults.
    EXPECT_EQ(markup.deletion.FirstColor().GetKind(), CColor::kRed);
    EXPECT_EQ(markup.deletion.SecondColor().GetKind(), CColor::kShadowDefault);
  }
  struct InsertCase {
    uint16_t style;
    uint32_t attributes;
    uint8_t underline;
  };
  // The styles are bits with an order of precedence: 3 holds both 1 and 2 and gives the same
  // attribute as 1 alone. 4 and 8 choose underline kinds 2 and 3 and leave the attributes at 0; 0
  // gives colour alone.
  for (InsertCase c : {InsertCase{1, 1, 0}, InsertCase{3, 1, 0}, InsertCase{2, 2, 0}, InsertCase{4, 0, 2},
                       InsertCase{8, 0, 3}, InsertCase{0, 0, 0}}) {
    CEditorMarkup markup(CEditorMarkup::Source::kPreferences);
    markup.insertionStyle.Set(c.style);
    markup.Rebuild();
    EXPECT_EQ(markup.insertion.AttributeSet(), c.attributes) << c.style;
    EXPECT_EQ(markup.insertion.UnderlineKind(), c.underline) << c.style;
    EXPECT_TRUE(markup.insertion.IsFirstColorSet());
    EXPECT_EQ(markup.insertion.FirstColor().GetKind(), CColor::kBlue);
  }

  CAppDefaults defaults;
  // Set before this object is first asked for its record, so the record is built from the
  // preferences.
  defaults.GetMarkupGroup().followPreferences.Set(1);
  EXPECT_EQ(defaults.GetMarkupRecord().GetSource(), CEditorMarkup::Source::kPreferences);
  // The defaults 2 and 16: marked insertions and deletions.
  EXPECT_TRUE(defaults.GetInsertionMarkup().IsAttributeOn(CFontOverride::kAttributeInsertion));
  EXPECT_TRUE(defaults.GetDeletionMarkup().IsAttributeOn(CFontOverride::kAttributeDeletion));
  // The first call has a record to destroy and answers true; the second finds none and answers
  // false.
  EXPECT_TRUE(defaults.DestroyMarkupRecord());
  EXPECT_FALSE(defaults.DestroyMarkupRecord());
}

// Runs the mapping backwards, from override fields to style words, and checks that items whose
// field was not set are left unchanged.
TEST_F(AppDefaultsTest, MarkupIsStoredBackInThePreferences) {
  CEditorMarkup markup(CEditorMarkup::Source::kPreferences);
  markup.insertion.Init();
  markup.insertion.SetUnderlineKind(CEditorMarkup::kUnderlineDouble);
  markup.deletion.Init();
  markup.deletion.SetSizeField(0x1234);
  markup.deletion.SetFirstColor(CColor(1, 2, 3));
  markup.StoreInPreferences();
  // The double underline maps back to style 8, the value that gives underline kind 3 when read.
  EXPECT_EQ(markup.insertionStyle.Get(), 8);
  EXPECT_TRUE(markup.insertionStyle.IsChanged());
  // A set size field selects style 0x20, and the size itself goes to its own item.
  EXPECT_EQ(markup.deletionStyle.Get(), 0x20);
  EXPECT_EQ(markup.deletionSize.Get(), 0x1234u);
  EXPECT_EQ(markup.deletionFirstColor.Get().GetRed(), 1);
  EXPECT_FALSE(markup.insertionFirstColor.IsChanged());

  // Init clears the size field, so the deletion style can now come from the text attributes: both
  // strike flags together give 0x3000.
  markup.deletion.Init();
  markup.textAttributes.SetFlags(CTextAttributeOverride::kStrikeOut | CTextAttributeOverride::kDoubleStrikeOut, true);
  // The double underline from the first half is still set, since insertion was not initialised
  // again. Bold takes precedence over it, so the stored style changes from 8 to 1.
  markup.insertion.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  markup.StoreInPreferences();
  EXPECT_EQ(markup.insertionStyle.Get(), 1);
  EXPECT_EQ(markup.deletionStyle.Get(), 0x3000);

  // A fresh record from the preferences stores back what it read.
  CEditorMarkup fresh(CEditorMarkup::Source::kPreferences);
  fresh.StoreInPreferences();
  EXPECT_EQ(fresh.insertionStyle.Get(), 2);
  EXPECT_EQ(fresh.deletionStyle.Get(), 16);
}

// The items 177 and 178 default to an empty text, so both lists start without characters.
TEST_F(AppDefaultsTest, CharacterListsFromPreferences) {
  CAppDefaults defaults;
  EXPECT_EQ(defaults.FirstCharList().GetCount(), 0);
  EXPECT_EQ(defaults.SecondCharList().GetCount(), 0);
}

TEST_F(AppDefaultsTest, CharactersOfDoubleByteText) {
  // Must come before the page lookup below, which returns the object of the code page then in
  // force.
  testing::ScopedSystemCodePage japanese("932");
  const CCodePage* page = GetSystemCodePageObject();
  ASSERT_NE(page, nullptr);
  struct Case {
    const char* text;
    std::vector<uint16_t> chars;
  };
  // A lead byte and its trail byte join into one value with the lead byte high: 0x82 and 0xA0 give
  // 0x82A0. A repeated character is listed once. The literal before "b" is split because b is a
  // hex digit and would otherwise be taken into the \xA0 escape.
  const Case cases[] = {
      {"ab", {'a', 'b'}},
      {"\x82\xA0", {0x82A0}},
      {"a\x82\xA0"
       "b",
       {'a', 0x82A0, 'b'}},
      {"a\x82", {'a'}},  // a lead byte at the end makes no character
      {"aa", {'a'}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CCharList list;
    CAppDefaults::AddCharacters(c.text, page, list);
    auto got = list.GetChars();
    EXPECT_EQ(std::vector<uint16_t>(got.begin(), got.end()), c.chars) << c.text;
  }
}

// The text flags of the defaults object decide what a free function returns: flag 1 or 2 switches
// it to 1200, the UTF-16 code page, and 0 brings back the 8-bit page.
TEST_F(AppDefaultsTest, DefaultTextCodePageFollowsTheFlags) {
  {
    CAppDefaults defaults;
    uint16_t eightBit = GetDefaultTextCodePage();
    EXPECT_NE(eightBit, 1200);
    defaults.SetTextFlags(1);
    EXPECT_EQ(GetDefaultTextCodePage(), 1200);
    defaults.SetTextFlags(0);
    EXPECT_EQ(GetDefaultTextCodePage(), eightBit);
    // Leaves the flag set on purpose when the block ends, so the check after it shows that
    // destroying the object takes the UTF-16 setting back.
    defaults.SetTextFlags(2);
    EXPECT_EQ(GetDefaultTextCodePage(), 1200);
  }
  EXPECT_NE(GetDefaultTextCodePage(), 1200);
}

}  // namespace
}  // namespace scx
