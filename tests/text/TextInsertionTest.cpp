/*
 * Checks how text and elements are written into the record bytes of a paragraph and how positions
 * follow the change. An insertion either extends a text record with equal attributes or opens a
 * new record, splitting the one it lands in when needed. The expected numbers follow from the
 * record layout: four header bytes, the payload, an optional attribute block and, for kinds that
 * have it, a closing length word. Tracked positions and anchored objects are kept in step with the
 * edits and are taken off tracking before a test ends. A refused insertion has to leave the
 * paragraph as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/AnchorableObject.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "platform/FaultInjection.h"
#include "text/Paragraph.h"
#include "text/TextChange.h"
#include "text/TextMemory.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

// The default constructor writes no records, for tests that call InitEmptyParagraph themselves.
// The other one stores ready-made bytes, and its callers pass records that close with a paragraph
// end. ref holds the paragraph that p points to.
struct Para {
  Para() : ref(CParagraph::Create()), p(CParagraph::FromHandle(ref.Handle())) {}
  explicit Para(const Bytes& records) : Para() {
    EXPECT_EQ(p->InsertBytes(0, static_cast<uint32_t>(records.size()), false, records.data()), 1);
  }
  // 0xFFFF stands for no byte offset and leaves the position at the start of the record. It cannot
  // clash with a real offset, since a paragraph takes at most 61439 bytes.
  CTextPosition At(uint16_t record, uint16_t byte = 0xFFFF) const {
    CTextPosition position;
    position.SetParagraph(ref.Handle());
    position.SetRecordAtStart(record);
    if (byte != 0xFFFF) position.SetByteOffset(byte);
    return position;
  }
  // Kind codes of the records in order.
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    CTextPosition at = At(0);
    do kinds.push_back(at.Kind()->Code());
    while (at.NextRecord());
    return kinds;
  }
  CObjRef ref;
  CParagraph* p;
};

// A paragraph end is a bare header: kind 1, length 0 and no closing length word.
const Bytes kEnd = {0x01, 0, 0, 0};

// Ten letters in one text record, followed by the paragraph end. The length is 12, the ten letters
// and the closing word that repeats it. The letters lie at bytes 4 to 13, the closing word at 14
// and 15, and the end record at 16.
Bytes Fixture() {
  Bytes text = {0x02, 0, 12, 0};
  for (char c = 'a'; c <= 'j'; ++c) text.push_back(static_cast<uint8_t>(c));
  text.push_back(12);
  text.push_back(0);
  text.insert(text.end(), kEnd.begin(), kEnd.end());
  return text;
}

struct Where {
  uint16_t record;
  uint16_t byte;
  bool operator==(const Where&) const = default;
};

Where Of(const CTextPosition& position) { return {position.RecordOffset(), position.ByteOffset()}; }

// GoogleTest prints a mismatch through this operator, as (record,byte), instead of showing raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Where& w) { return out << "(" << w.record << "," << w.byte << ")"; }

TEST(TextInsertionTest, RecordsInMemory) {
  Para para;
  CTextPosition at;
  ASSERT_EQ(at.InitEmptyParagraph(para.ref.Handle()), 1);
  EXPECT_EQ(para.p->CopyText(), kEnd);
  CCharAttributeSet plain;
  ASSERT_EQ(at.InsertText(plain, "abc", 3), 1);
  EXPECT_EQ(para.p->CopyText(), (Bytes{0x02, 0, 5, 0, 'a', 'b', 'c', 5, 0, 0x01, 0, 0, 0}));

  Para fonted;
  ASSERT_EQ(at.InitEmptyParagraph(fonted.ref.Handle()), 1);
  CCharAttributeSet font;
  font.fontId = 0x00010002;
  ASSERT_EQ(at.InsertText(font, "abc", 3), 1);
  // The font sets 0x80 in the kind byte and adds seven bytes after the letters: a 1, the font
  // number with its low byte first, and the size 7 of the block itself. The length becomes 3 + 7 +
  // 2 = 12.
  EXPECT_EQ(fonted.p->CopyText(),
            (Bytes{0x82, 0, 0x0C, 0, 'a', 'b', 'c', 1, 2, 0, 1, 0, 7, 0, 0x0C, 0, 0x01, 0, 0, 0}));
}

TEST(TextInsertionTest, ElementSizes) {
  struct Case {
    uint8_t kind;
    uint16_t payload;
    uint16_t size;
  } cases[] = {{3, 4, 10},  {17, 4, 10}, {21, 4, 10},  {23, 5, 11},  {27, 1, 7}, {18, 5, 11},
               {12, 8, 14}, {19, 9, 15}, {22, 10, 16}, {20, 24, 30}, {4, 0, 4}};
  for (const Case& c : cases) {
    Para para(kEnd);
    CTextPosition at = para.At(0);
    Bytes payload(c.payload, 0);
    ASSERT_EQ(at.InsertElement(CCharAttributeSet(), c.kind, payload.data(), c.payload), 1);
    EXPECT_EQ(at.RecordSize(), c.size) << int(c.kind);
    // Kind 12 comes to 4 + 8 + 2 = 14 bytes, while kind 4 has neither payload nor length word and
    // stays at 4.
    EXPECT_EQ(at.Kind()->FixedSize() + (at.Kind()->HasLengthWord() ? 2 : 0), c.size) << int(c.kind);
    EXPECT_EQ(para.p->UsedBytes(), c.size + 4);
  }
}

TEST(TextInsertionTest, AnEmptyParagraphTakesTextUpToItsLimit) {
  std::string text(61430, 'x');
  for (uint16_t count : {uint16_t{61430}, uint16_t{61429}}) {
    Para para;
    CTextPosition at;
    ASSERT_EQ(at.InitEmptyParagraph(para.ref.Handle()), 1);
    // 61429 letters need 4 + 61429 + 2 bytes, and the paragraph end brings the total to 61439. One
    // letter more would make 61440 and is refused outright: the text is not cut to fit, and only
    // the four bytes of the end remain.
    uint16_t done = at.InsertText(CCharAttributeSet(), text.data(), count);
    EXPECT_EQ(done, count == 61429 ? 1 : 0);
    EXPECT_EQ(para.p->UsedBytes(), count == 61429 ? 61439 : 4);
  }
}

TEST(TextInsertionTest, TypingExtendsOrOpensRecords) {
  Para para(kEnd);
  CTextPosition at = para.At(0);
  CCharAttributeSet plain;
  ASSERT_EQ(at.InsertText(plain, "a", 1), 1);
  // The position stays before the text it inserted, so typing on means stepping over each new
  // character first.
  at.MoveByChars(1);
  ASSERT_EQ(at.InsertText(plain, "b", 1), 1);
  at.MoveByChars(1);
  EXPECT_EQ(para.Kinds(), (std::vector<int>{2, 1}));
  EXPECT_EQ(para.p->UsedBytes(), 12);
  CCharAttributeSet font;
  font.fontId = 5;
  ASSERT_EQ(at.InsertText(font, "c", 1), 1);
  EXPECT_EQ(para.Kinds(), (std::vector<int>{2, 2, 1}));

  // Inside a record with other attributes: three records.
  Para middle(Fixture());
  CTextPosition inside = middle.At(0, 6);
  ASSERT_EQ(inside.InsertText(font, "XYZ", 3), 1);
  EXPECT_EQ(middle.Kinds(), (std::vector<int>{2, 2, 2, 1}));
  // ab is left as a record of 8 bytes, XYZ with its font block takes 16 from offset 8, and the
  // rest starts at 24. The letters follow the headers, at 4, 12 and 28.
  Bytes text = middle.p->CopyText();
  EXPECT_EQ(std::string(text.begin() + 4, text.begin() + 6), "ab");
  EXPECT_EQ(std::string(text.begin() + 12, text.begin() + 15), "XYZ");
  EXPECT_EQ(std::string(text.begin() + 28, text.begin() + 36), "cdefghij");

  // At a record start whose previous record matches, that record grows.
  CTextPosition start = middle.At(24);
  ASSERT_EQ(start.InsertText(font, "Q", 1), 1);
  EXPECT_EQ(middle.Kinds(), (std::vector<int>{2, 2, 2, 1}));
  // The position has moved back from 24 to the record at 8 that took the letter.
  EXPECT_EQ(start.RecordOffset(), 8);
}

TEST(TextInsertionTest, TwoByteKindsTakeWholeCharactersOnly) {
  Para para(kEnd);
  CTextPosition at = para.At(0);
  // The last 0x88 is half a character and is left out, so the payload ends at 4 + 2.
  ASSERT_EQ(at.InsertKanjiText(CCharAttributeSet(), "\x88\xa0\x88", 3), 1);
  EXPECT_EQ(at.PayloadEnd(), 6);
  // Appending to the record cuts the odd byte as well.
  at.MoveByChars(1);
  ASSERT_EQ(at.InsertKanjiText(CCharAttributeSet(), "\x88\xa1\x88", 3), 1);
  // Two characters make a record of 4 + 4 + 2 = 10 bytes, and the paragraph end adds 4.
  EXPECT_EQ(para.p->UsedBytes(), 4 + 6 + 4);
  // A single byte holds no whole character, so nothing goes in and the answer is 0.
  EXPECT_EQ(at.InsertUnicodeText(CCharAttributeSet(), "a", 1), 0);
  EXPECT_EQ(para.p->UsedBytes(), 14);
}

TEST(TextInsertionTest, AnElementAtAParagraphEndGoesBeforeIt) {
  Para para(kEnd);
  CTextPosition after = para.At(0);
  // Although the position is now behind the end record, the tab goes in front of it, because the
  // end has to stay the last record. The position is then on the tab at offset 0, flagged as
  // standing before it.
  after.ToRecordEnd();
  ASSERT_EQ(after.InsertTab(CCharAttributeSet()), 1);
  EXPECT_EQ(para.Kinds(), (std::vector<int>{4, 1}));
  EXPECT_EQ(after.RecordOffset(), 0);
  EXPECT_TRUE(after.Flags() & CTextPosition::kBeforeElement);
}

TEST(TextInsertionTest, ARecordingViewMarksNewTextInserted) {
  Para para(kEnd);
  CListCursor view;
  view.flags = CListCursor::kRecordRevisions;
  CCharAttributeSet attributes;
  attributes.view = &view;
  CTextPosition at = para.At(0);
  ASSERT_EQ(at.InsertText(attributes, "new", 3), 1);
  EXPECT_EQ(at.GetRevision(), 1);
  // Without the view nothing is marked.
  attributes.view = nullptr;
  CTextPosition end = para.At(0);
  ASSERT_TRUE(end.NextRecord());
  ASSERT_EQ(end.InsertText(attributes, "old", 3), 1);
  // The text in front is marked as inserted, so the unmarked letters have to open a record of
  // their own instead of extending that one.
  EXPECT_EQ(end.GetRevision(), 0);
}

// Each edit at E = (0,6) of "abcdefghij" and a paragraph end at 16.
TEST(TextInsertionTest, TrackedPositionsFollowTheEdits) {
  enum Edit { kSameText, kRemove, kTab, kOtherFont, kFontEntry };
  // nonSticky and sticky both start at the edit; inserted text pushes the first behind it and
  // leaves the second in front. origin is the position that made the edit and stays at what it
  // inserted. With the tab, ab closes at 8, the tab fills 8 to 11 and the rest starts at 12, so
  // old offset 8 becomes byte 6 of record 12 and the end lands at 26.
  struct Case {
    Edit edit;
    Where nonSticky, sticky, origin, later, end;
    Where laterFar;  // (0,13): only moved by the removal
  } cases[] = {
      {kSameText, {0, 9}, {0, 6}, {0, 6}, {0, 11}, {19, 0}, {0, 16}},
      {kRemove, {0, 6}, {0, 6}, {0, 6}, {0, 6}, {11, 0}, {0, 8}},
      {kTab, {12, 4}, {0, 6}, {8, 4}, {12, 6}, {26, 0}, {12, 11}},
      {kOtherFont, {24, 4}, {0, 6}, {8, 4}, {24, 6}, {38, 0}, {24, 11}},
      {kFontEntry, {0, 6}, {0, 6}, {0, 6}, {0, 8}, {23, 0}, {0, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edit);
    Para para(Fixture());
    CTextPosition nonSticky = para.At(0, 6), sticky = para.At(0, 6), later = para.At(0, 8), laterFar = para.At(0, 13),
                  end = para.At(16);
    nonSticky.Track(false);
    sticky.Track(true);
    later.Track(false);
    laterFar.Track(false);
    end.Track(false);
    CTextPosition at = para.At(0, 6);
    at.Track(false);
    CCharAttributeSet plain;
    CCharAttributeSet font;
    font.fontId = 0x00010002;
    switch (c.edit) {
      case kSameText:
        ASSERT_EQ(at.InsertText(plain, "XYZ", 3), 1);
        break;
      case kRemove:
        // Bytes 6 to 10 go. Offset 8 was among them and falls back to 6, while 13 lay behind them
        // and becomes 8.
        ASSERT_EQ(at.DeleteBytes(5), 1);
        break;
      case kTab:
        ASSERT_EQ(at.InsertTab(plain), 1);
        EXPECT_EQ(at.Kind()->Code(), CTextElementKind::kTab);
        EXPECT_TRUE(at.Flags() & CTextPosition::kBeforeElement);
        break;
      case kOtherFont:
        ASSERT_EQ(at.InsertText(font, "XYZ", 3), 1);
        break;
      case kFontEntry:
        // The font block is added behind the letters, so offsets within the text keep their values
        // and only the end moves, by 7 to 23.
        ASSERT_EQ(at.SetFontId(0x00010002), 1);
        break;
    }
    EXPECT_EQ(Of(nonSticky), c.nonSticky);
    EXPECT_EQ(Of(sticky), c.sticky);
    EXPECT_EQ(Of(at), c.origin);
    EXPECT_EQ(Of(later), c.later);
    EXPECT_EQ(Of(laterFar), c.laterFar);
    EXPECT_EQ(end.RecordOffset(), c.end.record);
    EXPECT_EQ(end.Kind()->Code(), CTextElementKind::kParagraphEnd);
    // Tracking ends while the positions and the paragraph still exist.
    for (CTextPosition* p : {&nonSticky, &sticky, &later, &laterFar, &end, &at}) p->Untrack();
  }
}

TEST(TextInsertionTest, AFailedAllocationInsertsNothing) {
  // Blocks held in the cache could serve the insertion without an allocation, and the injected
  // fault would then not be reached.
  ASSERT_EQ(TextBlockCache::BlocksCached(), 0u);
  Para para(Fixture());
  Para neighbour(kEnd);  // keeps the block shared
  std::string text(40000, 'q');
  Bytes before = para.p->CopyText();
  CTextPosition watcher = para.At(16);
  watcher.Track(false);
  CTextPosition at = para.At(0, 6);
  CCharAttributeSet font;
  font.fontId = 9;
  for (uint64_t nth = 1; nth < 10; ++nth) {
    platform::ScopedFault fault(platform::Fault::kAllocation, nth);
    uint16_t done = at.InsertText(font, text.data(), static_cast<uint16_t>(text.size()));
    // No hit means the insertion needed fewer than nth allocations, so each of them has already
    // had its turn to fail.
    if (platform::FaultHitCount(platform::Fault::kAllocation) == 0) break;
    EXPECT_EQ(done, 0);
    EXPECT_EQ(para.p->CopyText(), before);
    EXPECT_EQ(watcher.RecordOffset(), 16);
    // Set anew so that each round begins at the same place, whatever the failed call did to the
    // position.
    at = para.At(0, 6);
  }
  watcher.Untrack();
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

TEST(TextInsertionTest, WideTextAnswersWhetherAnythingWentIn) {
  Para para(kEnd);
  CTextPosition at = para.At(0);
  const uint16_t abc[] = {'a', 'b', 'c'};
  // The size is given in bytes, 6 for three characters. They are stored as one-byte text, in the
  // same record that InsertText makes of abc.
  ASSERT_EQ(at.InsertWideText(CCharAttributeSet(), abc, sizeof abc), 1);
  EXPECT_EQ(para.p->CopyText(), (Bytes{0x02, 0, 5, 0, 'a', 'b', 'c', 5, 0, 0x01, 0, 0, 0}));
  EXPECT_EQ(at.InsertWideText(CCharAttributeSet(), abc, 0), 0);

  // A paragraph without room takes nothing, and says so.
  std::string fill(61420, 'x');
  CTextPosition start = para.At(0);
  // The letters join the abc record. 61423 characters with header, length word and paragraph end
  // use 61433 bytes, which leaves 6 below the limit.
  ASSERT_EQ(start.InsertText(CCharAttributeSet(), fill.data(), static_cast<uint16_t>(fill.size())), 1);
  uint16_t used = para.p->UsedBytes();
  // The font forces a separate record of 4 + 3 + 7 + 2 = 16 bytes, more than the 6 left. Plain
  // text would only have extended the existing record.
  CCharAttributeSet font;
  font.fontId = 3;
  CTextPosition end = para.At(0);
  ASSERT_TRUE(end.NextRecord());
  EXPECT_EQ(end.InsertWideText(font, abc, sizeof abc), 0);
  EXPECT_EQ(para.p->UsedBytes(), used);
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// An object anchored in the text, as frames and notes are.
class Anchored : public CAnchorableObject {
 public:
  uint16_t GetClassId() const override { return 0xFFF1; }
  CAnchorPosition* GetAnchor() override { return &anchor; }
  // The anchor is held by value, so the object keeps a copy of its own. The cast requires callers
  // to pass a CTextPosition.
  int SetAnchor(CAnchorPosition* position) override {
    anchor = *static_cast<CTextPosition*>(position);
    return 1;
  }
  CTextPosition anchor;
};

TEST(TextInsertionTest, AnchoredObjectsFollowThroughTheirNotifiers) {
  Para para(Fixture());
  CObjRef object;
  auto* anchored = new Anchored;
  object.AttachPointer(anchored->Handle());
  CTextPosition at = para.At(0, 8);
  // What follows the edits is the object's own anchor, which the checks below read; at only says
  // where it starts.
  anchored->SetTrackedAnchor(&at);
  ASSERT_NE(para.p->NotifierLists(), nullptr);
  EXPECT_EQ(para.p->NotifierLists()->List(0).Count(), 1u);

  CTextPosition edit = para.At(0, 6);
  ASSERT_EQ(edit.InsertText(CCharAttributeSet(), "XYZ", 3), 1);
  EXPECT_EQ(anchored->anchor.ByteOffset(), 11);
  // edit still stands at 6, before XYZ. The tab goes in there and the rest of the record moves to
  // offset 12, so the anchor, five bytes past the edit, comes to 4 + 5 = 9.
  ASSERT_EQ(edit.InsertTab(CCharAttributeSet()), 1);
  EXPECT_EQ(anchored->anchor.RecordOffset(), 12);
  EXPECT_EQ(anchored->anchor.ByteOffset(), 9);

  // Changes that move nothing answer where the anchor stands.
  edit.NotifyRecordChanged();
  edit.NotifyParagraphTouched();
  edit.NotifyParagraphChanged();
  EXPECT_EQ(anchored->anchor.RecordOffset(), 12);

  anchored->UntrackAnchor();
  // The anchor was the last notifier, and the paragraph gives up its lists along with it.
  EXPECT_EQ(para.p->NotifierLists(), nullptr);
}

}  // namespace
}  // namespace scx
