/*
 * Checks text records byte by byte, and the positions and ranges that stand in them. The tests
 * build paragraphs from literal record bytes, act on them through CTextPosition or CTextRange, and
 * compare the resulting bytes and offsets. A text record has a four-byte header that ends in a
 * 16-bit length, then its characters, an optional attribute area and the length again. Attribute
 * edits thus move the records behind them, and tracked positions must follow. Record arguments are
 * byte offsets in the paragraph, not record numbers.
 */
#include "text/TextPosition.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/Paragraph.h"
#include "text/TextChange.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

// A paragraph made straight from record bytes.
struct Para {
  explicit Para(const Bytes& records) : ref(CParagraph::Create()), p(CParagraph::FromHandle(ref.Handle())) {
    EXPECT_EQ(p->InsertBytes(0, static_cast<uint32_t>(records.size()), false, records.data()), 1);
  }
  // 0xFFFF means that no byte offset was given and leaves the position where SetRecordAtStart puts
  // it.
  CTextPosition At(uint16_t record, uint16_t byte = 0xFFFF) const {
    CTextPosition position;
    position.SetParagraph(ref.Handle());
    position.SetRecordAtStart(record);
    if (byte != 0xFFFF) position.SetByteOffset(byte);
    return position;
  }
  CObjRef ref;
  CParagraph* p;
};

const Bytes kEnd = {0x01, 0, 0, 0};
// The length counts what follows the header: 3 characters and 2 bytes of trailing length make 5.
// The record takes 4 + 5 = 9 bytes, so one placed after it starts at 9.
const Bytes kAbc = {0x02, 0, 0x05, 0, 'a', 'b', 'c', 0x05, 0};

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TextRecordTest, AFontEntryGoesBetweenTheTextAndTheTrailer) {
  Para para(Join({kAbc, kEnd}));
  CTextPosition at = para.At(0);
  EXPECT_EQ(at.Kind()->Code(), CTextElementKind::kText);
  EXPECT_EQ(at.ByteOffset(), 4);
  EXPECT_EQ(at.PayloadEnd(), 7);
  // The entry is a type byte and a four-byte id, low byte first, and the area closes with its own
  // length, 5 + 2 = 7. The record's length becomes 3 + 7 + 2 = 12 and the kind byte gains 0x80.
  // The characters still end at 7.
  ASSERT_EQ(at.SetFontId(0x00010002), 1);
  EXPECT_EQ(para.p->CopyText(),
            Join({{0x82, 0, 0x0C, 0, 'a', 'b', 'c', 0x01, 0x02, 0, 0x01, 0, 0x07, 0, 0x0C, 0}, kEnd}));
  EXPECT_TRUE(at.Flags() & CTextPosition::kHasAttributes);
  EXPECT_EQ(at.PayloadEnd(), 7);
  EXPECT_EQ(at.AttributeMask(), 0x1);
  uint32_t id = 0;
  EXPECT_TRUE(at.GetFontId(id));
  EXPECT_EQ(id, 0x00010002u);

  // Setting it again changes no size; 0 takes the entry away.
  ASSERT_EQ(at.SetFontId(0x00010002), 1);
  EXPECT_EQ(para.p->UsedBytes(), 20);
  ASSERT_EQ(at.SetFontId(0), 1);
  EXPECT_EQ(para.p->CopyText(), Join({kAbc, kEnd}));
  EXPECT_FALSE(at.Flags() & CTextPosition::kHasAttributes);
}

TEST(TextRecordTest, ATabGrowsTrailerAndAreaOfItsOwn) {
  Para para(Join({{0x04, 0, 0, 0}, kEnd}));
  CTextPosition at = para.At(0);
  // A bare tab is a header with length 0 and no trailing length. The font adds 5 + 2 bytes of
  // attributes and 2 of trailer, so the length is 9 and the record takes 13 bytes; PrevRecord must
  // get from 13 back to 0.
  ASSERT_EQ(at.SetFontId(0x00010002), 1);
  Bytes text = para.p->CopyText();
  ASSERT_EQ(text.size(), 17u);
  EXPECT_EQ(Bytes(text.begin(), text.begin() + 13), (Bytes{0x84, 0, 9, 0, 1, 2, 0, 1, 0, 7, 0, 9, 0}));
  CTextPosition end = para.At(13);
  EXPECT_EQ(end.Kind()->Code(), CTextElementKind::kParagraphEnd);
  EXPECT_TRUE(end.PrevRecord());
  EXPECT_EQ(end.RecordOffset(), 0);
  at.RemoveAllAttributes();
  EXPECT_EQ(para.p->CopyText(), Join({{0x04, 0, 0, 0}, kEnd}));
}

