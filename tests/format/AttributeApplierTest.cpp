/*
 * Applies character and paragraph attributes over ranges of a small in-memory document and checks
 * the outcome, partly byte by byte in the paragraph's records. A character range that starts or
 * ends inside a record splits it, and records that become alike are joined again. Counting and
 * recording doubles show where a walk goes: across paragraphs, into the stories of anchored
 * frames, and through the steps by which an attribute set is applied to content. The fixture owns
 * one document and the stories made in it, and positions point into those stories, so a story has
 * to stay alive while a range on it is used.
 */
#include "format/appliers/AttributeApplier.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/fonts/FontTable.h"
#include "format/appliers/ParaAttributeAppliers.h"
#include "format/styles/ParaProperty.h"
#include "format/styles/TextStyle.h"
#include "layout/Content.h"
#include "layout/frames/FrameLayout.h"
#include "layout/lists/ListCursor.h"
#include "platform/FaultInjection.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

// A frame whose anchor kind a test chooses.
class FrameDouble : public CFrameLayout {
 public:
  uint16_t AnchorKind() const override { return anchorKind; }
  uint16_t anchorKind = 0;
};

// Counts the records it is applied to, story by story.
class CountingFontApplier : public CFontApplier {
 public:
  using CFontApplier::CFontApplier;
  void ApplyAt(CTextPosition& position) override {
    // Counted before the base call, while the position is still as the walk handed it over.
    ++applied[position.Story()];
    CFontApplier::ApplyAt(position);
  }
  std::map<const CStory*, int> applied;
};

class AttributeApplierTest : public ::testing::Test {
 protected:
  AttributeApplierTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
    document = CDocument::Create();
    // EXPECT is used because googletest's fatal ASSERT macros can't be used in a constructor.
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
  }
  ~AttributeApplierTest() override {
    // A fault left armed by a test that ended early must not strike while the objects are being
    // released. The stories go next, before the document whose foundry made them.
    platform::DisarmAllFaults();
    stories.clear();
    document = CObjRef();
  }
  CFoundry& Foundry() { return *CDocument::FromRef(document)->GetFoundry(); }
  CFontTable& Fonts() { return *dynamic_cast<CFontTable*>(Foundry().GetFontTable()); }
  // A story of the document holding the text.
  CStory& NewStory(const char* text) {
    // The vector's reference keeps the story alive until the fixture goes. The CStory& handed out
    // refers to the object behind the handle, not to the vector's element, so it stays good when
    // the vector grows.
    stories.push_back(Foundry().NewStory(nullptr));
    CStory& story = *CStory::FromHandle(stories.back().Handle());
    CTextPosition at = Start(story);
    // The length is passed as 16 bits, so a text must stay below 65536 characters.
    EXPECT_EQ(at.InsertText(CCharAttributeSet(), text, static_cast<uint16_t>(std::strlen(text))), 1);
    return story;
  }
  static CTextPosition Start(CStory& story) {
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    return at;
  }
  // The range of characters [from, to) of the story's first record.
  static CTextRange Chars(CStory& story, uint16_t from, uint16_t to) {
    CTextRange range;
    range.start = Start(story);
    // A text record starts with a four-byte header, so character n lies at byte offset 4 + n.
    // Characters 2 to 4 of "abcdef" become offsets 6 and 8, around "cd". The offsets refer to the
    // first record as it is now, so the range must be made before that record is split.
    range.start.SetByteOffset(static_cast<uint16_t>(4 + from));
    range.end = Start(story);
    range.end.SetByteOffset(static_cast<uint16_t>(4 + to));
    return range;
  }
  static Bytes Text(CStory& story) { return story.FirstParagraph()->CopyText(); }
  // A frame showing the content, anchored at the end of the story's text.
  CObjRef AnchorFrame(CStory& story, CObjRef frame, CObjectHandle* content) {
    // A layout that isn't a CStyledLayout is anchored without content.
    if (auto* styled = dynamic_cast<CStyledLayout*>(frame.Handle()->GetObject())) styled->SetContent(content, false);
    CTextPosition at = Start(story);
    at.ToRecordEnd();
    EXPECT_EQ(at.InsertAnchoredFrame(CCharAttributeSet(), frame.Handle()), 1);
    return frame;
  }
  // Paragraphs "a", "b", "c", "d".
  CStory& FourParagraphs() {
    CStory& story = NewStory("abcd");
    // The splits run from the back, so the characters still to be split off remain in the first
    // paragraph: "abc" and "d", then "ab" and "c", then "a" and "b". From the front, offset 4 + 2
    // would no longer lie in the first paragraph.
    for (uint16_t at = 3; at >= 1; --at) {
      CTextPosition split = Start(story);
      split.SetByteOffset(static_cast<uint16_t>(4 + at));
      EXPECT_EQ(split.SplitParagraph(CCharAttributeSet(), false), 1);
    }
    return story;
  }
  static std::vector<const CParagraph*> Paragraphs(CStory& story) {
    std::vector<const CParagraph*> all;
    for (CParagraph* p = story.FirstParagraph(); p; p = p->Next()) all.push_back(p);
    return all;
  }
  // From the story start to the end of the third paragraph.
  static CTextRange FirstThree(CStory& story) {
    CTextRange three;
    three.start = Start(story);
    // SetParagraph alone would leave the end in front of the text of the third paragraph, so it is
    // moved on to the end of the record there.
    three.end.SetParagraph(story.FirstParagraph()->Next()->Next()->Handle());
    three.end.ToRecordEnd();
    return three;
  }
  static uint32_t FontIdAtStart(CStory& story) {
    // The tests read an id of 0 as a record that states no font of its own.
    uint32_t id = 0;
    Start(story).GetFontId(id);
    return id;
  }

  CObjRef document;
  std::vector<CObjRef> stories;
};

