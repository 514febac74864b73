// The story object's tombstone, named-property, marker-location and
// whole-story primitives in process, where the paragraphs they change can be
// read record by record.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ScxApi.h"
#include "apiobjects/document/StoryContext.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeAppliers.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/styles/ParagraphStyle.h"
#include "format/styles/TextStyle.h"
#include "routing/CommandStack.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"
#include "text/markers/StoryMarker.h"

namespace scx {
namespace {

using Arg = std::variant<int16_t, const char*>;

// The values go to InsertTombstone in this order. Tombstones with an equal first value form a set,
// and within a set those with an equal second value other than 0 form a group. So 5/1 and 5/2 are
// two groups of one set, while 8/1 belongs to another set.
struct Stone {
  uint8_t editor;
  uint16_t first;
  uint16_t second;
};
// A paragraph of a fixture: an optional tombstone, then its letter.
struct Para {
  // Left empty, the paragraph gets its letter alone, and Stones() reports it as "-".
  std::optional<Stone> stone;
  const char* text;
};

// Requests go through Execute as a primitive would, while the results are read from the story's
// paragraphs and records directly. A test builds its text, places the cursor with ToParagraph,
// runs one operation and compares Paragraphs() and Stones() with what it expects.
class StoryParagraphDataTest : public ::testing::Test {
 protected:
  // The order matters: the foundry comes from the initialised document, the context needs the
  // story, and Cursor() is read only after EnsureCursor.
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(CDocument::FromRef(document_)->Init());
    story_ = Foundry()->NewStory(nullptr, true);
    ASSERT_FALSE(story_.IsEmpty());
    context_ = new CStoryContext(story_);
    context_->EnsureCursor();
    ASSERT_NE(context_->Cursor(), nullptr);
  }
  // Undoes SetUp in reverse, so the context goes before the story it works on and the library is
  // shut down last. Some tests call this by hand to start over. Each such call has to be followed
  // by SetUp, because the framework runs TearDown once more after the test body and context_ must
  // then point to a live object.
  void TearDown() override {
    delete context_;
    story_.Release();
    CDocument::FromRef(document_)->ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  CFoundry* Foundry() { return CDocument::FromRef(document_)->GetFoundry(); }

  // The operation number is passed to Execute and is also the request's first argument, so the
  // listed values start at the second. Run(8, {600, 1, 1}) sends 8, 600, 1, 1. Pass a request in
  // out when the results are needed, since the local one is gone on return.
  RequestStatus Run(uint16_t operation, std::initializer_list<Arg> args, CRequest* out = nullptr) {
    CRequest local(kRequestPrimitive);
    CRequest& request = out ? *out : local;
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Arg& arg : args) {
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context_->Execute(operation, stack_, request);
  }
  int16_t RunShort(uint16_t operation, std::initializer_list<Arg> args) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(operation, args, &request), RequestStatus::kDone) << operation;
    // No test expects -99, so a result that was not set cannot pass for a real answer such as 0,
    // -1 or -2.
    int16_t value = -99;
    EXPECT_TRUE(request.GetResultShort(0, &value)) << operation;
    return value;
  }
  std::string RunString(uint16_t operation, std::initializer_list<Arg> args) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(operation, args, &request), RequestStatus::kDone) << operation;
    const char* text = nullptr;
    EXPECT_TRUE(request.GetResultString(0, &text)) << operation;
    return text ? text : "<none>";
  }
  void Type(const char* text) { ASSERT_EQ(Run(5, {text}), RequestStatus::kDone); }
  CTextPosition& Cursor() { return context_->Cursor()->Position(); }

  // Expects a fresh story, whose one paragraph takes the first entry; operation 35 starts a new
  // paragraph for each later entry. The cursor ends up behind the last letter, so tests place it
  // again before they run anything.
  void Build(std::initializer_list<Para> paragraphs) {
    bool first = true;
    for (const Para& p : paragraphs) {
      if (!first) {
        ASSERT_EQ(Run(35, {int16_t{0}}), RequestStatus::kDone);
      }
      first = false;
      if (p.stone) {
        ASSERT_EQ(Cursor().InsertTombstone(context_->TypingAttributes(), p.stone->editor, p.stone->first,
                                           p.stone->second),
                  1);
        // The cursor stays before the element it inserted.
        if (Cursor().Kind()->Code() == CTextElementKind::kTombstone) {
          // Without this step the letter would be typed in front of the tombstone, and the start
          // of the paragraph would no longer be the tombstone.
          ASSERT_TRUE(Cursor().NextRecord());
        }
      }
      Type(p.text);
    }
  }
  // The index counts from 0. An index beyond the last paragraph fails the assertion.
  void ToParagraph(int index) {
    Cursor().SetToStoryStart(*context_->Story(), nullptr);
    for (int i = 0; i < index; ++i) ASSERT_TRUE(Cursor().NextParagraph(nullptr));
  }
  // Reads through a position of its own, so the cursor under test does not move. Tombstones add no
  // characters: a paragraph of a tombstone and "B" gives "B".
  std::vector<std::string> Paragraphs() {
    std::vector<std::string> texts;
    for (CParagraph* p = context_->Story()->FirstParagraph(); p; p = p->Next()) {
      CTextPosition at;
      at.SetParagraph(p->Handle());
      CDynString text;
      at.AppendPlainText(text, nullptr, false);
      texts.emplace_back(text.GetText() ? text.GetText() : "", text.GetLength());
    }
    return texts;
  }
  // Each paragraph's tombstones as "first/second", "-" for none.
  std::vector<std::string> Stones() {
    std::vector<std::string> stones;
    for (CParagraph* p = context_->Story()->FirstParagraph(); p; p = p->Next()) {
      std::string found;
      CTextPosition at;
      at.SetParagraph(p->Handle());
      do {
        // The editor is fetched because the call hands out all three values, but it is left out of
        // the result: Stone{0, 5, 2} reads "5/2".
        uint8_t editor = 0;
        uint16_t first = 0;
        uint16_t second = 0;
        if (at.GetTombstoneData(editor, first, second))
          found += (found.empty() ? "" : " ") + std::to_string(first) + "/" + std::to_string(second);
      } while (at.NextRecord());
      stones.push_back(found.empty() ? "-" : found);
    }
    return stones;
  }

  CObjRef document_;
  CObjRef story_;
  CStoryContext* context_ = nullptr;
  CCommandStack stack_;
};

