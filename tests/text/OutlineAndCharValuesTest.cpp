// What a text position reads and changes of its paragraph beyond the plain
// setters: the outline opened and closed in a view, the hidden-text tests,
// the character values in effect, the named properties and the indent in
// effect relative to the outline parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/NumberingOverride.h"
#include "format/appliers/ParaAttributeAppliers.h"
#include "format/styles/ParaProperty.h"
#include "format/styles/ParagraphStyle.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/lists/ListCursor.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// The paragraphs that heard a change of the tag, in order.
struct Heard {
  // Changes with another tag are passed over by RecordHeard.
  uint32_t tag;
  std::vector<CParagraph*> paragraphs;
};
int RecordHeard(void* user, void* argument) {
  auto* heard = static_cast<Heard*>(user);
  // The argument comes untyped, so it is first taken as the base class of changes. The dynamic
  // cast then gives null for other kinds of change, which are ignored.
  auto* change = dynamic_cast<const CParagraphPropertyChange*>(static_cast<const CTextChange*>(argument));
  if (change && change->tag == heard->tag) heard->paragraphs.push_back(change->position.Paragraph());
  return 0;
}

class OutlineAndCharValuesTest : public ::testing::Test {
 protected:
  // With the application in place, so that documents keep editors.
  OutlineAndCharValuesTest() {
    // The application has to be up before the document is made, and the destructor goes the other
    // way round, with SCXTerminate last.
    EXPECT_EQ(SCXInitialize(), 1);
    document = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
    foundry = CDocument::FromRef(document)->GetFoundry();
    story = foundry->NewStory(nullptr);
    at.SetToStoryStart(Story(), nullptr);
  }
  ~OutlineAndCharValuesTest() override {
    // The watchers hold a pointer to the member `heard`, so they go first, while the story can
    // still be walked. Paragraphs that were not given one are asked as well.
    for (CParagraph* p = Story().FirstParagraph(); p; p = p->Next()) p->Watchers().Remove(RecordHeard, &heard);
    // Members are destroyed after this body, and so after SCXTerminate. The position and the
    // references are therefore emptied by hand here, the document last.
    at = CTextPosition();
    story = CObjRef();
    styleRef = CObjRef();
    CDocument::FromRef(document)->ReleaseOwnData();
    document = CObjRef();
    SCXTerminate();
  }
  CStory& Story() { return *CStory::FromHandle(story.Handle()); }

  // One paragraph a level, each with its level as its own numbering; every
  // paragraph tells `heard`.
  void MakeOutline(const std::vector<uint16_t>& levels) {
    CCharAttributeSet plain;
    CTextPosition split = at;
    // The story starts with one paragraph, so six levels need five splits; `levels` must not be
    // empty, as the first paragraph reads levels[0]. A failed ASSERT leaves just this helper, and
    // the test goes on.
    for (size_t i = 1; i < levels.size(); ++i) ASSERT_EQ(split.SplitParagraph(plain, false), 1);
    size_t i = 0;
    for (CParagraph* p = Story().FirstParagraph(); p; p = p->Next(), ++i) {
      CNumberingOverride numbering;
      numbering.SetLevel(levels[i]);
      CTextPosition there;
      there.SetParagraph(p->Handle());
      ASSERT_EQ(there.SetNumbering(numbering), 1);
      // Added after the numbering is set, so that building the outline is not heard.
      p->Watchers().Add(RecordHeard, &heard);
    }
  }
  // The levels the view shows, in text order.
  std::vector<uint16_t> Shown(const CListCursor& view) {
    std::vector<uint16_t> shown;
    for (CParagraph* p = Story().FirstParagraph(); p; p = p->Next()) {
      CTextPosition there;
      there.SetParagraph(p->Handle());
      // Showing is a matter between paragraph and view: the level stays on a hidden paragraph,
      // which is merely left out here.
      if (p->Admits(&view)) shown.push_back(there.GetOutlineLevel());
    }
    return shown;
  }
  // A record of text at the story start, the position on it.
  void TypeText() {
    CCharAttributeSet plain;
    ASSERT_EQ(at.InsertText(plain, "Hello", 5), 1);
    // Set anew, so that the tests start in the record of the text wherever the insertion left the
    // position.
    at.SetToStoryStart(Story(), nullptr);
  }
  CParagraphStyle* NewParagraphStyle() {
    // The fixture's reference keeps the style, so the returned pointer is good until the next call
    // or the teardown. Tests that use it take the style off the paragraph before they end.
    styleRef = CParagraphStyle::Create();
    auto* style = static_cast<CParagraphStyle*>(styleRef.Handle()->GetObject());
    style->Register(foundry);
    at.Paragraph()->SetStyle(styleRef.Handle());
    return style;
  }

