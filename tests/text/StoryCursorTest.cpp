// The story cursor's story-wide operations: character moves that stop at
// standing frames, accepting and rejecting revisions with their run
// counts, removing tombstones and clearing a text attribute everywhere.
#include "text/StoryCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "layout/Content.h"
#include "layout/frames/FrameLayout.h"
#include "support/StoryText.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using testing::TextOf;

// A frame whose anchor kind a test chooses.
class FrameDouble : public CFrameLayout {
 public:
  // Kind 1, the default, is the one at which the cursor holds in the move test; kinds 2, 3 and 6
  // let it pass.
  uint16_t AnchorKind() const override { return anchorKind; }
  uint16_t anchorKind = 1;
};

// A content that shows a graphic.
class PictureDouble : public CContent {
 public:
  uint16_t GetClassId() const override { return 0; }
  int IsGraphic() const override { return 1; }
};

// Each test gets a fresh document with two editors and one empty story. Build fills the story, a
// cursor or range operation changes it, and Records turns the result into a string to compare. The
// helpers reach the story through storyRef, so a test that loops over cases only has to assign a
// new story there.
class StoryCursorTest : public ::testing::Test {
 protected:
  // With the application in place, so that the document keeps editors.
  StoryCursorTest() {
    // The checks here are EXPECT ones because gtest's ASSERT macros return from the function,
    // which a constructor does not allow.
    EXPECT_EQ(SCXInitialize(), 1);
    document = CDocument::Create();
    EXPECT_TRUE(Document().Init());
    storyRef = Document().GetFoundry()->NewStory(nullptr);
    for (const char* name : {"Ann", "Bob"}) {
      CEditor editor;
      editor.SetName(name);
      // The id comes from the copy the document keeps, not from the local editor. The names must
      // stay in this order, since EditorId finds an id by its letter's distance from 'A'.
      ids.push_back(static_cast<uint8_t>(Document().AddEditorCopy(editor)->GetId()));
    }
  }
  ~StoryCursorTest() override {
    // Teardown runs from the inside out: frames and story are let go before the document drops its
    // data, and the application ends last, after the document reference is gone.
    held.clear();
    storyRef = CObjRef();
    Document().ReleaseOwnData();
    document = CObjRef();
    SCXTerminate();
  }
  CDocument& Document() { return *CDocument::FromRef(document); }
  CStory& Story() { return *CStory::FromHandle(storyRef.Handle()); }
  CTextPosition Start() {
    CTextPosition at;
    at.SetToStoryStart(Story(), nullptr);
    return at;
  }
  // Tests place the cursor through one call and operate on it through another, so they depend on
  // getting the same cursor both times.
  CStoryCursor& Cursor() { return *Story().GetCursor(nullptr, true); }
  uint8_t EditorId(char letter) { return letter ? ids[static_cast<size_t>(letter - 'A')] : 0; }

  // One record of a story to build: its text ("#" a frame that keeps its
  // anchor, "T" a tombstone), its mark ('+' inserted, '-' deleted) and its
  // editor ('A' Ann, 'B' Bob, 0 none).
  struct Run {
    const char* text;
    char mark;
    char editor;
  };
  using Paragraphs = std::vector<std::vector<Run>>;