// "abcdef" with the editor byte e, then the paragraph end.
Bytes Abcdef(uint8_t e) { return {0x02, e, 0x08, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 0x08, 0x00, 0x01, e, 0, 0}; }

TEST_F(AttributeApplierTest, LanguageOverPartOfARecordSplitsItAndATouchedOnlyOneJoinsItAgain) {
  CStory& story = NewStory("abcdef");
  uint8_t e = Text(story)[1];
  ASSERT_EQ(Text(story), Abcdef(e));

  CTextLanguageOverride english;
  english.SetLanguage(0x0409);
  CTextLanguageApplier apply(english);
  CTextRange cd = Chars(story, 2, 4);
  apply.ApplyToRange(cd);
  // The middle record has 0x80 added to its kind because it carries attributes. Its length 0x0F is
  // made up of two characters, eleven attribute bytes and the closing length. The attribute part
  // holds 0x0409 low byte first and ends with its own length, 0x0B.
  const Bytes three = {0x02, e,    0x04, 0x00, 'a',  'b',  0x04, 0x00, 0x82, e,    0x0F, 0x00, 'c',
                       'd',  0x05, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x09, 0x04, 0x0B, 0x00, 0x0F,
                       0x00, 0x02, e,    0x04, 0x00, 'e',  'f',  0x04, 0x00, 0x01, e,    0,    0};
  EXPECT_EQ(Text(story), three);
  // The applier follows the end of the range while it splits records, and must have let go of it
  // when it returns.
  EXPECT_FALSE(cd.end.IsTracked());

  CTextLanguageOverride touchedOnly;
  // The mask says that the language is touched but no value is given, which takes the language
  // away from the record. With nothing left to tell the three records apart, they become one
  // again.
  touchedOnly.mask.touched = CTextLanguageOverride::kLanguage;
  CTextLanguageApplier clear(touchedOnly);
  CTextRange again;
  again.start = Start(story);
  again.start.NextRecord();
  again.end = again.start;
  again.end.NextRecord();
  clear.ApplyToRange(again);
  EXPECT_EQ(Text(story), Abcdef(e));
}

