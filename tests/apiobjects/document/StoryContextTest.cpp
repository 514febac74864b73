// The story object's primitives in process, where the records they write
// can be read: elements, their stored values, finding by kind, tombstone
// texts, and what a context without a story or cursor answers.
#include "apiobjects/document/StoryContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ScxApi.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/DynString.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/overrides/NumberingOverride.h"
#include "format/overrides/TextAttributeOverride.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"

namespace scx {
namespace {

using Arg = std::variant<int16_t, int32_t, const char*>;

// Runs primitives on one CStoryContext over an empty story in a fresh document. The calls go
// straight to Execute, so a test can set the cursor and read the story's records between two of
// them.
class StoryContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(CDocument::FromRef(document_)->Init());
    CFoundry* foundry = CDocument::FromRef(document_)->GetFoundry();
    story_ = foundry->NewStory(nullptr, true);
    ASSERT_FALSE(story_.IsEmpty());
    context_ = new CStoryContext(story_);
    // The context is made without a cursor being asked for, and the primitives work at the cursor,
    // so it is set up before any test runs.
    context_->EnsureCursor();
    ASSERT_NE(context_->Cursor(), nullptr);
  }
  void TearDown() override {
    // The context goes before the story and document it works on, and SCXTerminate comes last,
    // when no object of the fixture is left.
    delete context_;
    story_.Release();
    CDocument::FromRef(document_)->ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }

  RequestStatus Run(uint16_t operation, std::initializer_list<Arg> args, CRequest* out = nullptr) {
    CRequest local(kRequestPrimitive);
    CRequest& request = out ? *out : local;
    // The operation number is argument 0 and the listed arguments follow from 1. Their types
    // matter: int16_t{2} is sent as a short, while a bare 2 would be held as int32_t and sent as a
    // long.
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Arg& arg : args) {
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* l = std::get_if<int32_t>(&arg)) request.AddArgLong(*l);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context_->Execute(operation, stack_, request);
  }
  // A failed assertion in here leaves only this helper. The test is marked as failed but goes on
  // with its next line.
  void Type(const char* text) { ASSERT_EQ(Run(5, {text}), RequestStatus::kDone); }
  std::string Text() {
    CTextPosition start;
    // Reads from the story start and yields the first paragraph only: after a split, text typed
    // into the second paragraph is not part of the answer.
    start.SetToStoryStart(*context_->Story(), nullptr);
    CDynString text;
    start.AppendPlainText(text, nullptr, false);
    return std::string(text.GetText() ? text.GetText() : "", text.GetLength());
  }
  // The kind codes of the first paragraph's records, and each record's
  // first payload byte.
  std::vector<std::pair<int, int>> Records() {
    std::vector<std::pair<int, int>> records;
    CTextPosition at;
    at.SetToStoryStart(*context_->Story(), nullptr);
    do {
      const uint8_t* record = at.LockRecord();
      // The payload starts at byte 4. A kind whose fixed size is 4 or less has none, and neither
      // does a record too short for its kind; both give -1.
      int first = at.RecordLength() > at.Kind()->FixedSize() - 4 && at.Kind()->FixedSize() > 4 ? record[4] : -1;
      records.emplace_back(at.Kind()->Code(), first);
      // The record pointer holds only while the record is locked, so the lock is given back before
      // the position moves on.
      at.UnlockRecord();
    } while (at.NextRecordInParagraph());
    // The paragraph's end record is part of the list, so an empty paragraph gives one entry and
    // not zero.
    return records;
  }
  // Gives the context's own position by reference: moving it moves the cursor the next primitive
  // will use. Copy it to remember a place.
  CTextPosition& Cursor() { return context_->Cursor()->Position(); }

  CObjRef document_;
  CObjRef story_;
  // Owned by the fixture and deleted in TearDown.
  CStoryContext* context_ = nullptr;
  CCommandStack stack_;
};