  // Writes the paragraphs in order through one position of its own and leaves the story's cursor
  // alone. A failed ASSERT returns from Build only; the calling test carries on.
  void Build(const Paragraphs& paragraphs) {
    CTextPosition at = Start();
    CCharAttributeSet plain;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
      // A new story already has one paragraph end, so the first paragraph needs no split: two
      // paragraphs take one split and read back as "ab | cd |".
      if (p) { ASSERT_EQ(at.SplitParagraph(plain, false), 1); }
      for (const Run& run : paragraphs[p]) {
        // The mark comes with the attributes, so that each run opens a
        // record of its own; the editor is stamped last.
        CCharAttributeSet attributes;
        if (run.mark)
          attributes.revision = run.mark == '+' ? CCharAttributeSet::kInserted : CCharAttributeSet::kDeleted;
        if (std::strcmp(run.text, "#") == 0) {
          CObjRef frame = CFrameLayout::Create();
          // This flag makes the frame refuse deletion, which the tests on refused deletions rely
          // on. It has to be set before the frame goes into the text.
          CBaseLayout::Of(frame.Handle())->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kKeepAnchor, true);
          held.push_back(frame);
          ASSERT_EQ(at.InsertAnchoredFrame(attributes, frame.Handle()), 1);
        } else if (std::strcmp(run.text, "T") == 0) {
          ASSERT_EQ(at.InsertTombstone(attributes, 0, 5, 0), 1);
        } else {
          ASSERT_EQ(at.InsertText(attributes, run.text, static_cast<uint16_t>(std::strlen(run.text))), 1);
        }
        // Back to the start of the record just written, to check its mark and stamp its editor.
        // The move to the record end below then puts the next run after this one.
        at.ToRecordStart();
        // Marks read back as numbers: 1 inserted, 2 deleted, 0 none. Records and the tests that
        // set a mark by hand use the same values.
        EXPECT_EQ(at.GetRevision(), run.mark ? (run.mark == '+' ? 1 : 2) : 0) << run.text;
        at.SetEditorId(EditorId(run.editor));
        at.ToRecordEnd();
      }
    }
  }
  // Every record: its text or kind, its editor letter and its mark; "|"
  // for a paragraph end.
  std::string Records() {
    // Records are parted by spaces, so the result also shows where records are split: "ab cd |" is
    // two text records, "abcd |" is one.
    std::string out;
    CTextPosition at = Start();
    do {
      if (!out.empty()) out += " ";
      switch (at.Kind()->Code()) {
        case CTextElementKind::kParagraphEnd:
          out += "|";
          break;
        case CTextElementKind::kText: {
          const uint8_t* record = at.LockRecord();
          // The text begins 4 bytes into the record and PayloadEnd counts from the record's start,
          // hence the subtraction. The pointer is used only between lock and unlock.
          out.append(reinterpret_cast<const char*>(record) + 4, at.PayloadEnd() - 4u);
          at.UnlockRecord();
          break;
        }
        case CTextElementKind::kAnchoredFrame:
          out += "#";
          break;
        case CTextElementKind::kTombstone:
          out += "T";
          break;
        default:
          out += "?";
      }
      // Handling a mark restamps the record, so only marked records show
      // their editor.
      if (uint16_t mark = at.GetRevision()) {
        // An id that matches neither editor adds no letter, so such a record shows its mark alone.
        for (size_t i = 0; i < ids.size(); ++i)
          if (at.EditorId() == ids[i]) out += static_cast<char>('A' + i);
        out += mark == 1 ? "+" : "-";
      }
    } while (at.NextRecord(nullptr));
    return out;
  }
  // The cursor at the start of the paragraph with that index.
  void PlaceCursor(size_t paragraph) {
    CTextPosition at = Start();
    for (size_t i = 0; i < paragraph; ++i) ASSERT_TRUE(at.NextParagraph(nullptr));
    Cursor().Position() = at;
  }

  CObjRef document;
  CObjRef storyRef;
  std::vector<uint8_t> ids;
  // Keeps the built frames referenced until teardown, even after a loop has moved on to another
  // story.
  std::vector<CObjRef> held;
};