TEST_F(AttributeApplierTest, ApplyingChangesEqualToTheTextsOwnValueLeavesItInherited) {
  CStory& story = NewStory("abcdef");
  uint8_t e = Text(story)[1];
  CTextLanguageOverride english;
  english.SetLanguage(0x0409);
  CTextLanguageApplier apply(english);
  CTextRange cd = Chars(story, 2, 4);
  apply.ApplyToRange(cd);
  ASSERT_NE(Text(story), Abcdef(e));

  CTextRange second;
  second.start = Start(story);
  second.start.NextRecord();
  second.end = second.start;
  second.end.NextRecord();
  CTextLanguageApplier changes(english);
  // ApplyToRange would state the language once more. ApplyChangesToRange compares first and,
  // finding the record's own value equal, removes it, so that the text takes its language from its
  // styles.
  changes.ApplyChangesToRange(second);
  EXPECT_EQ(Text(story), Abcdef(e));
}

TEST_F(AttributeApplierTest, ReadingGivesTheRecordsOwnValueAndTheValueInEffect) {
  CStory& story = NewStory("abcdef");
  CObjRef style = Foundry().NewParagraphStyle(false);
  CTextLanguageOverride german;
  german.SetLanguage(0x0407);
  CTextStyle::Of(style.Handle())->SetLanguage(german);
  Start(story).SetParagraphStyle(style.Handle());
  CTextLanguageOverride english;
  english.SetLanguage(0x0409);
  CTextRange cd = Chars(story, 2, 4);
  CTextLanguageApplier(english).ApplyToRange(cd);

  struct Case {
    int record;
    uint16_t own;
    uint16_t inEffect;
  } cases[] = {{0, 0, 0x0407}, {1, 0x0409, 0x0409}, {2, 0, 0x0407}};
  for (const Case& c : cases) {
    CTextPosition at = Start(story);
    for (int i = 0; i < c.record; ++i) at.NextRecord();
    CTextLanguageApplier read;
    read.ReadAt(at);
    uint16_t own = 0;
    read.Working().GetValue(own);
    EXPECT_EQ(own, c.own) << c.record;
    EXPECT_EQ(read.Resolved().language, c.inEffect) << c.record;
  }
}

TEST_F(AttributeApplierTest, ACharacterStyleMarksItsRecordsAndItsFontLiesBetweenParagraphStyleAndRecord) {
  CStory& story = NewStory("abcdef");
  CObjRef paragraphStyle = Foundry().NewParagraphStyle(false);
  CFontOverride paragraphFont;
  paragraphFont.SetFaceName("Para");
  paragraphFont.SetSize(10);
  CTextStyle::Of(paragraphStyle.Handle())->SetFont(paragraphFont);
  Start(story).SetParagraphStyle(paragraphStyle.Handle());
  CObjRef characterStyle = Foundry().NewCharacterStyle();
  CFontOverride styleFont;
  styleFont.SetFaceName("Styled");
  styleFont.SetSize(20);
  CTextStyle::Of(characterStyle.Handle())->SetFont(styleFont);

  CTextRange cd = Chars(story, 2, 4);
  // This splits the text into "ab", "cd" and "ef", so that the range built below by stepping one
  // record on covers exactly "cd".
  CCharStyleApplier(characterStyle).ApplyToRange(cd);
  EXPECT_FALSE(cd.end.IsTracked());
  CTextRange second;
  second.start = Start(story);
  second.start.NextRecord();
  second.end = second.start;
  second.end.NextRecord();
  CFontOverride own;
  own.SetSize(30);
  CFontApplier(own).ApplyToRange(second);

  struct Case {
    int record;
    CObjectHandle* style;
    const char* face;
    int32_t size;
  } cases[] = {{0, nullptr, "Para", 10}, {1, characterStyle.Handle(), "Styled", 30}, {2, nullptr, "Para", 10}};
  for (const Case& c : cases) {
    CTextPosition at = Start(story);
    for (int i = 0; i < c.record; ++i) at.NextRecord();
    CCharStyleApplier readStyle(characterStyle);
    readStyle.ReadAt(at);
    EXPECT_EQ(readStyle.Style(), c.style) << c.record;
    CFontApplier readFont;
    readFont.ReadAt(at);
    EXPECT_STREQ(readFont.Resolved().faceName, c.face) << c.record;
    EXPECT_EQ(readFont.Resolved().size, c.size) << c.record;
  }

  CTextRange all;
  all.start = Start(story);
  all.end = Start(story);
  all.end.NextRecord();
  all.end.NextRecord();
  all.end.ToRecordEnd();
  // An applier made without a style takes the character style off each record in the range.
  CCharStyleApplier().ApplyToRange(all);
  CTextPosition at = Start(story);
  at.NextRecord();
  EXPECT_EQ(at.CharStyleHandle(), nullptr);
}

