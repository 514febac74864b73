// Deleting with and without revision marks, splitting and joining
// paragraphs, and what a refused step leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "platform/FaultInjection.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

// Each test edits a fresh story through positions and then reads it back in two forms. Records
// shows how the text is divided and marked, while Text shows the characters, which are still there
// as long as they are only marked deleted.
class TextDeletionTest : public ::testing::Test {
 protected:
  TextDeletionTest() : ref(CStory::Create()), story(*CStory::FromHandle(ref.Handle())) {
    InitAtomTable();
    recording.flags = CListCursor::kRecordRevisions;
  }
  // The story's first paragraph with the text in one record.
  CTextPosition Typed(const std::string& text, const CCharAttributeSet& attributes = {}) {
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    EXPECT_EQ(at.InsertText(attributes, text.data(), static_cast<uint16_t>(text.size())), 1);
    return at;
  }
  // Each record: its kind, its character count and its revision mark.
  std::string Records(CParagraph* p = nullptr) {
    CTextPosition at;
    at.SetParagraph((p ? p : story.FirstParagraph())->Handle());
    std::string out;
    do {
      out += std::to_string(at.Kind()->Code());
      // PayloadEnd is a byte offset within the record, so the four header bytes come off to leave
      // the character count. Six letters with the middle three marked deleted read 2:2 2:3- 2:1 1,
      // where the closing 1 is the paragraph end.
      if (at.Kind()->Code() == CTextElementKind::kText) out += ":" + std::to_string(at.PayloadEnd() - 4);
      if (uint16_t mark = at.GetRevision()) out += mark == 1 ? "+" : "-";
      out += " ";
    } while (at.NextRecord());
    return out;
  }
  std::string Text() {
    CTextPosition start;
    start.SetToStoryStart(story, nullptr);
    CDynString text;
    // The flag true carries the copy on over paragraph ends to the end of the story, with a
    // newline for each end.
    start.AppendPlainText(text, nullptr, true);
    // A string without a buffer gives null, which must not reach std::string.
    return std::string(text.GetText() ? text.GetText() : "", text.GetLength());
  }

  // Declared before story, so the object exists when the constructor binds the reference, and it
  // stays held for as long as the reference is used.
  CObjRef ref;
  CStory& story;
  CListCursor recording;
};

TEST_F(TextDeletionTest, WithRevisionsCharactersAreMarked) {
  CTextPosition at = Typed("abcdef");
  // Byte offsets count from the start of the record, so 4 + 2 is the gap between b and c, past the
  // four header bytes.
  at.SetByteOffset(4 + 2);
  EXPECT_EQ(at.DeleteChars(&recording, 3, true), 1);
  EXPECT_EQ(Records(), "2:2 2:3- 2:1 1 ");
  // With advance the position ends after the marked characters.
  EXPECT_EQ(at.GetRevision(), 2);
  EXPECT_TRUE(at.AtRecordEnd());
  EXPECT_EQ(Text(), "abcdef\n");
  // Without revisions the same characters go.
  CTextPosition plain;
  plain.SetToStoryStart(story, nullptr);
  // Two characters lead up to the marked record. Removing three then takes out c, d and e,
  // although they already carry a deletion mark, and leaves ab and f.
  plain.MoveByChars(nullptr, 2, 0);
  EXPECT_EQ(plain.DeleteChars(nullptr, 3, false), 1);
  EXPECT_EQ(Text(), "abf\n");
}