constexpr int kTab = 4;
constexpr int kFlowBreak = 27;
constexpr int kPageNumber = 20;
constexpr int kEnd = 1;

TEST_F(StoryContextTest, BackspaceDeletesBeforeTheCursor) {
  Type("abc");
  ASSERT_EQ(Run(63, {int16_t{2}}), RequestStatus::kDone);
  EXPECT_EQ(Text(), "a");
  // At the story start nothing is left to delete.
  ASSERT_EQ(Run(63, {int16_t{5}}), RequestStatus::kDone);
  // Five were asked for and only the "a" was left. It goes, and the call still counts as done; the
  // next call, without a count and with nothing to delete, fails.
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Run(63, {}), RequestStatus::kFailed);
}

// Every insertion leaves the cursor after what went in, 16 included (the
// text follows), and a split after the text puts it in a new paragraph.
TEST_F(StoryContextTest, TheCursorEndsAfterTheInsertedText) {
  ASSERT_EQ(Run(16, {"ab"}), RequestStatus::kDone);
  // The "c" shows where 16 left the cursor: it lands behind "ab", not in front of it.
  Type("c");
  ASSERT_EQ(Run(5, {"\x42\x30", int16_t{0}, int16_t{0}}), RequestStatus::kDone);
  // The last argument asks for a split after the text, so "d" ends the first paragraph and the "e"
  // typed next opens the second.
  ASSERT_EQ(Run(5, {"d", int16_t{1}}), RequestStatus::kDone);
  Type("e");
  // The literal is in two pieces because a hex escape takes in every hex digit that follows, and
  // "d" is one. The "e" is missing here since it stands in the second paragraph.
  EXPECT_EQ(Text(), std::string("abc\x42\x30"
                                "d"));
  EXPECT_EQ(context_->Story()->CountParagraphs(), 2u);
  EXPECT_TRUE(Cursor().IsAtParagraphEnd(false) || Cursor().AtRecordEnd());
  EXPECT_EQ(Run(5, {}), RequestStatus::kFailed);
  EXPECT_EQ(Run(16, {}), RequestStatus::kFailed);
}

TEST_F(StoryContextTest, TabsGoInOneAfterAnother) {
  ASSERT_EQ(Run(48, {int16_t{0}}), RequestStatus::kDone);
  // A count of 0 succeeds and inserts nothing, which leaves just the end record.
  EXPECT_EQ(Records().size(), 1u);
  ASSERT_EQ(Run(48, {int16_t{3}}), RequestStatus::kDone);
  Type("x");
  auto records = Records();
  // Three tabs, one text record and the end record.
  ASSERT_EQ(records.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(records[static_cast<size_t>(i)].first, kTab) << i;
  EXPECT_EQ(records[4].first, kEnd);
  // The cursor stood behind the last tab: the text follows them.
  EXPECT_EQ(records[3].first, CTextElementKind::kText);
}

TEST_F(StoryContextTest, FlowBreaksStoreTheirValue) {
  struct Case {
    int16_t flow;
    int stored;
  } cases[] = {{43, 1}, {7, 2}, {37, 0}};
  // Each break goes in behind the one before, since insertion leaves the cursor after it, so the
  // records come out in the order of the cases.
  for (const Case& c : cases) ASSERT_EQ(Run(59, {int16_t{34}, c.flow}), RequestStatus::kDone);
  auto records = Records();
  // Three breaks and the end record. The stored byte is a translation of the argument and not the
  // argument itself: 43 is kept as 1, 7 as 2 and 37 as 0.
  ASSERT_EQ(records.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].first, kFlowBreak);
    EXPECT_EQ(records[i].second, cases[i].stored) << cases[i].flow;
  }
  // The default flow value is 37; an unknown break kind inserts nothing.
  ASSERT_EQ(Run(59, {int16_t{34}}), RequestStatus::kDone);
  // The new break is the fourth record, index 3, and stores the same 0 as an explicit 37.
  EXPECT_EQ(Records()[3].second, 0);
  EXPECT_EQ(Run(59, {int16_t{99}}), RequestStatus::kFailed);
  // Four breaks and the end record: the failed call added nothing.
  EXPECT_EQ(Records().size(), 5u);
}