TEST_F(AttributeApplierTest, EmptyRangesChangeNoAttribute) {
  struct Case {
    const char* name;
    uint16_t from, to;
    bool leavesSplit;
  } cases[] = {
      {"collapsed inside a record", 2, 2, true},
      {"collapsed at the record start", 0, 0, false},
  };
  for (const Case& c : cases) {
    CStory& story = NewStory("abcdef");
    uint8_t e = Text(story)[1];
    CTextLanguageOverride english;
    english.SetLanguage(0x0409);
    CTextLanguageApplier apply(english);
    CTextRange range = Chars(story, c.from, c.to);
    apply.ApplyToRange(range);
    Bytes split = {0x02, e,   0x04, 0x00, 'a', 'b',  0x04, 0x00, 0x02, e, 0x06,
                   0x00, 'c', 'd',  'e',  'f', 0x06, 0x00, 0x01, e,    0, 0};
    EXPECT_EQ(Text(story), c.leavesSplit ? split : Abcdef(e)) << c.name;
    EXPECT_FALSE(range.end.IsTracked()) << c.name;
  }

  // From the end of one record to the start of the next.
  CStory& story = NewStory("abcdef");
  CTextLanguageOverride english;
  english.SetLanguage(0x0409);
  CTextLanguageApplier apply(english);
  CTextRange split = Chars(story, 2, 2);
  apply.ApplyToRange(split);
  Bytes before = Text(story);
  // Start and end name the same place in the text but lie in different records, so comparing the
  // two positions alone wouldn't show that the range is empty.
  CTextRange between;
  between.start = Start(story);
  between.start.ToRecordEnd();
  between.end = Start(story);
  between.end.NextRecord();
  apply.ApplyToRange(between);
  EXPECT_EQ(Text(story), before);
}

