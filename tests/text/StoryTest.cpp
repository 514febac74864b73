// Stories and their paragraphs: the first paragraph of an empty story, the
// paragraph chain's keys, counting, cursors and the edit bracket, and the
// 'Stry' and 'Para' records written and read back.
#include "text/Story.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "support/RecordReadBack.h"
#include "support/StoryText.h"
#include "text/Paragraph.h"
#include "text/StoryCursor.h"
#include "text/TextChange.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::TextOf;
using Bytes = std::vector<uint8_t>;

// Holds one document and one story for the test at hand. The tests work with plain references and
// pointers into both, so these stay good only while the two members keep their counts. A test that
// needs a fresh pair calls NewStory again.
class StoryTest : public ::testing::Test {
 protected:
  // gtest builds a fixture for each test, so these set-up calls run again every time. They come
  // before any object is made, because the tests create documents, stories and paragraphs through
  // the registered classes.
  StoryTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
  }
  // The story is let go first because it was made in the foundry of the document.
  ~StoryTest() override {
    story = CObjRef();
    document = CObjRef();
  }
  // A document of its own and a story made in its foundry.
  CStory& NewStory() {
    // An earlier story goes before its document.
    story = CObjRef();
    // Assigning here lets go of the previous document, so a loop can call NewStory once per case.
    // A reference answered by an earlier call must not be used after this.
    document = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
    story = CDocument::FromRef(document)->GetFoundry()->NewStory(nullptr);
    return *CStory::FromHandle(story.Handle());
  }
  // Inserts at the cursor's own position with default attributes, converting from the system code
  // page. The length is passed in 16 bits, so the text must stay below 65536 bytes.
  static void Type(CStoryCursor& cursor, const char* text) {
    CCharAttributeSet attributes;
    cursor.InsertConvertedText(attributes, *GetSystemCodePageObject(), text, static_cast<uint16_t>(std::strlen(text)));
  }

  CObjRef document;
  CObjRef story;
};