TEST_F(StoryCursorTest, ApplyingRevisionsCountsRunsAndHandlesTheNamedEditor) {
  struct Case {
    const char* name;
    Paragraphs story;
    bool accept;
    const char* editor;
    size_t cursorParagraph;
    // A run ends where the mark or the editor changes. Ann's "ab" and Bob's "cd", both inserted,
    // make 2; so do Ann's inserted "ab" and her deleted "cd".
    uint32_t runs;
    const char* records;
  } cases[] = {
      {"two editors inserting in a row", {{{"ab", '+', 'A'}, {"cd", '+', 'B'}}}, true, "", 0, 2, "ab cd |"},
      {"rejecting one deletion", {{{"ab", 0, 0}, {"cd", '-', 'A'}, {"ef", 0, 0}}}, false, "", 0, 1, "ab cd ef |"},
      {"insertion then deletion", {{{"ab", '+', 'A'}, {"cd", '-', 'A'}, {"ef", 0, 0}}}, true, nullptr, 0, 2, "ab ef |"},
      {"from the cursor's paragraph on", {{{"ab", '+', 'A'}}, {{"cd", '+', 'A'}}}, true, "", 1, 1, "abA+ | cd |"},
      {"a name of no editor", {{{"ab", '+', 'A'}}}, true, "Nobody", 0, 0, "abA+ |"},
      // Ann's record between Bob's neither counts nor ends his run.
      {"Bob's only", {{{"ab", '+', 'B'}, {"cd", '+', 'A'}, {"ef", '+', 'B'}}}, false, "Bob", 0, 1, "cdA+ |"},
      {"no marks", {{{"ab", 0, 0}}, {{"cd", 0, 0}}}, true, "", 0, 0, "ab | cd |"},
      // The element stays, unmarked, and the walk ends.
      {"refused deletion", {{{"ab", 0, 0}, {"#", '-', 'A'}, {"cd", 0, 0}}}, true, "", 0, 1, "ab # cd |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storyRef = Document().GetFoundry()->NewStory(nullptr);
    Build(c.story);
    PlaceCursor(c.cursorParagraph);
    // A value no case expects, so a call that leaves the count unwritten fails, even where 0 is
    // expected.
    uint32_t runs = 99;
    Cursor().ApplyRevisions(c.accept, c.editor, runs);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(Records(), c.records);
  }
}

TEST_F(StoryCursorTest, AcceptingAMarkedParagraphEndJoinsTheParagraphs) {
  Build({{{"ab", 0, 0}}, {{"cd", 0, 0}}});
  CTextPosition end = Start();
  // The last record of the first paragraph is its paragraph end. Build marks only text, frames and
  // tombstones, so this mark is set by hand.
  end.ToLastRecord();
  ASSERT_EQ(end.SetRevision(2), 1);
  // Ann's id, to match the name given to ApplyRevisions below.
  end.SetEditorId(ids[0]);
  uint32_t runs = 0;
  Cursor().ApplyRevisions(true, "Ann", runs);
  EXPECT_EQ(runs, 1u);
  // Accepting the deletion removes the first "|", and the two texts become a single record.
  EXPECT_EQ(Records(), "abcd |");
}

TEST_F(StoryCursorTest, AnElementThatRefusesDeletionAnswersThatItStayed) {
  Build({{{"#", '-', 'A'}}, {{"#", '+', 'A'}}});
  CTextPosition at = Start();
  // 0 says the element is still in the text, yet its deletion mark is gone, as the next check
  // shows.
  EXPECT_EQ(at.AcceptRevision(), 0);
  EXPECT_EQ(at.GetRevision(), 0);
  ASSERT_TRUE(at.NextParagraph(nullptr));
  // Rejecting an insertion means deleting what was inserted, so the frame refuses here as well and
  // again only loses its mark.
  EXPECT_EQ(at.RejectRevision(), 0);
  EXPECT_EQ(Records(), "# | # |");
}

TEST_F(StoryCursorTest, ReviewingARangeCountsRunsWithinIt) {
  struct Case {
    const char* name;
    bool accept;
    const char* editor;
    // Over "ab" and "cd" two editors give 2 runs. For Bob alone only "cd" counts, and rejecting it
    // takes it out of the text.
    uint32_t count;
    const char* records;
  } cases[] = {
      {"everyone's", true, "", 2, "ab cd efA+ |"},
      {"Bob's rejected", false, "Bob", 1, "abA+ efA+ |"},
      {"nobody's", true, "Carol", 0, "abA+ cdB+ efA+ |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storyRef = Document().GetFoundry()->NewStory(nullptr);
    Build({{{"ab", '+', 'A'}, {"cd", '+', 'B'}, {"ef", '+', 'A'}}});
    // From the first record to the start of the second: the end's record
    // is reviewed too, the third is not.
    CTextRange range;
    range.start = Start();
    range.end = Start();
    ASSERT_TRUE(range.end.NextRecord(nullptr));
    uint32_t count = 99;
    range.ReviewRevisions(c.editor, count, c.accept, nullptr);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(Records(), c.records);
  }
}

// The cursor holds only when four things meet: anchor kind 1, content that is no graphic,
// cursorStops set and a nonzero second motion. The rows that move each break one of them.
// charactersOnly does not lift the hold, as "both flags" shows.
TEST_F(StoryCursorTest, CursorStopMovesHoldAtAStandingFrame) {
  // The frame shows a story ('t'), a picture ('p') or nothing ('n').
  struct Case {
    const char* name;
    uint16_t anchorKind;
    char content;
    bool charactersOnly;
    bool cursorStops;
    uint16_t secondMotion;
    bool moves;
  } cases[] = {
      {"standing text frame", 1, 't', false, true, 1, false},
      {"standing empty frame", 1, 'n', false, true, 1, false},
      {"characters only", 1, 't', true, false, 1, true},
      {"both flags", 1, 't', true, true, 1, false},
      {"no second motion", 1, 't', false, true, 0, true},
      {"anchor kind 2", 2, 't', false, true, 1, true},
      {"anchor kind 3", 3, 't', false, true, 1, true},
      {"anchor kind 6", 6, 't', false, true, 1, true},
      {"picture", 1, 'p', false, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storyRef = Document().GetFoundry()->NewStory(nullptr);
    auto* layout = new FrameDouble;
    CObjRef frame;
    frame.AttachPointer(layout->Handle());
    layout->anchorKind = c.anchorKind;
    CObjRef content;
    if (c.content == 'p') content.AttachPointer((new PictureDouble)->Handle());
    if (c.content == 't') content = Document().GetFoundry()->NewStory(nullptr);
    // With 'n' there is no content handle, so the frame stays empty; it stops the cursor just as a
    // story does.
    if (content.Handle()) layout->SetContent(content.Handle(), false);
    CCharAttributeSet plain;
    CTextPosition at = Start();
    ASSERT_EQ(at.InsertText(plain, "ab", 2), 1);
    at.ToRecordEnd();
    ASSERT_EQ(at.InsertAnchoredFrame(plain, frame.Handle()), 1);
    // Just before the frame and after "ab", so that a single step forward meets it.
    at.ToRecordStart();
    CStoryCursor& cursor = Cursor();
    cursor.Position() = at;
    // Nonzero values, so that the resets checked below can be seen.
    cursor.goal = 4;
    cursor.motion[1] = c.secondMotion;
    cursor.pendingColumn = 7;
    cursor.MoveByChars(1, c.charactersOnly, c.cursorStops);
    // The cursor has its own copy of the position, so at still marks where it started.
    EXPECT_EQ(!cursor.Position().Equals(at), c.moves);
    // The goal, the motions and the pending column are cleared whether the cursor moved or held.
    EXPECT_EQ(cursor.goal, 0);
    EXPECT_EQ(cursor.motion[0] | cursor.motion[1] | cursor.motion[2], 0);
    EXPECT_EQ(cursor.pendingColumn, 0);
    layout->SetContent(nullptr, false);
  }
}

TEST_F(StoryCursorTest, TheLargestCountMovesForward) {
  Build({{{"abc", 0, 0}}});
  CStoryCursor& cursor = Cursor();
  cursor.Position() = Start();
  // One character in, there is room both ways. Taken as a signed 16-bit number, 65535 would be -1
  // and lead back to the story start; as a forward count it runs past "bc" and stops at the story
  // end.
  cursor.Position().MoveByChars(nullptr, 1, 0);
  cursor.MoveByChars(65535, false, false);
  EXPECT_TRUE(cursor.Position().IsAtStoryEnd(nullptr, true));
}

// The cursor starts at the head of a paragraph and the tombstone may lie further along in it.
// Without one nothing is removed, even when the whole paragraph is asked for. Taking out the
// element alone joins its neighbours into one record, "abcd"; taking the paragraph removes its end
// too, except for the story's last.
TEST_F(StoryCursorTest, RemovingATombstone) {
  struct Case {
    const char* name;
    Paragraphs story;
    size_t cursorParagraph;
    bool wholeParagraph;
    const char* records;
  } cases[] = {
      {"none", {{{"ab", 0, 0}}, {{"cd", 0, 0}}}, 0, true, "ab | cd |"},
      {"the element only", {{{"ab", 0, 0}, {"T", 0, 0}, {"cd", 0, 0}}}, 0, false, "abcd |"},
      {"the whole paragraph", {{{"ab", 0, 0}}, {{"T", 0, 0}, {"cd", 0, 0}}, {{"ef", 0, 0}}}, 1, true, "ab | ef |"},
      {"the last paragraph keeps its end", {{{"ab", 0, 0}}, {{"cd", 0, 0}, {"T", 0, 0}}}, 1, true, "ab | |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storyRef = Document().GetFoundry()->NewStory(nullptr);
    Build(c.story);
    PlaceCursor(c.cursorParagraph);
    Cursor().RemoveTombstone(c.wholeParagraph);
    EXPECT_EQ(Records(), c.records);
  }
}

TEST_F(StoryCursorTest, ClearingATextAttributeReachesEveryRecordAndKeepsTheOthers) {
  Build({{{"ab", 0, 0}}, {{"cd", 0, 0}}, {{"gh", 0, 0}}});
  // Bit 0x8 on in one record and 0x1 in another, before the clear.
  CTextAttributeOverride eight;
  eight.SetFlags(0x8, true);
  CTextAttributeOverride one;
  one.SetFlags(0x1, true);
  CTextPosition at = Start();
  ASSERT_EQ(at.MergeTextAttributes(eight), 1);
  ASSERT_TRUE(at.NextParagraph(nullptr));
  ASSERT_EQ(at.MergeTextAttributes(one), 1);
  Cursor().ClearStoryTextAttribute();
  // Every record up to the story end, which stands before the last
  // paragraph end.
  at = Start();
  CTextPosition end = Start();
  end.SetToStoryEnd(nullptr);
  size_t records = 0;
  size_t withOne = 0;
  for (; at.IsBefore(end); at.NextRecord(nullptr)) {
    ++records;
    CTextAttributes plain;
    CTextAttributeOverride own;
    at.GetTextAttributesPair(plain, own);
    // The clear leaves the bit in the set mask with its value off: each record says "off" itself
    // instead of saying nothing about it.
    EXPECT_TRUE(own.SetMask() & 0x8) << records;
    EXPECT_FALSE(own.Flags() & 0x8) << records;
    if (own.AreFlagsOn(0x1)) ++withOne;
  }
  // Three texts and the first two paragraph ends; the third end lies at the story end, where the
  // loop stops.
  EXPECT_EQ(records, 5u);
  // Only "cd" was given 0x1, and the clear must leave it there.
  EXPECT_EQ(withOne, 1u);
  EXPECT_EQ(TextOf(Story()), "ab\ncd\ngh\n");
}

TEST_F(StoryCursorTest, TheLanguageAtTheCursorFallsBackToTheDivisions) {
  Build({{{"ab", 0, 0}}});
  Cursor().Position() = Start();
  Document().GetDivOpts()->SetLanguage(0x0409);
  // The record has no language of its own yet, so the division options answer; once one is merged
  // in below, it takes precedence.
  EXPECT_EQ(Cursor().GetLanguage(), 0x0409);
  CTextLanguageOverride french;
  french.SetLanguage(0x040C);
  ASSERT_EQ(Cursor().Position().MergeLanguage(french), 1);
  EXPECT_EQ(Cursor().GetLanguage(), 0x040C);
}

TEST_F(StoryCursorTest, DeletingARangePassesOverAnElementThatRefusesDeletion) {
  Build({{{"ab", 0, 0}, {"#", 0, 0}, {"cd", 0, 0}}});
  CTextRange range;
  range.start = Start();
  range.end = Start();
  // The range stops at the paragraph end, which therefore stays.
  range.end.ToLastRecord();
  // The call still answers 1 with the frame left standing: "ab" before it and "cd" after it are
  // both gone.
  EXPECT_EQ(range.Delete(nullptr), 1);
  EXPECT_EQ(Records(), "# |");
}

}  // namespace
}  // namespace scx