  CObjRef document;
  CFoundry* foundry = nullptr;
  CObjRef story;
  CObjRef styleRef;
  CTextPosition at;
  Heard heard{CParaViewProperty::kShown, {}};
};

// Collapsing hides the deepest level still shown below the heading, and expanding brings back the
// highest one hidden. From 1 2 3 3 2 1 the two paragraphs of level 3 go first, then the two of
// level 2; the last level-1 paragraph is a heading of its own and stays.
TEST_F(OutlineAndCharValuesTest, CollapseAndExpandGoOneLevelAStep) {
  MakeOutline({1, 2, 3, 3, 2, 1});
  CListCursor view;
  CTextPosition first;
  CTextPosition last;
  struct Step {
    bool expand;
    uint16_t answer;
    std::vector<uint16_t> shown;
    size_t announced;
  };
  const Step steps[] = {
      {false, 1, {1, 2, 2, 1}, 2},
      {false, 1, {1, 1}, 2},
      {false, 0, {1, 1}, 0},
      {true, 1, {1, 2, 2, 1}, 2},
      {true, 1, {1, 2, 3, 3, 2, 1}, 2},
      {true, 0, {1, 2, 3, 3, 2, 1}, 0},
  };
  int n = 0;
  // The steps work on one view, each from what the one before left, so their order matters. With
  // nothing left to do, a step answers 0 and tells no paragraph.
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    // Emptied so that the count below is that of this step alone.
    heard.paragraphs.clear();
    uint16_t answer =
        step.expand ? at.ExpandOutline(&view, false, first, last) : at.CollapseOutline(&view, false, first, last);
    EXPECT_EQ(answer, step.answer);
    EXPECT_EQ(Shown(view), step.shown);
    EXPECT_EQ(heard.paragraphs.size(), step.announced);
  }
}

TEST_F(OutlineAndCharValuesTest, AllLevelsAtOnceStopAtTheNextHeadingAndSpanTheChange) {
  MakeOutline({1, 2, 3, 0, 1, 2});
  CListCursor view;
  CTextPosition first;
  CTextPosition last;
  ASSERT_EQ(at.CollapseOutline(&view, true, first, last), 1);
  // Of 1 2 3 0 1 2 the 2, 3 and 0 after the first heading go in one call, and what follows the
  // second level-1 heading is not touched.
  EXPECT_EQ(Shown(view), (std::vector<uint16_t>{1, 1, 2}));
  // Level 0 is deeper than any heading; the next level-1 heading ends it.
  CParagraph* head = Story().FirstParagraph();
  EXPECT_EQ(first.Paragraph(), head);
  // The span given back runs from the heading itself to the end of the last paragraph hidden, here
  // the fourth, so that a caller can lay out just that stretch.
  EXPECT_EQ(last.Paragraph(), head->Next()->Next()->Next());
  EXPECT_TRUE(last.AtParagraphEnd());
  // Another view sees everything still.
  CListCursor other;
  // What is collapsed is kept per view, so a second cursor on the same story still shows all six.
  EXPECT_EQ(Shown(other).size(), 6u);
  ASSERT_EQ(at.ExpandOutline(&view, true, first, last), 1);
  EXPECT_EQ(Shown(view).size(), 6u);
}

TEST_F(OutlineAndCharValuesTest, NothingChangesBelowALevelZeroParagraphALastOneOrWithoutAView) {
  MakeOutline({0, 2, 3, 1});
  CListCursor view;
  CTextPosition first;
  CTextPosition last;
  uint16_t level = 0;
  // The first paragraph has level 0 and so is no heading: there is no next step, although deeper
  // levels follow it.
  EXPECT_FALSE(at.NextOutlineStep(&view, false, level));
  EXPECT_EQ(at.CollapseOutline(&view, true, first, last), 0);
  CParagraph* second = Story().FirstParagraph()->Next();
  CTextPosition end;
  // Two on from the second is the fourth and last paragraph; it has level 1, but nothing below it
  // to hide.
  end.SetParagraph(second->Next()->Next()->Handle());
  EXPECT_EQ(end.CollapseOutline(&view, false, first, last), 0);
  CTextPosition heading;
  heading.SetParagraph(second->Handle());
  EXPECT_FALSE(heading.NextOutlineStep(nullptr, false, level));
  EXPECT_EQ(heading.CollapseOutline(nullptr, true, first, last), 0);
  // A call that answers 0 must leave no trace: no paragraph was told, and the view still shows all
  // four.
  EXPECT_EQ(heard.paragraphs.size(), 0u);
  EXPECT_EQ(Shown(view).size(), 4u);
}