TEST_F(StoryContextTest, PageNumbersKeepOnlyTheirKnownFlags) {
  ASSERT_EQ(Run(152, {int16_t{1}, "a", "b", int16_t{2}, int16_t{3}, int16_t{0x3F}}), RequestStatus::kDone);
  CTextPosition at;
  at.SetToStoryStart(*context_->Story(), nullptr);
  ASSERT_EQ(at.Kind()->Code(), kPageNumber);
  // With a fixed size of N, the two bytes read below are N-2 and N-1, the low byte first. They are
  // read while the record is locked.
  const uint8_t* record = at.LockRecord();
  // The flags word is the record's last payload word.
  uint16_t flags =
      static_cast<uint16_t>(record[4 + at.Kind()->FixedSize() - 6] | record[4 + at.Kind()->FixedSize() - 5] << 8);
  at.UnlockRecord();
  // All six low bits were sent, 0x3F. The record keeps 0x37, so bit 0x08 was dropped.
  EXPECT_EQ(flags, 0x37);
  // Every argument is required.
  EXPECT_EQ(Run(152, {int16_t{1}, "a", "b", int16_t{2}, int16_t{3}}), RequestStatus::kFailed);
}

TEST_F(StoryContextTest, FindsATabBehindTheCursorAndStays) {
  Type("ab");
  ASSERT_EQ(Run(48, {int16_t{1}}), RequestStatus::kDone);
  // A copy, to show after the search that it left the cursor where it was.
  CTextPosition before(Cursor());
  CRequest request(kRequestPrimitive);
  ASSERT_EQ(Run(93, {"Tab"}, &request), RequestStatus::kDone);
  int16_t found = 0;
  ASSERT_TRUE(request.GetResultShort(0, &found));
  // Result 0 says whether something was found, and result 1 names the kind.
  EXPECT_EQ(found, 1);
  const char* kind = nullptr;
  ASSERT_TRUE(request.GetResultString(1, &kind));
  EXPECT_STREQ(kind, "Tab");
  EXPECT_TRUE(Cursor().Equals(before));
  CRequest missing(kRequestPrimitive);
  // A search without a hit is still a completed call. Only the 0 in result 0 tells it from a
  // success.
  ASSERT_EQ(Run(93, {"Kanji"}, &missing), RequestStatus::kDone);
  ASSERT_TRUE(missing.GetResultShort(0, &found));
  EXPECT_EQ(found, 0);
}