TEST_F(AttributeApplierTest, AFailedSplitChangesNothingAndLeavesNoTrackedEnd) {
  // A paragraph in a block of its own that its text fills to a unit's end,
  // so that each split grows the block; the nth allocation fails.
  std::string longText(40006, 'x');
  size_t failedRuns = 0;
  for (uint64_t nth = 1;; ++nth) {
    CStory& story = NewStory(longText.c_str());
    CParagraph* paragraph = story.FirstParagraph();
    ASSERT_EQ(paragraph->UsedBytes() % 8, 0);
    // The baseline for the check below: a position left tracked on the paragraph would show as one
    // more watcher.
    size_t watchers = paragraph->Watchers().Count();
    CTextLanguageOverride english;
    english.SetLanguage(0x0409);
    CTextLanguageApplier apply(english);
    CTextRange middle = Chars(story, 2, 4);
    bool hit = false;
    {
      // The fault is armed for the call alone, so that making the story beforehand and checking it
      // afterwards can't use up the count of allocations.
      platform::ScopedFault fault(platform::Fault::kAllocation, nth);
      apply.ApplyToRange(middle);
      hit = platform::FaultHitCount(platform::Fault::kAllocation) != 0;
    }
    EXPECT_FALSE(middle.end.IsTracked()) << nth;
    EXPECT_EQ(paragraph->Watchers().Count(), watchers) << nth;
    // No hit means that the call finished before reaching the nth allocation, so each of its
    // allocations has failed once and the loop can end.
    if (!hit) break;
    ++failedRuns;
    CTextPosition record = Start(story);
    // Every record is looked at, and not just the middle one, because a first split that succeeded
    // may have left more records than before.
    do EXPECT_EQ(record.AttributeMask(), 0) << nth;
    while (record.NextRecord());
  }
  // Guards against a loop that ends at once: at least two different allocations must have been
  // made to fail.
  EXPECT_GE(failedRuns, 2u);

  // No room for the second split: the first one stays, nothing is applied.
  stories.push_back(Foundry().NewStory(nullptr));
  CStory& full = *CStory::FromHandle(stories.back().Handle());
  std::string text(61420, 'x');
  CTextPosition at = Start(full);
  ASSERT_EQ(at.InsertText(CCharAttributeSet(), text.data(), static_cast<uint16_t>(text.size())), 1);
  // The text, its six framing bytes and the four of the paragraph end: 61420 + 6 + 4 = 61430.
  ASSERT_EQ(full.FirstParagraph()->UsedBytes(), 61430);
  size_t watchers = full.FirstParagraph()->Watchers().Count();
  CTextLanguageOverride english;
  english.SetLanguage(0x0409);
  CTextLanguageApplier apply(english);
  CTextRange middle = Chars(full, 2, 4);
  apply.ApplyToRange(middle);
  EXPECT_FALSE(middle.end.IsTracked());
  EXPECT_EQ(full.FirstParagraph()->Watchers().Count(), watchers);
  // Six bytes more than before, the header and closing length of one new record. Another split
  // would need 61442 bytes, which the paragraph doesn't take.
  EXPECT_EQ(full.FirstParagraph()->UsedBytes(), 61436);
  CTextPosition record = Start(full);
  do EXPECT_EQ(record.AttributeMask(), 0);
  while (record.NextRecord());
}

TEST_F(AttributeApplierTest, AFontReachesTheTextOfFramesAnchoredInTheRange) {
  CFontOverride size12;
  size12.SetSize(12 << 16);
  struct Case {
    const char* name;
    uint16_t anchorKind;
    bool ruby;
    bool entered;
  } cases[] = {
      {"frame", 0, false, true},
      {"anchor kind 2", 2, false, false},
      {"anchor kind 6", 6, false, false},
      {"ruby frame", 0, true, false},
  };
  for (const Case& c : cases) {
    CStory& story = NewStory("ab");
    CStory& inner = NewStory("xy");
    CObjRef frame = c.ruby ? CRubyLayout::Create() : CreateLayout<FrameDouble>();
    // The ruby layout isn't a FrameDouble, so the cast gives null and its anchor kind is left
    // alone.
    if (auto* dbl = dynamic_cast<FrameDouble*>(frame.Handle()->GetObject())) dbl->anchorKind = c.anchorKind;
    AnchorFrame(story, frame, inner.Handle());
    CountingFontApplier apply(size12);
    story.ApplyToAll(apply);
    // The outer story gets the font in each case; only the step into the frame's story depends on
    // the frame.
    EXPECT_NE(FontIdAtStart(story), 0u) << c.name;
    EXPECT_EQ(FontIdAtStart(inner) != 0, c.entered) << c.name;
    EXPECT_EQ(apply.applied.count(&inner) != 0, c.entered) << c.name;
    if (c.entered) {
      CFontOverride read;
      // The font id only refers to the document's font table, so the size is looked up there and
      // both sides are compared as font info.
      Fonts().GetFont(FontIdAtStart(inner), read);
      CFontInfo info;
      read.GetFontInfo(info);
      CFontInfo wanted;
      size12.GetFontInfo(wanted);
      EXPECT_EQ(info.size, wanted.size) << c.name;
    }
  }
}

