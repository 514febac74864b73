/*
 * Checks what stands in for something deleted, first as an object in a handle's version chain,
 * then as an element in a paragraph's text. The object tests work on the handle's chain of
 * versions, and those that make a Sample must let go of their reference and then delete the handle
 * themselves. The reading test differs: its handles come from a manager, which deletes them at the
 * end. The element tests insert a tombstone between records, then read it back through text
 * positions.
 */
#include "text/TombstoneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/DynString.h"
#include "format/appliers/CharAttributeSet.h"
#include "routing/Request.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/Paragraph.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;
using testing::VersionCount;

TEST(TombstoneObjectTest, ClassIdComesFromTheNearestLiveOlderVersion) {
  InstallTombstoneFactory();
  CObjRef ref = TakeCreation(new Sample(1));
  CObjectHandle* handle = ref.Handle();
  Sample* object = static_cast<Sample*>(handle->Current());

  {
    CTombstoneObject loose(*object);  // not in the chain: nothing older
    EXPECT_EQ(loose.GetClassId(), 0xFFFF);
    EXPECT_TRUE(loose.IsTombstone());
    EXPECT_EQ(loose.StoredCount(), object->StoredCount());
    EXPECT_EQ(loose.Handle(), handle);
  }

  // Two tombstones are stacked, so the search for a class id has to step over one dead version
  // before it reaches the Sample.
  object->MakeTombstone(kNoEntryNumber);
  object->MakeTombstone(kNoEntryNumber);
  CPersistentObject* newest = handle->GetNewestVersion();
  ASSERT_TRUE(newest->IsTombstone());
  ASSERT_TRUE(newest->OlderVersion()->IsTombstone());
  EXPECT_EQ(newest->GetClassId(), Sample::kClassId);
  // The reference is emptied before the handle is deleted, so its destructor has no handle left to
  // reach.
  ref.Clear();
  delete handle;
}

TEST(TombstoneObjectTest, SavingAVersionCopyChangesNothing) {
  InstallTombstoneFactory();
  RecordingHistory history;
  TestOwner owner(&history);
  CObjRef ref = TakeCreation(new Sample(1));
  CObjectHandle* handle = ref.Handle();
  handle->SetOwner(&owner);
  // The entry is opened before the value changes, so that the change leaves an older copy in the
  // chain for the tombstone to cover.
  history.AddEntry();
  static_cast<Sample*>(handle->Current())->SetValue(2);
  ref.Release();  // leaves a tombstone over the copy
  CPersistentObject* tombstone = handle->GetNewestVersion();
  ASSERT_TRUE(tombstone->IsTombstone());
  // Another entry follows the deletion, so the unchanged count below is measured at a point where
  // the history has moved on since the last version was made.
  history.AddEntry();
  int versions = VersionCount(handle);
  EXPECT_EQ(tombstone->SaveVersionCopy(), 0);
  tombstone->BeforeModify();
  EXPECT_EQ(VersionCount(handle), versions);
  delete handle;
}

TEST(TombstoneObjectTest, WritesItsTagOrItsClassByFormat) {
  InstallTombstoneFactory();
  CObjRef ref = TakeCreation(new Sample(1));
  CObjectHandle* handle = ref.Handle();
  {
    // The inner block ends the tombstone's life before the handle it refers to is deleted.
    CTombstoneObject tombstone(*static_cast<Sample*>(handle->Current()));
    struct Case {
      uint16_t format;
      // In format 10 the record type is a four-character tag, in format 15 the number 119.
      uint32_t type;
    } cases[] = {{10, RecordTag("RIP ")}, {15, 119}};
    for (const Case& c : cases) {
      testing::ByteStream stream(c.format);
      ASSERT_EQ(tombstone.Write(stream, WriteForm::kRecord), kStreamOk);
      ASSERT_EQ(stream.records.size(), 1u);
      EXPECT_EQ(stream.records[0].header.type, c.type) << c.format;
      // Nothing of its own after the base part: the body is its closing zero.
      EXPECT_EQ(stream.LastBody(), (std::vector<uint8_t>{0, 0})) << c.format;
    }
  }
  ref.Clear();
  delete handle;
}