TEST(TextRecordTest, EntriesStayInTypeOrder) {
  Para para(Join({kAbc, kEnd}));
  CTextPosition at = para.At(0);
  ASSERT_EQ(at.SetFontId(7), 1);
  ASSERT_EQ(at.AddCharSet(1252), 1);
  EXPECT_EQ(at.AddCharSet(1250), 0);  // present already
  uint8_t language[8] = {1, 0, 1, 0, 1, 0, 9, 4};
  ASSERT_EQ(at.SetAttribute(true, 5, language, 8), 1);
  ASSERT_EQ(at.SetRevision(1), 1);
  EXPECT_EQ(at.GetRevision(), 1);
  // A revision already present stays: the call answers 1, but the value read back is still 1, not
  // 3.
  EXPECT_EQ(at.SetRevision(3), 1);
  EXPECT_EQ(at.GetRevision(), 1);
  Bytes text = para.p->CopyText();
  // Types 1, 2, 5, 8 after the characters.
  EXPECT_EQ(text[7], 1);
  // The font entry takes 5 bytes, the character set 2 and the language 9, which gives starts at 7,
  // 12, 14 and 23. Type n sets bit n - 1 of the mask: types 1, 2, 5 and 8 make 0x93.
  EXPECT_EQ(text[12], 2);
  EXPECT_EQ(text[14], 5);
  EXPECT_EQ(text[23], 8);
  EXPECT_EQ(at.AttributeMask(), 0x93);
  EXPECT_EQ(at.GetCharSet(), 1252);
  at.RemoveAllAttributes();
  EXPECT_EQ(para.p->CopyText(), Join({kAbc, kEnd}));
}

TEST(TextRecordTest, AnEntryThatWouldReachTheLimitIsRefused) {
  // One text record of 61423 characters.
  const uint16_t length = 61423 + 2;
  Bytes record(length + 4, 'x');
  record[0] = 0x02;
  record[1] = 0;
  record[2] = record[length + 2] = static_cast<uint8_t>(length);
  record[3] = record[length + 3] = static_cast<uint8_t>(length >> 8);
  Para para(Join({record, kEnd}));
  ASSERT_EQ(para.p->UsedBytes(), 61433);
  CTextPosition at = para.At(0);
  EXPECT_EQ(at.SetFontId(3), 0);  // 61433 + 7 reaches the limit
  EXPECT_EQ(para.p->UsedBytes(), 61433);
  EXPECT_EQ(at.AttributeMask(), 0);
}

TEST(TextPositionTest, OrderOfPositionsAtAnElement) {
  Para para(Join({{0x04, 0, 0, 0}, kAbc, kEnd}));
  CTextPosition before = para.At(0);
  CTextPosition after = before;
  after.ToRecordEnd();
  EXPECT_TRUE(before.IsBefore(after));
  EXPECT_FALSE(after.IsBefore(before));
  EXPECT_FALSE(before.IsBefore(para.At(0)));
  EXPECT_TRUE(before.IsBeforeOrAt(para.At(0)));
  EXPECT_FALSE(after.Equals(before));
  CTextPosition text = para.At(4);
  EXPECT_TRUE(after.IsBefore(text));
  // In a later record the distance is the bytes left in the position's.
  text.SetByteOffset(5);
  CTextPosition limit = para.At(13);
  // The earlier position is the argument. From byte 5 to the payload end at 7 is 2; from the start
  // to the end of a tab without payload counts as 1.
  EXPECT_EQ(limit.BytesUntil(text), 2);
  EXPECT_EQ(after.BytesUntil(before), 1);
}

TEST(TextPositionTest, CopiesAreNotTrackedAssignmentKeepsTracking) {
  Para para(Join({kAbc, kEnd}));
  CTextPosition tracked = para.At(0);
  tracked.Track(true);
  CTextPosition copy(tracked);
  EXPECT_FALSE(copy.IsTracked());
  EXPECT_FALSE(copy.IsSticky());
  CTextPosition other = para.At(9);
  tracked = other;
  EXPECT_TRUE(tracked.IsTracked());
  EXPECT_TRUE(tracked.IsSticky());
  EXPECT_EQ(tracked.RecordOffset(), 9);
  tracked.Untrack();
}

TEST(TextPositionTest, DestroyingTheParagraphDetachesItsTrackedPositions) {
  // Declared outside the block so that it outlives the paragraph and can be looked at after being
  // detached.
  CTextPosition tracked;
  {
    Para para(Join({kAbc, kEnd}));
    tracked = para.At(0);
    tracked.SetByteOffset(6);
    tracked.Track(false);
    EXPECT_EQ(tracked.Paragraph(), para.p);
  }
  EXPECT_TRUE(tracked.IsEmpty());
  EXPECT_EQ(tracked.RecordOffset(), 0);
  EXPECT_EQ(tracked.ByteOffset(), 0);
}