TEST_F(AttributeApplierTest, FramesShowingTheEditedStoryOrEachOthersAreEnteredOnce) {
  CFontOverride size12;
  size12.SetSize(12 << 16);

  // A frame holding the edited story is not entered.
  CStory& self = NewStory("ab");
  AnchorFrame(self, CreateLayout<FrameDouble>(), self.Handle());
  CountingFontApplier once(size12);
  self.ApplyToAll(once);
  // "ab", the anchor and the paragraph end of the last paragraph's end
  // excluded: each record once.
  EXPECT_EQ(once.applied[&self], 2);

  // Two stories whose frames anchor each other's story.
  CStory& a = NewStory("ab");
  CStory& b = NewStory("cd");
  AnchorFrame(a, CreateLayout<FrameDouble>(), b.Handle());
  AnchorFrame(b, CreateLayout<FrameDouble>(), a.Handle());
  CountingFontApplier each(size12);
  // The walk goes from the first story through its frame into the second, whose frame leads back
  // to the first. It has to remember the stories it is in, or it would never end. Each story has
  // two records that count: its text and its anchor.
  a.ApplyToAll(each);
  EXPECT_EQ(each.applied[&a], 2);
  EXPECT_EQ(each.applied[&b], 2);
  EXPECT_NE(FontIdAtStart(b), 0u);
}

// Counts the paragraphs it is applied to, in order.
class CountingParaApplier : public CParaAttributeApplier {
 public:
  // The base method isn't called, so the walk leaves the paragraphs unchanged and the same range
  // can be used again afterwards.
  void ApplyAt(CTextPosition& position) override { paragraphs.push_back(position.Paragraph()); }
  std::vector<const CParagraph*> paragraphs;
};

TEST_F(AttributeApplierTest, AParagraphWalkAppliesOnceAParagraphUpToTheEndsParagraph) {
  CStory& story = FourParagraphs();
  std::vector<const CParagraph*> all = Paragraphs(story);
  ASSERT_EQ(all.size(), 4u);
  CTextRange three = FirstThree(story);
  CountingParaApplier walk;
  walk.ApplyToRange(three);
  EXPECT_EQ(walk.paragraphs, std::vector<const CParagraph*>(all.begin(), all.begin() + 3));

  // A range whose end lies past the story end stops at the story end.
  CTextRange beyond;
  // The end is left as constructed and belongs to no paragraph, so the walk never meets it and
  // runs through all four paragraphs.
  beyond.start = Start(story);
  CountingParaApplier toEnd;
  toEnd.ApplyToRange(beyond);
  EXPECT_EQ(toEnd.paragraphs, all);

  CObjRef style = Foundry().NewParagraphStyle(false);
  CParaStyleApplier restyle(style.Handle());
  restyle.ApplyToRange(three);
  for (size_t i = 0; i < all.size(); ++i) {
    CTextPosition at;
    at.SetParagraph(all[i]->Handle());
    // The first three paragraphs share the new style and the fourth must keep its old one, which
    // shows that the end's paragraph is included but not the one after it.
    EXPECT_EQ(at.ParagraphStyleRef() == style.Handle(), i < 3) << i;
  }
  CParaStyleApplier read;
  read.ReadAt(Start(story));
  EXPECT_EQ(read.Style(), style.Handle());
}

// The value's type is taken from what the applier's Value() returns. It can't be deduced from the
// argument, so a caller has to name the applier, as in ApplyOver<CSpacingApplier>, and then gets a
// compile error if the value belongs to another one.
template <class Applier>
void ApplyOver(CTextRange& range, const typename std::remove_cvref_t<decltype(std::declval<Applier>().Value())>& value,
               bool changes) {
  Applier applier(value);
  if (changes)
    applier.ApplyChangesToRange(range);
  else
    applier.ApplyToRange(range);
}