TEST_F(StoryContextTest, TombstonesReadAsTheOriginalAuthor) {
  struct Case {
    uint16_t second;
    const char* text;
  } cases[] = {{0, "Original:3"}, {2, "Original:3:2"}};
  Type("ab");
  for (const Case& c : cases) {
    // The tombstone is inserted at the paragraph's start, in front of the text.
    ASSERT_EQ(Run(39, {int16_t{34}, int16_t{1}}), RequestStatus::kDone);
    ASSERT_EQ(Cursor().InsertTombstone(context_->TypingAttributes(), 0, 3, c.second), 1);
    // The cursor is moved away from the tombstone before the read, so the answer can't come from
    // the cursor merely standing on it.
    ASSERT_EQ(Run(38, {int16_t{34}, int16_t{1}}), RequestStatus::kDone);
    CRequest request(kRequestPrimitive);
    ASSERT_EQ(Run(24, {int16_t{600}, int16_t{0}}, &request), RequestStatus::kDone);
    const char* text = nullptr;
    ASSERT_TRUE(request.GetResultString(0, &text));
    // Editor number 0 reads as "Original". The 3 follows it, and the last number is added only
    // when it isn't 0: "Original:3" for 0, "Original:3:2" for 2.
    EXPECT_STREQ(text, c.text);
    // The cursor went to the paragraph's first record: the tombstone.
    ASSERT_EQ(Cursor().Kind()->Code(), CTextElementKind::kTombstone);
    // Removed again so that the next round finds only its own tombstone in the paragraph.
    Cursor().RemoveRecord();
  }
  // A known editor reads by name.
  const CEditor* editor = CDocument::FromRef(document_)->GetEditorById(1);
  // A new document already has an editor with number 1. Its name is taken from the document, so
  // the test doesn't depend on what it is.
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(Run(39, {int16_t{34}, int16_t{1}}), RequestStatus::kDone);
  ASSERT_EQ(Cursor().InsertTombstone(context_->TypingAttributes(), 1, 4, 0), 1);
  CRequest named(kRequestPrimitive);
  ASSERT_EQ(Run(24, {int16_t{600}, int16_t{0}}, &named), RequestStatus::kDone);
  const char* text = nullptr;
  ASSERT_TRUE(named.GetResultString(0, &text));
  EXPECT_EQ(std::string(text), std::string(editor->GetName()) + ":4");
  Cursor().RemoveRecord();
  // A paragraph without one answers no text.
  CRequest none(kRequestPrimitive);
  ASSERT_EQ(Run(24, {int16_t{600}, int16_t{0}}, &none), RequestStatus::kDone);
  // No tombstone means no result at all, with the call still done; this is neither a failure nor
  // an empty text.
  EXPECT_EQ(none.GetResultCount(), 0u);
}

TEST_F(StoryContextTest, ReadingNeedsTheAdvanceArgument) {
  Type("ab cd");
  ASSERT_EQ(Run(39, {int16_t{34}, int16_t{1}}), RequestStatus::kDone);
  EXPECT_EQ(Run(24, {int16_t{38}}), RequestStatus::kFailed);
  CRequest request(kRequestPrimitive);
  // With 1 the cursor moves on past the word it has read, so the next read starts at "cd". The
  // blank between the words is in neither answer.
  ASSERT_EQ(Run(24, {int16_t{38}, int16_t{1}}, &request), RequestStatus::kDone);
  const char* word = nullptr;
  ASSERT_TRUE(request.GetResultString(0, &word));
  EXPECT_STREQ(word, "ab");
  // Each read gets a request of its own, so its text is result 0 and the arguments of the earlier
  // call are not sent again.
  CRequest next(kRequestPrimitive);
  ASSERT_EQ(Run(24, {int16_t{38}, int16_t{0}}, &next), RequestStatus::kDone);
  ASSERT_TRUE(next.GetResultString(0, &word));
  EXPECT_STREQ(word, "cd");
}

TEST_F(StoryContextTest, TheTypingAttributesCharacterStyleIsCounted) {
  // The style outlives every other holder while the typing attributes name it.
  CObjRef style = CDocument::FromRef(document_)->GetFoundry()->NewStory(nullptr);
  // A plain pointer that holds no reference, so it doesn't keep the object alive by itself.
  CObjectHandle* handle = style.Handle();
  context_->SetCharacterStyle(handle);
  style.Release();
  // The test's own reference is gone by now. The object is still there because SetCharacterStyle
  // took one; without that, the typing attributes would name a dead object.
  ASSERT_NE(handle->GetObject(), nullptr);
  EXPECT_EQ(context_->TypingAttributes().characterStyle, handle);
  // Passing null takes the style out again.
  context_->SetCharacterStyle(nullptr);
  EXPECT_EQ(context_->TypingAttributes().characterStyle, nullptr);
}