TEST_F(TextDeletionTest, InsertedTextGoesForRealAndEndsAreMarked) {
  CCharAttributeSet inserted;
  inserted.revision = CCharAttributeSet::kInserted;
  CTextPosition at = Typed("xyz", inserted);
  at.SetByteOffset(4 + 1);
  // The letter y carries an insertion mark, so even with recording on it is removed at once
  // instead of being marked.
  EXPECT_EQ(at.DeleteChars(&recording, 1, false), 1);
  EXPECT_EQ(Text(), "xz\n");
  // A paragraph end under revisions is marked, not joined.
  CCharAttributeSet plain;
  CTextPosition split;
  split.SetToStoryStart(story, nullptr);
  split.MoveByChars(nullptr, 2, 0);
  ASSERT_EQ(split.SplitParagraph(plain, false), 1);
  CTextPosition end;
  end.SetToStoryStart(story, nullptr);
  // The split came after both remaining letters, so the second paragraph is empty and the last
  // record here is the end of the first one.
  end.ToLastRecord();
  ASSERT_TRUE(end.AtParagraphEnd());
  EXPECT_EQ(end.DeleteChars(&recording, 1, false), 1);
  EXPECT_NE(story.FirstParagraph(), story.LastParagraph());
  EXPECT_EQ(Records(), "2:2+ 1- ");
  // Accepting the mark deletes the end for real: the paragraphs join.
  end.SetToStoryStart(story, nullptr);
  end.ToLastRecord();
  EXPECT_EQ(end.AcceptRevision(), 1);
  EXPECT_EQ(story.FirstParagraph(), story.LastParagraph());
  EXPECT_EQ(Text(), "xz\n");
}

TEST_F(TextDeletionTest, DeletingAtARecordEndBeforeATabEnds) {
  CTextPosition at = Typed("ab");
  at.ToRecordEnd();
  CCharAttributeSet plain;
  CTextPosition tab(at);
  ASSERT_EQ(tab.InsertTab(plain), 1);
  at.SetToStoryStart(story, nullptr);
  at.ToRecordEnd();
  // The position stands after b in the text record and the next character lies in the record that
  // follows, so the deletion has to cross the border and take the tab as a whole.
  EXPECT_EQ(at.DeleteChars(nullptr, 1, false), 1);
  EXPECT_EQ(Records(), "2:2 1 ");
  // At the story end the last paragraph end cannot join: the call ends.
  at.SetToStoryEnd(nullptr);
  // Five characters are asked for and none can go, so the answer is 0 and the text stays as it
  // was.
  EXPECT_EQ(at.DeleteChars(nullptr, 5, false), 0);
  EXPECT_EQ(Text(), "ab\n");
}

TEST_F(TextDeletionTest, JoiningAnEmptyParagraphTakesTheNextOnesStyleAndProperties) {
  // A bare paragraph serves as the style; the test only needs a handle it can recognise after the
  // join.
  CObjRef style = CParagraph::Create();
  CTextPosition at;
  at.SetToStoryStart(story, nullptr);
  CCharAttributeSet plain;
  ASSERT_EQ(at.SplitParagraph(plain, false), 1);
  at.InsertText(plain, "second", 6);
  CParagraph* second = story.LastParagraph();
  second->SetStyle(style.Handle());
  CListCursor view;
  // Showing the paragraph in a view gives it a property, which the join has to carry over to the
  // paragraph that survives.
  second->ShowInView(&view, true);
  ASSERT_TRUE(second->HasProperties());
  CTextPosition first;
  first.SetToStoryStart(story, nullptr);
  ASSERT_TRUE(first.AtParagraphEnd());
  EXPECT_EQ(first.JoinParagraphs(nullptr, false, false), 1);
  EXPECT_EQ(story.FirstParagraph(), story.LastParagraph());
  CParagraph* joined = story.FirstParagraph();
  EXPECT_EQ(joined->GetStyle(), style.Handle());
  EXPECT_NE(joined->FindProperty(nullptr, CParaViewProperty::kShown), nullptr);
  EXPECT_EQ(Text(), "second\n");
  // The last paragraph has nothing to join.
  first.SetToStoryEnd(nullptr);
  EXPECT_EQ(first.JoinParagraphs(nullptr, false, false), 0);
}