// Two separate ways to hide text are checked. A bit in the mask hides by the scheme level of the
// paragraph, whatever the division says; the hidden bit 0x1 counts just when the division's option
// 0x0001 is on.
TEST_F(OutlineAndCharValuesTest, HiddenTextByLevelMaskAndByTheHiddenBit) {
  TypeText();
  CDivOpts* options = CDocument::FromRef(document)->GetDivOpts();
  ASSERT_NE(options, nullptr);
  struct Case {
    const char* name;
    uint16_t schemeLevel;
    uint16_t mask;
    bool hiddenBit;
    uint16_t divisionOptions;
    uint16_t hidden;
  };
  // Bit n of the mask stands for level n: level 3 is 1 << 3 = 0x0008 and level 15 is 0x8000. Level
  // 16 has no bit in 16, so even a full mask leaves it shown.
  const Case cases[] = {
      {"mask bit of the level", 3, 1u << 3, false, 0, 1},
      {"mask bit of another level", 3, 1u << 4, false, 0, 0},
      {"level 15 has the top bit", 15, 0x8000, false, 0, 1},
      {"level 16 has no bit", 16, 0xFFFF, false, 0, 0},
      {"hidden bit, division shows hidden text", 1, 0, true, 0, 0},
      {"hidden bit, division hides it", 1, 0, true, 0x0001, 1},
      {"no bit, division hides hidden text", 1, 0, false, 0x0001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNumberingOverride numbering;
    numbering.SetSchemeLevel(c.schemeLevel);
    ASSERT_EQ(at.SetNumbering(numbering), 1);
    CTextAttributeOverride attributes;
    attributes.SetNumber(c.mask);
    // The bit is written in each round, off as well as on, because the attributes are merged and
    // the text would otherwise keep the bit of the round before.
    attributes.SetFlags(0x1, c.hiddenBit);
    ASSERT_EQ(at.MergeTextAttributes(attributes), 1);
    options->SetValue(c.divisionOptions);
    EXPECT_EQ(at.IsHiddenAt(), c.hidden);
  }
  // The story end is never hidden.
  CTextPosition end;
  end.SetToStoryStart(Story(), nullptr);
  // The end is asked for without naming a story, so the position has to be put in one first.
  end.SetToStoryEnd(nullptr);
  EXPECT_EQ(end.IsHiddenAt(), 0);
}

TEST_F(OutlineAndCharValuesTest, MarkedTextIsHiddenOnlyWhereTheDivisionHidesIt) {
  TypeText();
  CDivOpts* options = CDocument::FromRef(document)->GetDivOpts();
  CTextAttributeOverride marked;
  marked.SetFlags(0x4, true);
  ASSERT_EQ(at.MergeTextAttributes(marked), 1);
  options->SetValue(0);
  EXPECT_EQ(at.IsHiddenAtSecond(), 0);
  options->SetValue(0x0002);
  EXPECT_EQ(at.IsHiddenAtSecond(), 1);
  // The two tests look at different bits: 0x4 with option 0x0002 answers in IsHiddenAtSecond, and
  // must not show up in IsHiddenAt, which goes by 0x1.
  EXPECT_EQ(at.IsHiddenAt(), 0);
}

TEST_F(OutlineAndCharValuesTest, MovesSkipHiddenTextAndMarkedTextIsKeptFromEditing) {
  CCharAttributeSet hidden;
  hidden.textAttributes.SetFlags(0x1 | 0x4, true);
  // Each goes in before the text already there.
  CCharAttributeSet plain;
  ASSERT_EQ(at.InsertText(plain, "cd", 2), 1);
  // Goes in before "cd", so the story reads "abcd" with "ab" carrying both bits.
  ASSERT_EQ(at.InsertText(hidden, "ab", 2), 1);
  CDivOpts* options = CDocument::FromRef(document)->GetDivOpts();
  CTextPosition start;
  start.SetToStoryStart(Story(), nullptr);
  EXPECT_TRUE(start.EnsureVisible(nullptr));
  EXPECT_EQ(start.RecordOffset(), 0);
  options->SetValue(0x0001);
  EXPECT_TRUE(start.EnsureVisible(nullptr));
  // With hidden text out of view the position has to move past "ab", so its offset in the record
  // is no longer 0.
  EXPECT_NE(start.RecordOffset(), 0);

  CTextPosition marked;
  marked.SetToStoryStart(Story(), nullptr);
  // Option 0x0001 hides text but does not keep it from editing, so the insertion at the start
  // still works.
  EXPECT_EQ(marked.InsertText(plain, "x", 1), 1);
  options->SetValue(0x0002);
  marked.SetToStoryStart(Story(), nullptr);
  // The text to insert carries bit 0x4 itself, and with option 0x0002 on it is turned down with 0.
  EXPECT_EQ(marked.InsertText(hidden, "y", 1), 0);
  CDynString text;
  marked.SetToStoryStart(Story(), nullptr);
  marked.AppendPlainText(text, nullptr, false);
  // The refused "y" is absent, and "ab" is still there although it is marked: the plain text
  // includes it.
  EXPECT_EQ(std::string(text.GetText(), text.GetLength()), "xabcd");
}

TEST_F(OutlineAndCharValuesTest, NoLanguageReadsAsTheDivisionsWhenAsked) {
  TypeText();
  CDocument::FromRef(document)->GetDivOpts()->SetLanguage(0x0409);
  // Without the fallback the answer is 0, which stands for no language; asked with true, the
  // division's language fills the gap. A language of the text's own goes before it, as the last
  // check shows.
  EXPECT_EQ(at.GetLanguageAt(false), 0);
  EXPECT_EQ(at.GetLanguageAt(true), 0x0409);
  CTextLanguageOverride own;
  own.SetLanguage(0x0407);
  ASSERT_EQ(at.MergeLanguage(own), 1);
  EXPECT_EQ(at.GetLanguageAt(true), 0x0407);
}

TEST_F(OutlineAndCharValuesTest, ASeparatorAheadIsFoundOnlyAfterThePosition) {
  CCharAttributeSet plain;
  ASSERT_EQ(at.InsertText(plain, "cd", 2), 1);
  // Asked first without any separator in the story, so that the answers below come from the one
  // inserted next.
  EXPECT_FALSE(at.HasSeparatorAhead());
  ASSERT_EQ(at.InsertSeparator(plain), 1);
  // Goes in before the separator, which leaves "ab", the separator, then "cd": there is one ahead
  // of the start and none ahead of the end.
  ASSERT_EQ(at.InsertText(plain, "ab", 2), 1);
  at.SetToStoryStart(Story(), nullptr);
  EXPECT_TRUE(at.HasSeparatorAhead());
  at.SetToStoryEnd(nullptr);
  EXPECT_FALSE(at.HasSeparatorAhead());
}

// Three layers are laid over each other, and each gives just the values it sets: the style number
// 7 and length 0x30000, the text number 9, and the editor length 0x50000 once the text is marked
// as deleted.
TEST_F(OutlineAndCharValuesTest, TextAttributesLayTheRecordOverTheStyleAndDeletedTextShowsItsEditor) {
  TypeText();
  CParagraphStyle* style = NewParagraphStyle();
  CTextAttributeOverride styled;
  styled.SetNumber(7);
  styled.SetLength(0x30000);
  style->SetTextAttributes(styled);
  CTextAttributeOverride own;
  own.SetNumber(9);
  ASSERT_EQ(at.MergeTextAttributes(own), 1);
  CEditor prototype;
  prototype.SetName("Ann");
  prototype.TextAttributes().SetLength(0x50000);
  CEditor* editor = CDocument::FromRef(document)->AddEditorCopy(prototype);
  ASSERT_NE(editor, nullptr);
  at.SetEditorId(static_cast<uint8_t>(editor->GetId()));

  CTextAttributes plain;
  at.GetTextAttributesAt(plain, true);
  // The number comes from the text and the length from the style. The editor is already set on the
  // text, but its 0x50000 must not show yet.
  EXPECT_EQ(plain.number, 9);
  EXPECT_EQ(plain.length, 0x30000);
  // Only deleted text shows the editor's markup.
  ASSERT_EQ(at.MarkRevision(2), 1);
  ASSERT_EQ(at.GetRevision(), 2);
  // Set again after the marking, so that the check does not depend on which editor MarkRevision
  // leaves on the text.
  at.SetEditorId(static_cast<uint8_t>(editor->GetId()));
  at.GetTextAttributesAt(plain, true);
  EXPECT_EQ(plain.number, 9);
  EXPECT_EQ(plain.length, 0x50000);
  // With false the editor's layer is left out, and the length falls back to the style's.
  at.GetTextAttributesAt(plain, false);
  EXPECT_EQ(plain.length, 0x30000);
  at.Paragraph()->SetStyle(nullptr);
}

TEST_F(OutlineAndCharValuesTest, NamedPropertiesFallBackToTheStyleAndTheirEntryGoesWithTheLast) {
  CParagraphStyle* style = NewParagraphStyle();
  ASSERT_TRUE(style->SetProperty("colour", "blue"));
  EXPECT_STREQ(at.GetNamedProperty("colour"), "blue");
  // Reading falls back to the style, but this asks for the paragraph's own entry, so "blue" from
  // the style does not count.
  EXPECT_FALSE(at.HasNamedProperty("colour"));
  ASSERT_EQ(at.SetNamedProperty("colour", "red"), 1);
  ASSERT_EQ(at.SetNamedProperty("size", "9"), 1);
  EXPECT_STREQ(at.GetNamedProperty("colour"), "red");
  std::vector<std::string> names;
  // A null name starts the walk, and each name leads to the next. The style's "colour" does not
  // come as a third name beside the two of the paragraph.
  for (const char* name = at.NextNamedProperty(nullptr); name; name = at.NextNamedProperty(name)) names.push_back(name);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(at.RemoveNamedProperty("missing"), 0);
  EXPECT_EQ(at.RemoveNamedProperty(nullptr), 0);
  EXPECT_EQ(at.RemoveNamedProperty("colour"), 1);
  // Removing the paragraph's own value uncovers the style's again.
  EXPECT_STREQ(at.GetNamedProperty("colour"), "blue");
  // The names share one entry in the paragraph's properties, so it has to stay while "size" is in
  // it and go with the last name.
  EXPECT_NE(at.Paragraph()->FindProperty(nullptr, CParaNamedProperties::kKind), nullptr);
  EXPECT_EQ(at.RemoveNamedProperty("size"), 1);
  EXPECT_EQ(at.Paragraph()->FindProperty(nullptr, CParaNamedProperties::kKind), nullptr);

  CAlignmentOverride alignment;
  alignment.SetKind(2);
  ASSERT_EQ(at.SetAlignment(alignment), 1);
  ASSERT_EQ(at.SetNamedProperty("size", "9"), 1);
  at.ClearParagraphProperties();
  // Both kinds of property, the alignment and the named one, must be gone after the one call.
  EXPECT_FALSE(at.Paragraph()->HasProperties());
  at.Paragraph()->SetStyle(nullptr);
}

// Both paragraphs get the same bullet flag, so any difference in what they show comes from the
// flags of the story and of the notes.
TEST_F(OutlineAndCharValuesTest, TheStoryKindDecidesWhichParagraphsShowTheirBullet) {
  MakeOutline({1, 1});
  CBulletOverride bullet;
  bullet.mask.SetBits(CBulletOverride::kFlag1, COverrideMask::kOn);
  CTextPosition second;
  second.SetParagraph(Story().FirstParagraph()->Next()->Handle());
  ASSERT_EQ(at.SetBullet(bullet), 1);
  ASSERT_EQ(second.SetBullet(bullet), 1);
  // The options for notes are taken from the root document, so the flags set in the loop belong to
  // it.
  CDocument* root = CDocument::FromRef(document)->GetRootDocument();
  CObjectHandle* notes = root->GetFootnoteOptionsRef().Handle();
  ASSERT_NE(notes, nullptr);
  auto* options = static_cast<CFootnoteOptions*>(notes->GetObject());
  struct Case {
    const char* name;
    uint16_t storyFlags;
    uint16_t noteFlags;
    bool first;
    bool second;
  };
  // In the third case bit 0 of the notes is on and still nothing shows, since kNoBullets does not
  // depend on it. The last two cases differ in that bit alone, and it decides whether the first
  // note paragraph keeps its bullet.
  const Case cases[] = {
      {"plain story", 0, 0, true, true},
      {"one paragraph style: the first only", CStory::kOneParagraphStyle, 0, true, false},
      {"no bullets", CStory::kNoBullets, 1, false, false},
      {"note text, notes without bit 0", CStory::kFootnoteBullets, 0, false, false},
      {"note text, notes with bit 0: the first only", CStory::kFootnoteBullets, 1, true, false},
  };
  CStory& s = Story();
  const uint16_t kept = s.ContentFlags();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting adds to the flags already there, so those of the case before are cleared first.
    s.ClearContentFlags(CStory::kOneParagraphStyle | CStory::kNoBullets | CStory::kFootnoteBullets);
    s.SetContentFlags(c.storyFlags);
    options->SetFlags(c.noteFlags);
    CBullet shown;
    at.GetEffectiveBullet(nullptr, shown);
    EXPECT_EQ((shown.flags & CBullet::kFlag1) != 0, c.first);
    second.GetEffectiveBullet(nullptr, shown);
    EXPECT_EQ((shown.flags & CBullet::kFlag1) != 0, c.second);
  }
  // The story gets its own flags back before the teardown walks it.
  s.ClearContentFlags(0xFFFF);
  s.SetContentFlags(kept);
}