// A selection made at the cursor brings the cursor back there.
TEST_F(StoryContextTest, SelectionsCarryTheCursorPosition) {
  Type("abc");
  // Moves off the end of the text, so that the place the selection remembers differs from where
  // the cursor goes next.
  ASSERT_EQ(Run(39, {int16_t{39}, int16_t{2}}), RequestStatus::kDone);
  CObjRef selection(context_->MakeSelection());
  ASSERT_FALSE(selection.IsEmpty());
  CTextPosition there(Cursor());
  ASSERT_EQ(Run(38, {int16_t{34}, int16_t{1}}), RequestStatus::kDone);
  // Proves that the cursor has really left the place. Otherwise the check after ApplySelection
  // would pass without anything having been restored.
  EXPECT_FALSE(Cursor().Equals(there));
  context_->ApplySelection(stack_, selection);
  EXPECT_TRUE(Cursor().Equals(there));
  // Anything but a text selection changes nothing.
  context_->ApplySelection(stack_, story_);
  EXPECT_TRUE(Cursor().Equals(there));
}

// The outline and hidden-text facts at the cursor, read as properties of
// two typed paragraphs.
TEST_F(StoryContextTest, OutlineAndHiddenTextAtTheCursor) {
  auto property = [this](int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(kOpGetProperty, {id}, &request), RequestStatus::kDone) << id;
    // Result 0 must be 1 for the property to count as answered, and the value follows as result 1.
    // If there is no value, the -1 stays and fails the comparison.
    int16_t flag = 0;
    int16_t value = -1;
    EXPECT_TRUE(request.GetResultShort(0, &flag) && flag == 1) << id;
    request.GetResultShort(1, &value);
    return value;
  };
  ASSERT_EQ(Run(5, {"ab", int16_t{1}}), RequestStatus::kDone);
  Type("cd");
  CDivOpts* options = CDocument::FromRef(document_)->GetDivOpts();
  ASSERT_NE(options, nullptr);
  // Each case sets the outline levels of both paragraphs, the paragraph the cursor is in, the
  // hidden bit of the text and the division's options. The last two fields are the expected
  // answers.
  struct Case {
    const char* what;
    uint16_t first;
    uint16_t second;
    bool inSecond;
    bool hiddenBit;
    uint16_t divisionOptions;
    int16_t subordinate;
    int16_t hidden;
  };
  // Property 88 is 1 only when the next paragraph has a higher level number, as with 1 before 2;
  // an equal or lower one, or no next paragraph, gives 0. Text counts as hidden only when its own
  // bit and the division's bit 0x0001 are both set.
  const Case cases[] = {
      {"a deeper paragraph follows", 1, 2, false, false, 0, 1, 0},
      {"a shallower paragraph follows", 2, 1, false, false, 0, 0, 0},
      {"an equal paragraph follows", 2, 2, false, false, 0, 0, 0},
      {"the last paragraph", 1, 2, true, false, 0, 0, 0},
      {"hidden text the division hides", 1, 1, false, true, 0x0001, 0, 1},
      {"hidden text the division shows", 1, 1, false, true, 0, 0, 0},
      {"plain text, hidden text hidden", 1, 1, false, false, 0x0001, 0, 0},
  };
  // The cases share the same two paragraphs, so each round sets levels, cursor, hidden bit and
  // options anew and takes nothing over from the round before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CParagraph* first = context_->Story()->FirstParagraph();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Next(), nullptr);
    for (auto [paragraph, level] : {std::pair{first, c.first}, std::pair{first->Next(), c.second}}) {
      CTextPosition there;
      there.SetParagraph(paragraph->Handle());
      CNumberingOverride numbering;
      numbering.SetLevel(level);
      ASSERT_EQ(there.SetNumbering(numbering), 1);
    }
    // Back to the first paragraph in every round, since an earlier case may have left the cursor
    // in the second.
    Cursor().SetToStoryStart(*context_->Story(), nullptr);
    if (c.inSecond) {
      ASSERT_EQ(Run(38, {int16_t{35}, int16_t{1}}), RequestStatus::kDone);
    }
    CTextAttributeOverride attributes;
    // The flag is named even when the bit is to be off. The merge then clears what an earlier case
    // set; the last case, after two with hidden text, depends on that.
    attributes.SetFlags(0x1, c.hiddenBit);
    ASSERT_EQ(Cursor().MergeTextAttributes(attributes), 1);
    options->SetValue(c.divisionOptions);
    EXPECT_EQ(property(88), c.subordinate);
    EXPECT_EQ(property(444), c.hidden);
    EXPECT_EQ(property(725), c.hidden);
  }
  // The story end is never hidden.
  Cursor().SetToStoryEnd(nullptr);
  EXPECT_EQ(property(444), 0);
}