TEST_F(TextDeletionTest, SplittingMovesTextAndTrackedPositions) {
  CTextPosition at = Typed("Hello world");
  CTextPosition watcher(at);
  // Offset 8 lies before the r of world, two characters past the split at 6, so the watcher has to
  // land two characters into the new paragraph.
  watcher.SetByteOffset(4 + 8);
  watcher.Track(false);
  at.SetByteOffset(4 + 6);
  CCharAttributeSet plain;
  ASSERT_EQ(at.SplitParagraph(plain, false), 1);
  EXPECT_EQ(Text(), "Hello \nworld\n");
  EXPECT_EQ(at.Paragraph(), story.LastParagraph());
  EXPECT_TRUE(at.IsAtParagraphStart());
  EXPECT_EQ(watcher.Paragraph(), story.LastParagraph());
  CDynString rest;
  // With false the copy stops before the paragraph end, so no newline follows.
  watcher.AppendPlainText(rest, nullptr, false);
  EXPECT_STREQ(rest.GetText(), "rld");
  watcher.Untrack();
  // At the very start: an empty first paragraph.
  CTextPosition start;
  start.SetToStoryStart(story, nullptr);
  ASSERT_EQ(start.SplitParagraph(plain, false), 1);
  EXPECT_EQ(Records(), "1 ");
  EXPECT_EQ(Text(), "\nHello \nworld\n");
}

TEST_F(TextDeletionTest, ARangeAcrossParagraphsGoesAndTheyJoin) {
  CTextPosition at = Typed("Hello");
  at.ToRecordEnd();
  CCharAttributeSet plain;
  ASSERT_EQ(at.SplitParagraph(plain, false), 1);
  at.InsertText(plain, "world", 5);
  CTextPosition a;
  a.SetToStoryStart(story, nullptr);
  a.MoveByChars(nullptr, 2, 0);
  CTextPosition b;
  b.SetToStoryStart(story, nullptr);
  // The paragraph end counts as one character: Hello takes five, the end one, and two more reach
  // past wo. The range is therefore llo, the end and wo, which leaves He and rld.
  b.MoveByChars(nullptr, 8, 0);
  CTextRange range;
  range.SetOrdered(nullptr, a, b);
  EXPECT_EQ(range.Delete(nullptr), 1);
  EXPECT_EQ(Text(), "Herld\n");
  EXPECT_EQ(story.FirstParagraph(), story.LastParagraph());
  // With revisions the same stretch is only marked.
  CTextPosition c;
  c.SetToStoryStart(story, nullptr);
  CTextPosition d(c);
  d.MoveByChars(nullptr, 3, 0);
  range.SetOrdered(&recording, c, d);
  EXPECT_EQ(range.Delete(&recording), 1);
  EXPECT_EQ(Text(), "Herld\n");
  // Her comes out as a single marked record although its letters were typed in two paragraphs, so
  // He and rld do not stay separate records after the join.
  EXPECT_EQ(Records(), "2:3- 2:2 1 ");
}

TEST_F(TextDeletionTest, ARefusedSplitChangesNothing) {
  std::string text(40000, 'q');
  CTextPosition at = Typed(text);
  at.SetByteOffset(4 + 100);
  Bytes before = story.FirstParagraph()->CopyText();
  CCharAttributeSet plain;
  bool refused = false;
  // Each round makes a later allocation fail, until a round ends without reaching its fault or the
  // split succeeds in spite of it. After a success the story has two paragraphs and can no longer
  // be compared with the copy.
  for (uint64_t nth = 1; nth < 12; ++nth) {
    platform::ScopedFault fault(platform::Fault::kAllocation, nth);
    // A fresh copy for each attempt, so that a failed split cannot make the next round start
    // somewhere else.
    CTextPosition here(at);
    uint16_t done = here.SplitParagraph(plain, false);
    if (platform::FaultHitCount(platform::Fault::kAllocation) == 0) break;
    if (done) break;
    refused = true;
    EXPECT_EQ(story.FirstParagraph()->CopyText(), before);
    EXPECT_EQ(story.FirstParagraph(), story.LastParagraph());
  }
  // Without this the test would also pass if no split were ever refused, having compared nothing.
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace scx