TEST(TextPositionTest, AttributeEditsShiftPositionsInLaterRecords) {
  Para para(Join({kAbc, kAbc, kEnd}));
  CTextPosition second = para.At(9);
  second.SetByteOffset(6);
  second.Track(false);
  CTextPosition end = para.At(18);
  end.Track(false);
  CTextPosition first = para.At(0);
  // The font makes the first record 7 bytes longer, so 9 becomes 16 and 18 becomes 25. The byte
  // offset counts from the record's start and stays 6.
  ASSERT_EQ(first.SetFontId(0x00010002), 1);
  EXPECT_EQ(second.RecordOffset(), 16);
  EXPECT_EQ(second.ByteOffset(), 6);
  EXPECT_EQ(end.RecordOffset(), 25);
  ASSERT_EQ(first.SetFontId(0), 1);
  EXPECT_EQ(second.RecordOffset(), 9);
  EXPECT_EQ(end.RecordOffset(), 18);
  second.Untrack();
  end.Untrack();
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

TEST(TextRangeTest, AnEndAtARecordEndMovesToTheNextRecordsStart) {
  Para para(Join({kAbc, kAbc, kEnd}));
  CTextPosition endOfFirst = para.At(0);
  endOfFirst.ToRecordEnd();
  CTextPosition startOfSecond = para.At(9);
  CTextRange range;
  // The ends are passed in reverse. The end of the first record turns into the start of the
  // second, so both ends meet at 9 and the range is empty.
  range.InitOrdered(nullptr, startOfSecond, endOfFirst);
  EXPECT_TRUE(range.start.Equals(startOfSecond));
  EXPECT_TRUE(range.end.Equals(startOfSecond));

  CTextPosition inside = para.At(9, 5);
  range.InitOrdered(nullptr, inside, para.At(0, 5));
  EXPECT_EQ(range.start.ByteOffset(), 5);
  EXPECT_EQ(range.end.RecordOffset(), 9);
  // Locate answers 1 before the range, 2 inside it, 3 after it and 0 for a position in an
  // unrelated paragraph.
  EXPECT_EQ(range.Locate(para.At(0)), 1);
  EXPECT_EQ(range.Locate(para.At(9, 4)), 2);
  EXPECT_EQ(range.Locate(para.At(18)), 3);
  Para other(kEnd);
  EXPECT_EQ(range.Locate(other.At(0)), 0);
  range.InitEmpty();
  EXPECT_TRUE(range.start.IsEmpty());
}

TEST(TextRecordTest, RecordComparisonsAndElementData) {
  Para para(Join({kAbc,
                  kAbc,
                  {0x0C, 0, 10, 0, 1, 0, 2, 0, 7, 0, 4, 0, 10, 0},
                  {0x12, 0, 7, 0, 5, 0x34, 0x12, 0x78, 0x56, 7, 0},
                  kEnd}));
  CTextPosition first = para.At(0), second = para.At(9);
  EXPECT_TRUE(first.RecordsEqual(second, false));
  ASSERT_EQ(second.SetFontId(4), 1);
  EXPECT_FALSE(first.RecordsEqual(second, false));
  ASSERT_EQ(first.SetFontId(4), 1);
  // The font entries have made both text records 16 bytes long, so the second starts at 16, the
  // number record at 32 and the next one at 32 + 14 = 46. The text is locked while raw pointers
  // into it are in use.
  const uint8_t* text = para.p->LockText();
  EXPECT_TRUE(CTextPosition::AttributeListsEqual(text, text + 16));
  para.p->UnlockText();

  CTextPosition number = para.At(32);
  uint16_t value = 0;
  ASSERT_TRUE(number.GetParaNumberValue(value));
  EXPECT_EQ(value, 7);
  CTextPosition tomb = para.At(46);
  uint8_t editor = 0;
  uint16_t v1 = 0, v2 = 0;
  ASSERT_TRUE(tomb.GetTombstoneData(editor, v1, v2));
  EXPECT_EQ(editor, 5);
  EXPECT_EQ(v1, 0x1234);
  EXPECT_EQ(v2, 0x5678);
  EXPECT_FALSE(first.GetTombstoneData(editor, v1, v2));

  first.SetParagraphMark(true);
  EXPECT_TRUE(first.GetParagraphMark());
  // An edit clears the mark while the switch is on.
  ASSERT_EQ(first.SetFontId(5), 1);
  EXPECT_FALSE(first.GetParagraphMark());
}

}  // namespace
}  // namespace scx