using Texts = std::vector<std::string>;

// The cursor in B selects set 5, group 2. With keep set, the other groups of the set are affected,
// A and C; without it, B's own group is. The whole flag decides whether the paragraphs go or just
// their tombstones. D has no tombstone, so it survives every case, and with the cursor in D
// nothing changes.
TEST_F(StoryParagraphDataTest, TombstoneGroupsGoByFlagAndWholeness) {
  struct Case {
    const char* name;
    int at;
    int16_t keep;
    int16_t whole;
    Texts texts;
    Texts stones;
  } cases[] = {
      {"keep B's group, whole paragraphs", 1, 1, 1, {"B", "D"}, {"5/2", "-"}},
      {"keep B's group, tombstones only", 1, 1, 0, {"A", "B", "C", "D"}, {"-", "5/2", "-", "-"}},
      {"B's group, whole paragraphs", 1, 0, 1, {"A", "C", "D"}, {"5/1", "5/3", "-"}},
      {"outside every set", 3, 0, 1, {"A", "B", "C", "D"}, {"5/1", "5/2", "5/3", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes the story, so it starts from a new document. The first round also replaces
    // the one the framework set up.
    TearDown();
    SetUp();
    Build({{Stone{0, 5, 1}, "A"}, {Stone{0, 5, 2}, "B"}, {Stone{0, 5, 3}, "C"}, {std::nullopt, "D"}});
    ToParagraph(c.at);
    ASSERT_EQ(Run(8, {int16_t{600}, c.keep, c.whole}), RequestStatus::kDone);
    EXPECT_EQ(Paragraphs(), c.texts);
    EXPECT_EQ(Stones(), c.stones);
  }
}

// A and B are both 5/1, so with the cursor in B both go, although the cursor is in just one of
// them. C is 5/2 and stays.
TEST_F(StoryParagraphDataTest, AGroupOfOneSecondValueGoesTogether) {
  Build({{Stone{0, 5, 1}, "A"}, {Stone{0, 5, 1}, "B"}, {Stone{0, 5, 2}, "C"}, {std::nullopt, "D"}});
  ToParagraph(1);
  ASSERT_EQ(Run(8, {int16_t{600}, int16_t{0}, int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Paragraphs(), (Texts{"C", "D"}));
  // A second value of 0 makes a paragraph a group of its own.
  TearDown();
  SetUp();
  Build({{Stone{0, 5, 0}, "A"}, {Stone{0, 5, 0}, "B"}, {std::nullopt, "C"}});
  // A and B are both 5/0 here, yet the cursor in B removes B alone.
  ToParagraph(1);
  ASSERT_EQ(Run(8, {int16_t{600}, int16_t{0}, int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Paragraphs(), (Texts{"A", "C"}));
  // The last paragraph keeps its end.
  ToParagraph(1);
  // C is now the last paragraph and gets the tombstone 4/0. Removing it as a whole takes the
  // letter, but an empty second paragraph remains.
  Cursor().InsertTombstone(context_->TypingAttributes(), 0, 4, 0);
  ASSERT_EQ(Run(8, {int16_t{600}, int16_t{0}, int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Paragraphs(), (Texts{"A", ""}));
}

TEST_F(StoryParagraphDataTest, PrimitiveEightSelectors) {
  EXPECT_EQ(Run(8, {}), RequestStatus::kFailed);
  EXPECT_EQ(Run(8, {int16_t{7}}), RequestStatus::kFailed);
  Type("a");
  // Without a tombstone in the paragraph nothing happens.
  EXPECT_EQ(Run(8, {int16_t{600}, int16_t{1}, int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Paragraphs(), (Texts{"a"}));
  // The story forgets the view: the paragraph's view entries go.
  CDocument* root = CDocument::FromRef(document_);
  const CListCursor* view = root->GetMainListCursor();
  ASSERT_NE(view, nullptr);
  context_->SetMainView(true);
  CParagraph* paragraph = context_->Story()->FirstParagraph();
  paragraph->ShowInView(view, true);
  paragraph->HideInView(view, true);
  // Makes sure there is an entry to remove; otherwise the null check after the primitive would
  // prove nothing.
  ASSERT_NE(paragraph->FirstProperty(), nullptr);
  EXPECT_EQ(Run(8, {int16_t{298}}), RequestStatus::kDone);
  EXPECT_EQ(paragraph->FirstProperty(), nullptr);
}

// With editor 0 every tombstone gets a number of its own, so first values 7, 7, 9 become 1, 2, 3.
// With editor 1 equal first values share a number and become 1, 1, 2. Numbering starts one above
// the given value, and the answer is the last number used.
TEST_F(StoryParagraphDataTest, RenumberingCountsGroupsAndOriginalAuthors) {
  struct Case {
    uint8_t editor;
    int16_t last;
    Texts stones;
  } cases[] = {{0, 3, {"1/0", "2/0", "3/0"}}, {1, 2, {"1/0", "1/0", "2/0"}}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Build({{Stone{c.editor, 7, 0}, "A"}, {Stone{c.editor, 7, 0}, "B"}, {Stone{c.editor, 9, 0}, "C"}});
    ToParagraph(0);
    EXPECT_EQ(RunShort(142, {int16_t{600}, int16_t{0}}), c.last);
    EXPECT_EQ(Stones(), c.stones);
    EXPECT_EQ(Paragraphs(), (Texts{"A", "B", "C"}));
  }
  // From the cursor on only; none found gives the first number back.
  ToParagraph(2);
  Cursor().SetToStoryEnd(nullptr);
  EXPECT_EQ(RunShort(307, {int16_t{600}, int16_t{40}}), 40);
  // A selector other than 600 is left to others, whereas 600 without its start number is a
  // failure.
  EXPECT_EQ(Run(142, {int16_t{601}, int16_t{0}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(142, {int16_t{600}}), RequestStatus::kFailed);
}

TEST_F(StoryParagraphDataTest, WholeStoryTombstoneRemoval) {
  Build({{Stone{0, 5, 1}, "A"}, {Stone{0, 5, 2}, "B"}, {Stone{0, 8, 1}, "C"}, {std::nullopt, "D"}});
  ToParagraph(0);
  // A value of 0 spares the set at the cursor: standing on 5/1 keeps 5/1 and 5/2 and removes 8/1.
  // The letters stay in either mode.
  ASSERT_EQ(Run(62, {int16_t{600}, int16_t{0}}), RequestStatus::kDone);
  EXPECT_EQ(Stones(), (Texts{"5/1", "5/2", "-", "-"}));
  // With a value every one goes, the one at the cursor first.
  ToParagraph(0);
  ASSERT_EQ(Cursor().Kind()->Code(), CTextElementKind::kTombstone);
  ASSERT_EQ(Run(62, {int16_t{600}, int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Stones(), (Texts{"-", "-", "-", "-"}));
  EXPECT_EQ(Paragraphs(), (Texts{"A", "B", "C", "D"}));
  ToParagraph(0);
  EXPECT_EQ(RunShort(72, {int16_t{600}}), 0);
  EXPECT_EQ(Run(72, {int16_t{1}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(62, {}), RequestStatus::kFailed);
  // Any other selector empties the story but for one paragraph end.
  ASSERT_EQ(Run(62, {int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Paragraphs(), (Texts{""}));
}

TEST_F(StoryParagraphDataTest, NextTombstoneMovesTheCursorOntoIt) {
  Build({{std::nullopt, "A"}, {Stone{0, 3, 0}, "B"}});
  ToParagraph(0);
  // The answer is 1 when a tombstone was found and 0 when none is left. The search includes the
  // cursor's own place, so repeating the call does not advance; a caller that wants the following
  // one has to step off first.
  EXPECT_EQ(RunShort(72, {int16_t{600}}), 1);
  EXPECT_EQ(Cursor().Kind()->Code(), CTextElementKind::kTombstone);
  // At or after the cursor: the one it stands on.
  EXPECT_EQ(RunShort(72, {int16_t{600}}), 1);
  EXPECT_EQ(Run(130, {int16_t{600}}), RequestStatus::kNotMine);
  EXPECT_EQ(Run(130, {}), RequestStatus::kFailed);
}

TEST_F(StoryParagraphDataTest, WholeStoryTextAttributes) {
  Type("word");
  CTextRange range;
  context_->Story()->GetWholeRange(range.start, range.end);
  CTextAttributeOverride set;
  // Both bits are switched on, so each primitive below can be seen to change its own bit and leave
  // the other.
  set.mask.SetBits(0x8 | 0x40, COverrideMask::kOn);
  CTextAttributeApplier(set).ApplyToRange(range);
  // Reads the local override afresh on each call. The setHere bit tells whether the text itself
  // decides an attribute, and values tells how. Both are needed to tell "turned off here" from
  // "left to the styles".
  auto own = [&] {
    CTextPosition at;
    at.SetToStoryStart(*context_->Story(), nullptr);
    CTextAttributes plain;
    CTextAttributeOverride local;
    at.GetTextAttributesPair(plain, local);
    return local;
  };
  ASSERT_EQ(own().mask.values & (0x8 | 0x40), 0x8 | 0x40);
  ASSERT_EQ(Run(62, {int16_t{470}}), RequestStatus::kDone);
  // Turned off here, the other one left.
  EXPECT_EQ(own().mask.values & (0x8 | 0x40), 0x40);
  EXPECT_EQ(own().mask.setHere & 0x8, 0x8);
  ASSERT_EQ(Run(62, {int16_t{532}, int16_t{1}}), RequestStatus::kDone);
  // Given back to the styles; a value of 0 loads the divisions first.
  EXPECT_EQ(own().mask.setHere & 0x40, 0);
  ASSERT_EQ(Run(62, {int16_t{532}}), RequestStatus::kDone);
  EXPECT_EQ(own().mask.setHere & 0x40, 0);
  EXPECT_EQ(Paragraphs(), (Texts{"word"}));
}

TEST_F(StoryParagraphDataTest, NamedPropertiesOfTheCursorsParagraph) {
  Type("text");
  EXPECT_EQ(Run(96, {"k"}), RequestStatus::kFailed);
  ASSERT_EQ(Run(96, {"k", "v"}), RequestStatus::kDone);
  ASSERT_EQ(Run(96, {"j", "w"}), RequestStatus::kDone);
  EXPECT_EQ(RunString(95, {"k"}), "v");
  CRequest listed(kRequestPrimitive);
  ASSERT_EQ(Run(98, {}, &listed), RequestStatus::kDone);
  std::vector<std::string> names;
  for (size_t i = 0; i < listed.GetResultCount(); ++i) {
    const char* name = nullptr;
    ASSERT_TRUE(listed.GetResultString(i, &name));
    names.emplace_back(name);
  }
  EXPECT_EQ(names.size(), 2u);
  EXPECT_NE(std::find(names.begin(), names.end(), "k"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "j"), names.end());
  EXPECT_EQ(RunShort(278, {"k"}), 1);
  ASSERT_EQ(Run(146, {"k"}), RequestStatus::kDone);
  EXPECT_EQ(RunShort(278, {"k"}), 0);
  // A missing name still succeeds and reads as an empty string, so operation 278 is the one that
  // tells whether the paragraph has the property.
  EXPECT_EQ(RunString(95, {"k"}), "");
  // A name only the paragraph style defines reads the style's value.
  CParagraph* paragraph = context_->Story()->FirstParagraph();
  CTextStyle* style = CTextStyle::Of(paragraph->GetStyle());
  ASSERT_NE(style, nullptr);
  ASSERT_TRUE(style->SetProperty("styled", "yes"));
  EXPECT_EQ(RunString(95, {"styled"}), "yes");
  // Reading falls back to the style, but the existence check counts the paragraph's own properties
  // alone.
  EXPECT_EQ(RunShort(278, {"styled"}), 0);
}

TEST_F(StoryParagraphDataTest, NestedMarkersTheLastToStartWins) {
  // a [outer b c d [inner e f] g h]
  Type("a");
  // Operation 68 with 309 starts a marker and answers its name; given that name and 409 as well,
  // it ends the marker at the cursor and answers the same name.
  const std::string outer = RunString(68, {int16_t{309}});
  Type("bcd");
  const std::string inner = RunString(68, {int16_t{309}});
  Type("ef");
  EXPECT_EQ(RunString(68, {int16_t{309}, inner.c_str(), int16_t{409}}), inner);
  Type("gh");
  EXPECT_EQ(RunString(68, {int16_t{309}, outer.c_str(), int16_t{409}}), outer);
  ASSERT_NE(outer, inner);
  // An element counts one character.
  auto after = [&](int32_t chars) {
    Cursor().SetToStoryStart(*context_->Story(), nullptr);
    Cursor().MoveByChars(chars);
  };
  // Seven characters are a, the outer start, b, c, d, the inner start and e, so the cursor stands
  // between e and f, inside both markers.
  after(7);
  EXPECT_EQ(RunString(110, {int16_t{309}}), inner);
  EXPECT_EQ(RunShort(215, {inner.c_str()}), 0);
  // Three characters are a, the outer start and b. The cursor is inside the outer marker and
  // before the inner one, which answers -1.
  after(3);
  EXPECT_EQ(RunString(110, {int16_t{309}}), outer);
  EXPECT_EQ(RunShort(215, {inner.c_str()}), -1);
  EXPECT_EQ(RunShort(215, {outer.c_str()}), 0);
  EXPECT_EQ(RunString(110, {int16_t{604}}), "");
  EXPECT_EQ(Run(110, {}), RequestStatus::kFailed);
  EXPECT_EQ(Run(215, {"no such marker"}), RequestStatus::kFailed);
  EXPECT_EQ(Run(127, {""}), RequestStatus::kFailed);
}

TEST_F(StoryParagraphDataTest, AMarkerOverParagraphsHoldsTheOnesBetween) {
  Type("a");
  const std::string marker = RunString(68, {int16_t{309}});
  Type("b");
  ASSERT_EQ(Run(35, {int16_t{0}}), RequestStatus::kDone);
  Type("c");
  ASSERT_EQ(Run(35, {int16_t{0}}), RequestStatus::kDone);
  Type("d");
  EXPECT_EQ(RunString(68, {int16_t{309}, marker.c_str(), int16_t{409}}), marker);
  // The middle paragraph holds neither end of the marker, so the answer has to come from the ends
  // in the paragraphs around it.
  ToParagraph(1);
  EXPECT_EQ(RunShort(215, {marker.c_str()}), 0);
  EXPECT_EQ(RunString(110, {int16_t{309}}), marker);
  // A story of its own is other text.
  CObjRef other = Foundry()->NewStory(nullptr, true);
  CStoryContext elsewhere(other);
  elsewhere.EnsureCursor();
  CRequest request(kRequestPrimitive);
  // Built by hand because Run always goes to context_. The answer -2 sets another story apart from
  // -1, a marker further on in the same story.
  request.AddArgShort(215);
  request.AddArgString(marker.c_str());
  ASSERT_EQ(elsewhere.Execute(215, stack_, request), RequestStatus::kDone);
  int16_t located = 0;
  ASSERT_TRUE(request.GetResultShort(0, &located));
  EXPECT_EQ(located, -2);
}

TEST_F(StoryParagraphDataTest, EnteringAClickHereBlockDropsAStyleThatAsksForIt) {
  bool created = false;
  CObjRef style = Foundry()->GetOrCreateTextStyle("Prompt", false, created);
  CTextStyle* prompt = CTextStyle::Of(style.Handle());
  ASSERT_NE(prompt, nullptr);
  context_->SetCharacterStyle(style.Handle());
  // Without the flag the style stays; both answer "not mine".
  EXPECT_EQ(Run(284, {}), RequestStatus::kNotMine);
  // The status is the same with and without the flag, so the typing attributes are what shows
  // whether the style was dropped.
  EXPECT_EQ(context_->TypingAttributes().characterStyle, style.Handle());
  prompt->SetFlags(0x1);
  EXPECT_EQ(Run(284, {}), RequestStatus::kNotMine);
  EXPECT_EQ(context_->TypingAttributes().characterStyle, nullptr);
  EXPECT_EQ(Run(285, {}), RequestStatus::kNotMine);
}

}  // namespace
}  // namespace scx