TEST_F(StoryContextTest, WithoutAStoryEveryPrimitiveAnswersZero) {
  // The braces matter: with parentheses around CObjRef() the line would declare a function.
  CStoryContext empty{CObjRef()};
  empty.EnsureCursor();
  // Without a story, EnsureCursor makes no cursor and leaves the pointer null.
  EXPECT_EQ(empty.Cursor(), nullptr);
  for (uint16_t operation : {5, 16, 35, 48, 59, 63, 38, 39, 24, 61, 93, 303, 134}) {
    // The request is built by hand because Run always works on the fixture's own context.
    CRequest request(kRequestPrimitive);
    request.AddArgShort(static_cast<int16_t>(operation));
    request.AddArgString("x");
    request.AddArgShort(1);
    request.AddArgShort(1);
    EXPECT_EQ(empty.Execute(operation, stack_, request), RequestStatus::kFailed) << operation;
  }
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

size_t CountEntries(const uint16_t* table, uint16_t kind) {
  // The walker stops only at entries of the given kind, and Next is false once there are no more,
  // so a table without such an entry gives 0.
  CTableWalker entries(table, kind);
  size_t n = 0;
  while (entries.Next()) ++n;
  return n;
}

// The descriptor tables hold the entries hosts are told of, the content
// base's among them.
TEST(StoryContextTablesTest, DeclareEveryEntry) {
  // The tables can be read from a context without a story, and this test doesn't initialize the
  // library either.
  CStoryContext story{CObjRef()};
  // The counts are exact and take in the entries of the base, so adding or removing an entry there
  // or in the story's own tables means changing the number here.
  EXPECT_EQ(CountEntries(story.ClassTable(), kTableClass), 26u);
  EXPECT_EQ(CountEntries(story.PrimitiveTable(), kTablePrimitive), 106u);
  EXPECT_EQ(CountEntries(story.PropertyTable(), kTableProperty), 82u);
  EXPECT_EQ(story.GetApiType(), 18);
}

// Demote and promote move the cursor's paragraph down and back up the
// outline beside its neighbours.
TEST_F(StoryContextTest, DemoteAndPromoteTheCursorsParagraph) {
  Type("A");
  // Primitive 35 starts a new paragraph at the cursor, so A, B and C end up in three paragraphs,
  // all at level 1.
  ASSERT_EQ(Run(35, {}), RequestStatus::kDone);
  Type("B");
  ASSERT_EQ(Run(35, {}), RequestStatus::kDone);
  Type("C");
  CParagraph* a = context_->Story()->FirstParagraph();
  // Reads the levels afresh on each call, from the first paragraph to the last, so a change in a
  // neighbour would show as well.
  auto levels = [&] {
    std::vector<uint16_t> out;
    for (CParagraph* p = a; p; p = p->Next()) out.push_back(p->GetOutlineLevel());
    return out;
  };
  // Puts the cursor in B, the middle one. Demoting takes it from 1 to 2 and promoting back to 1,
  // while A and C stay at 1 throughout.
  Cursor().SetParagraph(a->Next()->Handle());
  ASSERT_EQ(Run(52, {}), RequestStatus::kDone);
  EXPECT_EQ(levels(), (std::vector<uint16_t>{1, 2, 1}));
  ASSERT_EQ(Run(51, {}), RequestStatus::kDone);
  EXPECT_EQ(levels(), (std::vector<uint16_t>{1, 1, 1}));
}

}  // namespace
}  // namespace scx