TEST_F(StoryTest, AnEmptyStoryMakesOneFirstParagraphWithoutAnUndoStep) {
  CStory& s = NewStory();
  CDocument* doc = CDocument::FromRef(document);
  // Taken before FirstParagraph is called, since that call is what makes the paragraph. Equal
  // counts afterwards show that making it left nothing to undo.
  uint32_t undo = doc->GetUndoCount();
  EXPECT_TRUE(s.Paragraphs().IsEmpty());
  CParagraph* first = s.FirstParagraph();
  ASSERT_NE(first, nullptr);
  // A second call must find the paragraph made by the first one and not make another.
  EXPECT_EQ(s.FirstParagraph(), first);
  EXPECT_EQ(s.LastParagraph(), first);
  EXPECT_EQ(first->Next(), nullptr);
  EXPECT_EQ(first->GetStory(), story.Handle());
  EXPECT_EQ(first->Handle()->Owner(), doc->GetFoundry());
  // An empty paragraph still has text bytes: the four-byte record that ends the text and nothing
  // before it.
  EXPECT_EQ(first->CopyText(), (Bytes{0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(doc->GetUndoCount(), undo);
  EXPECT_EQ(s.IsEmpty(), 1);
}

// A story that holds nothing but one click-here block's two ends counts as
// empty for a host; any other record, or one end alone, does not.
TEST_F(StoryTest, EmptyOrOnlyAClickHereBlock) {
  const struct {
    const char* records;  // c: a click-here end, x: a character
    int answer;
  } cases[] = {{"", 1}, {"cc", 1}, {"c", 0}, {"ccx", 0}, {"xcc", 0}, {"ccc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    CStory& s = NewStory();
    CTextPosition at;
    at.SetToStoryStart(s, nullptr);
    CCharAttributeSet plain;
    uint8_t side = 0;
    for (const char* r = c.records; *r; ++r) {
      // The side alternates with each click-here end: "cc" inserts sides 0 and 1, a whole block,
      // while the third end of "ccc" is side 0 again and leaves a block half open.
      ASSERT_EQ(*r == 'c' ? at.InsertClickHereElement(plain, nullptr, side++ % 2) : at.InsertText(plain, "x", 1), 1);
      // Steps past what was just inserted, so the records end up in the order of the case's
      // string.
      at.NextRecord();
    }
    EXPECT_EQ(s.IsEmptyOrClickHereOnly(), c.answer);
  }
}

TEST_F(StoryTest, CountParagraphsLeavesOutAnEmptyLastParagraph) {
  CStory& s = NewStory();
  // Counting does not make the first paragraph, so an untouched story answers 0.
  EXPECT_EQ(s.CountParagraphs(), 0u);
  CStoryCursor* cursor = s.GetCursor(nullptr, true);
  ASSERT_NE(cursor, nullptr);
  Type(*cursor, "a");
  EXPECT_EQ(s.CountParagraphs(), 1u);
  // The second paragraph is linked in first and then given an empty text. The count stays at 1
  // although the chain now has two members, which is why HasSeveralParagraphs answers true beside
  // it.
  CObjRef second = CParagraph::Create();
  s.Append(CParagraph::FromHandle(second.Handle()));
  CTextPosition end;
  end.InitEmptyParagraph(second.Handle());
  EXPECT_EQ(s.CountParagraphs(), 1u);
  EXPECT_TRUE(s.HasSeveralParagraphs());
}

TEST_F(StoryTest, KeysAreSpacedAndInsertedHalfway) {
  CStory& s = NewStory();
  std::vector<CObjRef> held;
  // The vector keeps a counted reference to every paragraph made, so the plain pointers below stay
  // good for the whole test.
  auto make = [&] {
    held.push_back(CParagraph::Create());
    return CParagraph::FromHandle(held.back().Handle());
  };
  CParagraph* a = make();
  CParagraph* b = make();
  CParagraph* c = make();
  s.Append(a);
  s.Append(b);
  s.Append(c);
  EXPECT_EQ(a->OrderKey(), 0u);
  EXPECT_EQ(b->OrderKey(), 0x100u);
  EXPECT_EQ(c->OrderKey(), 0x200u);
  CParagraph* m = make();
  s.InsertParagraphAfter(m, a);
  // The new key is the middle of its neighbours' keys: between 0 and 0x100 that is 0x80. No other
  // key has to change.
  EXPECT_EQ(m->OrderKey(), 0x80u);
  EXPECT_TRUE(a->IsBefore(*m));
  EXPECT_TRUE(m->IsBefore(*b));
  EXPECT_FALSE(b->IsBefore(*m));
  EXPECT_FALSE(m->IsBefore(*m));
}

TEST_F(StoryTest, A256thEqualKeyRespacesTheChain) {
  CStory& s = NewStory();
  std::vector<CObjRef> held;
  // Every paragraph gets key 7, so the keys say nothing about the order and IsBefore has to follow
  // the chain. From the first to the last of 258 there are 257 links, just over the limit of 255.
  for (int i = 0; i < 258; ++i) {
    held.push_back(CParagraph::Create());
    CParagraph* p = CParagraph::FromHandle(held.back().Handle());
    s.Append(p);
    p->SetOrderKey(7);
  }
  CParagraph* first = CParagraph::FromHandle(held.front().Handle());
  CParagraph* last = CParagraph::FromHandle(held.back().Handle());
  // This comparison does the respacing as a side effect, so the keys can only be checked after it.
  EXPECT_TRUE(first->IsBefore(*last));
  // The walk passed more than 255 equal keys: they are spaced again.
  EXPECT_EQ(first->OrderKey(), 7u + 0x100u);
  // The new keys start one step above the shared one and rise by 0x100: 7 + 256 = 263 for the
  // first paragraph, 519 for the second.
  EXPECT_EQ(first->Next()->OrderKey(), 7u + 0x200u);
  EXPECT_TRUE(first->IsBefore(*last));
  EXPECT_FALSE(last->IsBefore(*first));
}

// A chain from a damaged file that comes back on itself, or whose links
// back do not mirror its links forward, is mended where a walk meets it:
// walks either way pass every paragraph once and end.
TEST_F(StoryTest, AChainThatComesBackOnItselfIsMendedWhereAWalkMeetsIt) {
  // Describes one damaged link in a chain of four. The indexes run from 0, the first paragraph, to
  // 3, the last.
  struct Case {
    const char* what;
    int from;
    int to;
    bool next;  // the damaged link: from's next, or else its previous
  };
  const Case cases[] = {
      {"the last links to the first", 3, 0, true},
      {"the last links to the middle", 3, 1, true},
      {"a link back skips one", 2, 0, false},
      {"a link back names the last", 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStory& s = NewStory();
    std::vector<CObjRef> held;
    std::vector<CParagraph*> chain;
    for (int i = 0; i < 4; ++i) {
      held.push_back(CParagraph::Create());
      chain.push_back(CParagraph::FromHandle(held.back().Handle()));
      s.Append(chain.back());
    }
    if (c.next)
      chain[c.from]->SetNext(chain[c.to]->Handle());
    else
      chain[c.from]->SetPrevious(chain[c.to]->Handle());
    // Writes one letter per paragraph passed, 'a' for index 0 up to 'd' for index 3. It stops
    // after eight letters, twice the length of the chain, so a loop that was not mended fails the
    // comparison and does not hang the test.
    auto walk = [&](CParagraph* at, bool forward) {
      std::string order;
      for (; at && order.size() < 8; at = forward ? at->Next() : at->PreviousParagraph())
        order += static_cast<char>('a' + (std::find(chain.begin(), chain.end(), at) - chain.begin()));
      return order;
    };
    EXPECT_EQ(walk(s.LastParagraph(), false), "dcba");
    EXPECT_EQ(walk(s.FirstParagraph(), true), "abcd");
    EXPECT_EQ(s.LastParagraph(), chain[3]);
    // The counts the damaged link took, which a recount would put right.
    if (c.next) {
      // Only a damaged next link needs this; the cases with a damaged link back leave no count to
      // give up.
      CPinnedObjRef damaged;
      damaged.SetStored(chain[c.to]->Handle());
      damaged.Release();
    }
    // The paragraphs' references go first, then the story, then its document, so the next case
    // starts with nothing held from this one.
    held.clear();
    story = CObjRef();
    document = CObjRef();
  }
}

// With true, GetCursor answers the one shared cursor however often it is asked; with false it
// makes a new cursor at the end of the chain. Removal is tried in the middle, at the head and on
// the last cursor left, which takes the story's edit state with it.
TEST_F(StoryTest, SharedCursorIsOneAndOthersJoinTheEnd) {
  CStory& s = NewStory();
  CStoryCursor* shared = s.GetCursor(nullptr, true);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(s.GetCursor(nullptr, true), shared);
  CStoryCursor* second = s.GetCursor(nullptr, false);
  CStoryCursor* third = s.GetCursor(nullptr, false);
  EXPECT_EQ(shared->next, second);
  EXPECT_EQ(second->next, third);
  s.RemoveCursor(second);
  EXPECT_EQ(shared->next, third);
  s.RemoveCursor(shared);
  EXPECT_EQ(s.FirstCursor(), third);
  s.RemoveCursor(third);
  EXPECT_EQ(s.EditState(), nullptr);
}

TEST_F(StoryTest, TypingMovesTheCursorAndOtherCursorsFollow) {
  CStory& s = NewStory();
  CStoryCursor* cursor = s.GetCursor(nullptr, true);
  CStoryCursor* watcher = s.GetCursor(nullptr, false);
  Type(*cursor, "Hello");
  EXPECT_EQ(TextOf(s), "Hello\n");
  // The byte offset counts from the start of the text record, so it includes the record's four
  // leading bytes: 4 + 5 letters = 9.
  EXPECT_EQ(cursor->Position().ByteOffset(), 4 + 5);
  // A position at the place of an insertion moves along with it.
  EXPECT_EQ(watcher->Position().RecordOffset(), cursor->Position().RecordOffset() + 11);
  ASSERT_EQ(cursor->MoveByChars(0, false, false), 1);
  watcher->Position().SetToStoryStart(s, nullptr);
  // Two characters from the start puts the watcher between "He" and "llo", ahead of the other
  // cursor in the same record.
  ASSERT_EQ(watcher->MoveByChars(2, false, false), 1);
  Type(*watcher, "XY");
  EXPECT_EQ(TextOf(s), "HeXYllo\n");
  // Two bytes inserted before the cursor push its offset from 9 to 11, though it was the other
  // cursor that typed.
  EXPECT_EQ(cursor->Position().ByteOffset(), 4 + 7);
}

// Counts how often a content's dependents hear of a bracket.
int gNotices = 0;
int CountNotice(const CObjRef&, const CTextChange&) {
  ++gNotices;
  return 1;
}

TEST_F(StoryTest, NestedForcedBracketsNotifyOnceWithTheWidestRange) {
  CStory& s = NewStory();
  CStoryCursor* cursor = s.GetCursor(nullptr, true);
  Type(*cursor, "abcdef");
  // Added after the typing, so the insertion of "abcdef" is not among the notices.
  s.EnsureDependents().Add(story.Handle(), &CountNotice);
  // The three positions stand before characters 0, 2 and 4 of "abcdef".
  CTextPosition a;
  a.SetToStoryStart(s, nullptr);
  CTextPosition b(a);
  b.MoveByChars(nullptr, 2, 0);
  CTextPosition c(a);
  c.MoveByChars(nullptr, 4, 0);
  gNotices = 0;
  // The outer bracket starts at 2 and the nested one at 0, so the start is pulled back to 0. The
  // first end at 2 closes only the nested bracket and must stay silent; the second, at 4, closes
  // the outer one, sends the single notice and leaves the range 0 to 4.
  s.BeginEdit(&b, true, true);
  s.BeginEdit(&a, true, true);
  s.EndEdit(&b, true, true);
  EXPECT_EQ(gNotices, 0);
  s.EndEdit(&c, true, true);
  EXPECT_EQ(gNotices, 1);
  EXPECT_TRUE(s.EditState()->changeStart.Equals(a));
  EXPECT_TRUE(s.EditState()->changeEnd.Equals(c));
  // Unforced brackets keep no range while nothing gates changes.
  s.ResetEditState();
  // The third argument, which forces the bracket, is left out here, so the count stays at 1.
  s.BeginEdit(&a, true);
  s.EndEdit(&c, true);
  EXPECT_EQ(gNotices, 1);
}

// Adds writing a story's objects to a byte stream and building them anew from it. What was read is
// held by the reader and by its own reference, apart from the original story, so the two can be
// compared.
class StoryRecordTest : public StoryTest {
 protected:
  // Writes every object of the story (story first, then its paragraphs)
  // into the stream and answers the records' bodies.
  void WriteAll(CStory& s, ByteStream& out) {
    CObjectManager* manager = CDocument::FromRef(document)->GetFoundry()->GetObjectManager();
    ASSERT_NE(manager, nullptr);
    // On an empty story this call also makes the first paragraph, so at least one paragraph record
    // follows the story's. A failed ASSERT leaves only this helper; the test that called it goes
    // on.
    ASSERT_NE(s.FirstParagraph(), nullptr);
    EXPECT_EQ(s.Write(out, WriteForm::kRecord), kStreamOk);
    for (CParagraph* p = s.FirstParagraph(); p; p = p->Next()) EXPECT_EQ(p->Write(out, WriteForm::kRecord), kStreamOk);
  }
  // Takes the handle that the reader answers as a story, so the story's record has to be written
  // before the paragraphs'. The answer may be null and the tests check it before use.
  CStory* ReadBack(ByteStream& written) {
    CStory* back = CStory::FromHandle(reader.Read(written));
    read = reader.first;
    return back;
  }
  // Runs before the base fixture's destructor, so the objects read back are gone before the story
  // and document they were written from.
  void TearDown() override {
    read = CObjRef();
    reader.Reset();
  }

  testing::RecordReadBack reader;
  CObjRef read;
};

TEST_F(StoryRecordTest, AStoryTypedIntoReadsBackWithItsText) {
  CStory& s = NewStory();
  CStoryCursor* cursor = s.GetCursor(nullptr, true);
  Type(*cursor, "Hello");
  CCharAttributeSet attributes;
  ASSERT_EQ(cursor->Position().SplitParagraph(attributes, false), 1);
  Type(*cursor, "world");
  EXPECT_EQ(TextOf(s), "Hello\nworld\n");
  ByteStream out;
  // The tests that read their stream back enter the story's id before writing; those that only
  // look at bytes do without it.
  out.stamps.FindOrAdd(story.Handle()->Id().low);
  WriteAll(s, out);
  // One record for the story and one for each of its two paragraphs.
  ASSERT_EQ(out.records.size(), 3u);
  CStory* back = ReadBack(out);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(TextOf(*back), "Hello\nworld\n");
  EXPECT_EQ(back->CountParagraphs(), 2u);
  EXPECT_TRUE(back->TextEquals(s));
  CParagraph* first = back->FirstParagraph();
  // The owner must be the story that was read, not the original, which is still alive with the
  // same text.
  EXPECT_EQ(first->GetStory(), read.Handle());
  EXPECT_TRUE(first->IsBefore(*first->Next()));
}

TEST_F(StoryRecordTest, AReferenceOfAnotherClassReadsAsNone) {
  CStory& s = NewStory();
  CParagraph* p = s.FirstParagraph();
  // The paragraph names another paragraph as its story and as its style.
  CObjRef other = CDocument::FromRef(document)->GetFoundry()->NewParagraph(nullptr);
  // The other paragraph is never linked into the story, and it is written below as well. The
  // reference therefore leads to an existing object, only of the wrong class.
  p->SetStory(other.Handle());
  p->SetStyle(other.Handle());
  ByteStream out;
  out.stamps.FindOrAdd(story.Handle()->Id().low);
  EXPECT_EQ(s.Write(out, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(p->Write(out, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(CParagraph::FromHandle(other.Handle())->Write(out, WriteForm::kRecord), kStreamOk);
  // The original gets its proper story back once its record is written; the bytes keep the wrong
  // reference.
  p->SetStory(story.Handle());
  CStory* back = ReadBack(out);
  ASSERT_NE(back, nullptr);
  CParagraph* loaded = CParagraph::FromHandle(back->Paragraphs().FirstHandle());
  ASSERT_NE(loaded, nullptr);
  // Reading alone does not notice the wrong class, so the flag is still clear. The two getters
  // find it, answer null and leave the flag set, which makes the order of these checks matter.
  EXPECT_EQ(loaded->Flags() & CParagraph::kLayoutMayDiffer, 0);
  EXPECT_EQ(loaded->GetStory(), nullptr);
  EXPECT_EQ(loaded->GetStyle(), nullptr);
  EXPECT_NE(loaded->Flags() & CParagraph::kLayoutMayDiffer, 0);
  // The story's check repairs the reference.
  EXPECT_EQ(back->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 1);
  EXPECT_EQ(loaded->GetStory(), back->Handle());
}

TEST_F(StoryRecordTest, ParagraphRecordBytes) {
  CStory& s = NewStory();
  CStoryCursor* cursor = s.GetCursor(nullptr, true);
  Type(*cursor, "Hello");
  ByteStream out;
  CParagraph* p = s.FirstParagraph();
  ASSERT_EQ(p->Write(out, WriteForm::kRecord), kStreamOk);
  const Bytes& body = out.LastBody();
  // The text, the end of the text, no property and the record's end.
  const Bytes tail = {0x02, 0x00, 0x05, 0x00, 'H',  'e', 'l', 'l', 'o',
                      0x01, 0x00, 0x00, 0x00, 0x00, 'S', 'E', 'n', 'd'};
  // Guards the subtraction below, which would step before the start of a shorter body. Only the
  // last 18 bytes are compared: 4 + 5 for the text, 4 for its end, 1 for the properties and 4 for
  // the closing mark.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(Bytes(body.end() - static_cast<long>(tail.size()), body.end()), tail);
}

TEST_F(StoryRecordTest, FormMarkerAndStoredFlagsByFormat) {
  struct Case {
    uint16_t format;
    size_t markerBytes;
  };
  CStory& s = NewStory();
  CParagraph* p = s.FirstParagraph();
  // Alone in its story with key 0: a compact record from format 6 on.
  p->SetFlags(CParagraph::kLoading | CParagraph::kLayoutMayDiffer | 0x1000);
  for (Case c : {Case{15, 1}, Case{11, 1}, Case{10, 2}, Case{6, 2}, Case{5, 0}}) {
    SCOPED_TRACE(c.format);
    ByteStream linked(c.format);
    CObjRef bare = CParagraph::Create();
    // The qualified call writes only the fields of the base class, which measures how many bytes
    // stand before the paragraph's own part in this format.
    CParagraph::FromHandle(bare.Handle())->CLinkedObject::Write(linked, WriteForm::kFields);
    size_t base = linked.WriteBody().size();
    ByteStream out(c.format);
    ASSERT_EQ(p->Write(out, WriteForm::kRecord), kStreamOk);
    const Bytes& body = out.LastBody();
    ASSERT_GT(body.size(), base + c.markerBytes + 2);
    size_t flagsAt = base + c.markerBytes;
    if (c.format >= 11) {
      EXPECT_EQ(body[base], 1);
    } else if (c.format >= 6) {
      EXPECT_EQ(body[base], 1);
      EXPECT_EQ(body[base + 1], 0);
    } else {
      // Full: the key and both notifier lists come first.
      flagsAt = base + 4 + 2 * (2 + 2);
    }
    // The flags are stored with the low byte first.
    uint16_t flags = static_cast<uint16_t>(body[flagsAt] | body[flagsAt + 1] << 8);
    // The loading and layout flags set above are not expected in the record, while 0x1000 must
    // survive. Formats below 11 carry 0x40 in addition.
    uint16_t expected = static_cast<uint16_t>(CParagraph::kChanged | 0x1000 | (c.format < 11 ? 0x40 : 0));
    // The mark is masked out, so the test holds whether or not it was stored.
    EXPECT_EQ(flags & ~CParagraph::kMarked, expected);
  }
}

TEST_F(StoryRecordTest, ACompactRecordReadsBackWithKeyOne) {
  CStory& s = NewStory();
  ByteStream out;
  out.stamps.FindOrAdd(story.Handle()->Id().low);
  WriteAll(s, out);
  CStory* back = ReadBack(out);
  ASSERT_NE(back, nullptr);
  CParagraph* first = back->FirstParagraph();
  ASSERT_NE(first, nullptr);
  // The paragraph was written with key 0, but a compact record carries no key, so reading supplies
  // 1. The values checked below are likewise those of a plain, empty paragraph.
  EXPECT_EQ(first->OrderKey(), 1u);
  EXPECT_EQ(first->OutlineLevel(), 1);
  EXPECT_EQ(first->LayoutWord(0), 0u);
  EXPECT_EQ(first->CopyText(), (Bytes{0x01, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace scx