TEST(TombstoneObjectTest, ReadsPastExtensionBlocksAsATombstone) {
  InstallTombstoneFactory();
  BindObjectLayerCreators();
  RecordingHistory history(false);
  TestOwner owner(&history);
  CObjectManager manager;
  owner.manager = &manager;
  for (uint16_t format : {uint16_t(10), uint16_t(15)}) {
    testing::ByteStream stream(format);
    owner.stream = &stream;
    stream.SetStreamOwner(&owner);
    stream.stamps.FindOrAdd(1);
    stream.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    testing::ByteStream::Record record;
    record.header.type = format >= kFirstCompactFormat ? 119 : RecordTag("RIP ");
    record.header.id = CObjectId{1, format};
    record.header.storedCount = 1;
    // A little-endian length of 3, then three bytes of block, then a zero length that ends the
    // blocks. The reader has to pass five bytes before it meets the end.
    record.body = {3, 0, 0xAA, 0xBB, 0xCC, 0, 0};
    stream.records.push_back(record);
    CObjRef held(manager.FindOrCreateHandle(CObjectId{1, format}, &owner));
    ASSERT_NE(held.Handle(), nullptr);
    CPersistentObject* read = held.Handle()->GetObject();
    ASSERT_NE(read, nullptr) << format;
    EXPECT_TRUE(read->IsTombstone());
    // It was read from a record and has no older version to take a class from.
    EXPECT_EQ(read->GetClassId(), kNoClassId);
    // The flag goes up before the reference is dropped. The history outlives the loop and the test
    // does not lower the flag again, so the second round and the final deletion run with it set.
    history.State().stampingFlags |= CHistoryState::kBusy;
    held.Clear();
  }
  manager.DeleteAllHandles();
}

// The reference is declared before the position, so the position is destroyed first, while the
// paragraph is still held.
struct Para {
  Para() : ref(CParagraph::Create()) { at.InitEmptyParagraph(ref.Handle()); }
  CObjRef ref;
  CTextPosition at;
};

TEST(TombstoneElementTest, TheElementsBytesDataAndPlace) {
  Para para;
  ASSERT_EQ(para.at.InsertText(CCharAttributeSet(), "ab", 2), 1);
  CTextPosition tomb = para.at;
  ASSERT_TRUE(tomb.NextRecord());
  ASSERT_EQ(tomb.InsertTombstone(CCharAttributeSet(), 5, 3, 2), 1);
  CTextPosition at;
  at.SetParagraph(para.ref.Handle());
  // The position starts on the paragraph's first record, so one step reaches the tombstone as the
  // second.
  ASSERT_TRUE(at.NextRecord());
  ASSERT_EQ(at.Kind()->Code(), CTextElementKind::kTombstone);
  const uint8_t* record = at.LockRecord();
  // The three inserted values are in the middle: 5 as a single byte at offset 4, then 3 and 2 as
  // little-endian words at offsets 5 and 7.
  EXPECT_EQ(std::vector<uint8_t>(record, record + 11),
            (std::vector<uint8_t>{0x12, 0x05, 0x07, 0x00, 0x05, 0x03, 0x00, 0x02, 0x00, 0x07, 0x00}));
  at.UnlockRecord();
  EXPECT_EQ(at.KindFlags(), 0x4018Cu);
  CDynString plain;
  at.Kind()->AppendPlainText(at, plain);
  EXPECT_EQ(plain.GetLength(), 0);
  EXPECT_EQ(at.Kind()->ApiTextSize(at), 0u);
  EXPECT_EQ(at.ElementObject(), nullptr);

  // Full form: the byte and the first value; short form: both as words.
  CRequest full;
  ASSERT_EQ(at.PutApiData(full, nullptr, false), 1);
  int16_t word = 0;
  ASSERT_TRUE(full.GetResultShort(2, &word));
  EXPECT_EQ(word, 5);
  ASSERT_TRUE(full.GetResultShort(3, &word));
  EXPECT_EQ(word, 3);
  CRequest brief;
  ASSERT_EQ(at.PutApiData(brief, nullptr, true), 1);
  const char* bytes = nullptr;
  ASSERT_TRUE(brief.GetResultString(0, &bytes));
  // The length 4 is given on both sides because the bytes contain zeros, which would otherwise end
  // the string early.
  EXPECT_EQ(std::string(bytes, 4), std::string("\x05\x00\x03\x00", 4));

  // Found from the paragraph's first record, its last, and the element.
  CTextPosition end;
  end.SetParagraph(para.ref.Handle());
  // Steps until there is no next record, which leaves the position on the last one.
  while (end.NextRecord()) {
  }
  CTextPosition start;
  start.SetParagraph(para.ref.Handle());
  // Each start is a copy, so the search moves the copy and leaves the original element position to
  // compare with.
  for (CTextPosition from : {start, at, end}) {
    uint8_t editor = 0;
    uint16_t first = 0, second = 0;
    ASSERT_TRUE(from.FindTombstone(editor, first, second));
    EXPECT_EQ(editor, 5);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(from.Equals(at));
  }
}

TEST(TombstoneElementTest, AParagraphWithoutOneFindsNone) {
  Para para;
  ASSERT_EQ(para.at.InsertText(CCharAttributeSet(), "ab", 2), 1);
  CTextPosition at;
  at.SetParagraph(para.ref.Handle());
  CTextPosition before = at;
  // The nines are marks that a failed search must leave alone, just as it must leave the position
  // where it was.
  uint8_t editor = 9;
  uint16_t first = 9, second = 9;
  EXPECT_FALSE(at.FindTombstone(editor, first, second));
  EXPECT_TRUE(at.Equals(before));
  EXPECT_EQ(editor, 9);
}

}  // namespace
}  // namespace scx