TEST_F(AttributeApplierTest, ParagraphAppliersSetTheirKindOverTheRangeAndChangesEqualToItRemoveIt) {
  struct Case {
    const char* name;
    uint32_t kind;
    // The lambdas below capture nothing, which is what lets them convert to this plain function
    // pointer. Each builds its value afresh, so both calls of a case apply equal values.
    void (*apply)(CTextRange& range, bool changes);
  } cases[] = {
      {"spacing", PropertyKind("SPCN"),
       [](CTextRange& range, bool changes) {
         CSpacingOverride value;
         value.SetFlag(true);
         ApplyOver<CSpacingApplier>(range, value, changes);
       }},
      {"alignment", PropertyKind("ALIN"),
       [](CTextRange& range, bool changes) {
         CAlignmentOverride value;
         value.SetKind(2);
         ApplyOver<CAlignmentApplier>(range, value, changes);
       }},
      {"bullet", PropertyKind("BULL"),
       [](CTextRange& range, bool changes) {
         CBulletOverride value;
         value.mask.SetBits(CBulletOverride::kFlag1, COverrideMask::kOn);
         ApplyOver<CBulletApplier>(range, value, changes);
       }},
      {"indent", PropertyKind("INDN"),
       [](CTextRange& range, bool changes) {
         CIndentOverride value;
         value.SetLeft(0x480000);
         ApplyOver<CIndentApplier>(range, value, changes);
       }},
  };
  for (const Case& c : cases) {
    CStory& story = FourParagraphs();
    CTextRange three = FirstThree(story);
    c.apply(three, false);
    std::vector<const CParagraph*> all = Paragraphs(story);
    for (size_t i = 0; i < all.size(); ++i)
      EXPECT_EQ(all[i]->FindProperty(nullptr, c.kind) != nullptr, i < 3) << c.name << " " << i;

    CTextRange whole;
    whole.start = Start(story);
    // The open end takes in all four paragraphs. In the first three the property equals the
    // changes and is removed; the fourth had none and must not gain one.
    c.apply(whole, true);
    for (size_t i = 0; i < all.size(); ++i)
      EXPECT_EQ(all[i]->FindProperty(nullptr, c.kind), nullptr) << c.name << " " << i;
  }
}

TEST(CharAttributeSetTest, EqualsComparesWhatTextRecordsKeep) {
  CListCursor recording;
  recording.SetActive(true);
  CListCursor plain;
  struct Case {
    const char* name;
    void (*fill)(CCharAttributeSet& a, CCharAttributeSet& b);
    // Equals isn't symmetric, so it matters which side has the view. An unstated revision on the
    // left under a recording view matches "inserted" on the right, but with the sides exchanged
    // the two sets differ.
    const CListCursor* viewOfA;
    const CListCursor* viewOfB;
    bool equal;
  } cases[] = {
      {"borders differing in their lines only",
       [](CCharAttributeSet& a, CCharAttributeSet& b) {
         // Both masks have to say the same, or the masks alone would make the sets differ and the
         // case would show nothing about the lines.
         a.border.mask.setHere = b.border.mask.setHere = CCharacterBorderOverride::kLines;
         CBorderSides lines;
         lines.SetPresenceMask(kAllSides);
         a.border.lines = lines;
       },
       nullptr, nullptr, true},
      {"border masks differing",
       [](CCharAttributeSet& a, CCharAttributeSet&) { a.border.mask.setHere = CCharacterBorderOverride::kLines; },
       nullptr, nullptr, false},
      {"not stated under a recording view against inserted",
       [](CCharAttributeSet&, CCharAttributeSet& b) { b.revision = CCharAttributeSet::kInserted; }, &recording,
       nullptr, true},
      {"not stated under a plain view against inserted",
       [](CCharAttributeSet&, CCharAttributeSet& b) { b.revision = CCharAttributeSet::kInserted; }, &plain,
       nullptr, false},
      {"inserted against not stated under a recording view",
       [](CCharAttributeSet& a, CCharAttributeSet&) { a.revision = CCharAttributeSet::kInserted; }, nullptr,
       &recording, false},
      {"state bytes differing", [](CCharAttributeSet& a, CCharAttributeSet&) { a.stateByte = 7; }, nullptr, nullptr,
       true},
      {"languages differing", [](CCharAttributeSet& a, CCharAttributeSet&) { a.language.SetLanguage(0x0409); }, nullptr,
       nullptr, false},
  };
  for (const Case& c : cases) {
    CCharAttributeSet a;
    CCharAttributeSet b;
    c.fill(a, b);
    a.view = c.viewOfA;
    b.view = c.viewOfB;
    EXPECT_EQ(a.Equals(b), c.equal) << c.name;
  }
}