TEST_F(OutlineAndCharValuesTest, ARelativeIndentResolvesAgainstItsOutlineParents) {
  MakeOutline({1, 2, 3});
  CParagraph* top = Story().FirstParagraph();
  CParagraph* middle = top->Next();
  CParagraph* bottom = middle->Next();
  // Without `relative` the flag is left unset in the override, which is not the same as setting it
  // to off.
  auto setIndent = [](CParagraph* p, int32_t left, bool relative) {
    CIndentOverride indent;
    indent.SetLeft(left);
    if (relative) indent.SetFlag(CIndentOverride::kFlagC, true);
    CTextPosition there;
    there.SetParagraph(p->Handle());
    ASSERT_EQ(there.SetIndent(indent), 1);
  };
  setIndent(top, 0x100000, false);
  setIndent(middle, 0x10000, true);
  setIndent(bottom, 0x20000, true);
  CTextPosition there;
  there.SetParagraph(bottom->Handle());
  CIndent plain;
  there.GetEffectiveIndent(nullptr, plain);
  CIndent parent;
  CTextPosition above;
  above.SetParagraph(middle->Handle());
  above.GetEffectiveIndent(nullptr, parent);
  // The expected value is worked out from the paragraph's own indent and the effective one of its
  // parent, so the check holds whatever ResolveAgainst makes of the numbers.
  CIndentOverride own;
  bottom->GetLocalIndent(own);
  CIndent expected;
  own.ResolveAgainst(expected, parent);
  EXPECT_EQ(plain.left, expected.left);
  // The parent is relative as well, so its effective indent must differ from its own 0x10000; this
  // shows that resolving goes on up to the top paragraph.
  EXPECT_NE(parent.left, 0x10000);
  // Without the relative flag the own value stands alone.
  setIndent(bottom, 0x20000, false);
  // The call above left the relative flag of the earlier indent alone, so it takes an override
  // that says off to clear it. After that 0x20000 is the whole indent.
  CIndentOverride flat;
  flat.SetFlag(CIndentOverride::kFlagC, false);
  ASSERT_EQ(there.SetIndent(flat), 1);
  there.GetEffectiveIndent(nullptr, plain);
  EXPECT_EQ(plain.left, 0x20000);

  // The relative-indent applier reads that value and keeps its own.
  setIndent(bottom, 0x20000, true);
  CIndentOverride mine;
  mine.SetRight(0x1000);
  CRelativeIndentApplier applier(mine, nullptr);
  applier.ReadAt(there);
  EXPECT_EQ(applier.Resolved().left, expected.left);
  EXPECT_EQ(applier.Working().right, 0x1000);
  // What was read goes into Resolved. The working override still has just the right indent set, so
  // applying it would not write the left one that was read.
  EXPECT_EQ(applier.Working().mask.setHere, CIndentOverride::kRight);
}

}  // namespace
}  // namespace scx