// Records each applier it is given and applies none.
class RecordingContent : public CContent {
 public:
  uint16_t GetClassId() const override { return 0; }
  void ApplyToAll(CAttributeApplier& applier) override {
    // The type of the applier picks the entry. A kind of applier not named here still leaves
    // "other", so an unexpected step can't pass unnoticed.
    if (auto* flag = dynamic_cast<CCharFlagApplier*>(&applier)) {
      got.push_back("flag " + std::to_string(flag->Mode()));
    } else if (auto* style = dynamic_cast<CCharStyleApplier*>(&applier)) {
      // Styles are compared by handle, so an equal style held by another object counts as "other
      // style".
      got.push_back(style->Style() == expectedStyle ? "style" : "other style");
    } else if (auto* font = dynamic_cast<CFontApplier*>(&applier)) {
      CFontOverride cleared;
      cleared.ClearAll();
      const CFontOverride& value = font->Value();
      // The empty font is tested first. "font cleared" therefore means a value that equals the
      // result of ClearAll and differs from a newly made override.
      got.push_back(value.Equals(CFontOverride()) ? "font empty" : value.Equals(cleared) ? "font cleared" : "font");
    } else if (auto* language = dynamic_cast<CTextLanguageApplier*>(&applier)) {
      got.push_back("language " + std::to_string(language->Value().language));
    } else if (dynamic_cast<CTextAttributeApplier*>(&applier)) {
      got.push_back("text attributes");
    } else {
      got.push_back("other");
    }
  }
  std::vector<std::string> got;
  const CObjectHandle* expectedStyle = nullptr;
};

TEST_F(AttributeApplierTest, ApplyToGivesTheContentOneApplierAStep) {
  CObjRef style = Foundry().NewCharacterStyle();
  struct Case {
    const char* name;
    void (*fill)(CCharAttributeSet&, CObjectHandle* style);
    bool clearFont;
    std::vector<std::string> want;
  } cases[] = {
      {"reset", [](CCharAttributeSet&, CObjectHandle*) {}, false, {"font empty"}},
      {"reset, font cleared", [](CCharAttributeSet&, CObjectHandle*) {}, true, {"font cleared"}},
      {"every applied field",
       [](CCharAttributeSet& s, CObjectHandle* named) {
         s.revision = CCharAttributeSet::kDeleted;
         s.characterStyle = named;
         s.language.SetLanguage(0x0407);
         s.textAttributes.SetFlags(1, true);
         // The border, the amikake and the character set are filled in too, yet the expected list
         // has no step for them.
         s.border.mask.setHere = 1;
         s.amikake.mask.setHere = 1;
         s.characterSet = 932;
       },
       false,
       {"flag 2", "style", "font empty", "language 1031", "text attributes"}},
      {"inserted",
       [](CCharAttributeSet& s, CObjectHandle*) { s.revision = CCharAttributeSet::kInserted; },
       false,
       {"flag 1", "font empty"}},
  };
  for (const Case& c : cases) {
    CCharAttributeSet set;
    c.fill(set, style.Handle());
    RecordingContent content;
    content.expectedStyle = style.Handle();
    set.ApplyTo(content, c.clearFont);
    EXPECT_EQ(content.got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace scx
