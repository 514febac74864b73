/*
 * Checks the table that maps class ids and record tags to rows, and how reading a record picks a
 * creator from it. A record's type may be either an id or a tag, and both lead to the same row.
 * The creator bound to that row builds the object on the handle being read, or returns null, which
 * leaves the handle without one. Creators are bound in a table that outlives a test, so the
 * fixture unbinds what it bound. The creators below note their calls in a shared record that the
 * fixture resets.
 */
#include "core/object/ClassRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/object/ObjectManager.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

TEST(ClassRegistryTest, EveryRowIsFoundByIdAndByTag) {
  std::span<const CClassRow> rows = RegisteredClasses();
  ASSERT_EQ(rows.size(), 129u);
  std::set<uint32_t> tags;
  int marked = 0;
  for (const CClassRow& row : rows) {
    // Comparing addresses proves more than a match of values: a second row with the same id or tag
    // would make one of the two lookups return the wrong row.
    EXPECT_EQ(FindClassById(row.classId), &row) << row.classId;
    EXPECT_EQ(FindClassByTag(row.tag), &row) << row.classId;
    tags.insert(row.tag);
    marked += row.takesNewer ? 1 : 0;
  }
  EXPECT_EQ(tags.size(), 129u);
  EXPECT_EQ(marked, 39);
  EXPECT_EQ(FindClassByTag(RecordTag("Hold"))->classId, 133);
  EXPECT_EQ(FindClassById(217)->tag, RecordTag("DCap"));
  EXPECT_TRUE(FindClassById(217)->takesNewer);
  EXPECT_FALSE(FindClassById(119)->takesNewer);
}

// What the test creators saw.
struct Seen {
  int calls = 0;
  CPersistentObject* newer = nullptr;
};
Seen seen;

// Makes a Sample from the record, as every reading creator does.
CPersistentObject* SampleCreator(CReadContext& context) {
  ++seen.calls;
  seen.newer = context.newer;
  // The stored count of the open record goes into the new object, and the count held during
  // construction is given back once it exists.
  auto* object = new Sample(&context.handle, context.stream.CurrentRecord().storedCount);
  GiveBackConstructionCount(context.handle);
  return object;
}

// Records what it was given and makes nothing.
CPersistentObject* RecordingCreator(CReadContext& context) {
  ++seen.calls;
  seen.newer = context.newer;
  return nullptr;
}

// Fills only the second atom of the pair.
CPersistentObject* SecondAtomCreator(CReadContext& context) {
  context.atoms[1] = InternAtom("second atom only");
  return nullptr;
}

class RegistryReadTest : public ::testing::Test {
 protected:
  RegistryReadTest() {
    // The owner, stream and manager are tied together before any record is added, because a handle
    // loads its object through its owner later on.
    owner.manager = &manager;
    owner.stream = &stream;
    stream.SetStreamOwner(&owner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    InstallTombstoneFactory();
    seen = Seen{};
  }
  ~RegistryReadTest() override {
    // A creator left bound would reach the next test, and RowWithoutCreatorCreatesNothing depends
    // on an unbound row.
    for (uint16_t id : bound) BindReadingCreator(id, nullptr);
  }
  void Bind(uint16_t id, ReadingCreator creator) {
    ASSERT_TRUE(BindReadingCreator(id, creator));
    bound.push_back(id);
  }
  // A record of the given type for id 0x200/high.
  CObjectHandle* AddRecord(uint16_t high, uint32_t type, uint32_t storedCount = 1) {
    ByteStream::Record record;
    record.header.type = type;
    record.header.id = CObjectId{0x200, high};
    record.header.storedCount = storedCount;
    stream.records.push_back(record);
    return manager.FindOrCreateHandle(record.header.id, &owner);
  }

  RecordingHistory history{false};
  TestOwner owner{&history};
  ByteStream stream;
  CObjectManager manager;
  std::vector<uint16_t> bound;
};

TEST_F(RegistryReadTest, UnknownIdsAndTagsCreateNothing) {
  // Even with a creator in every row, ids outside the table make nothing.
  for (const CClassRow& row : RegisteredClasses()) Bind(row.classId, SampleCreator);
  uint16_t high = 1;
  // The values include numbers between and beyond the registered ids and a tag that no row has.
  for (uint32_t type : {2u, 98u, 156u, 170u, 218u, 0xFFFEu, RecordTag("Nope")}) {
    CObjectHandle* handle = AddRecord(high++, type);
    CObjRef ref(handle);
    EXPECT_EQ(handle->GetObject(), nullptr) << type;
    EXPECT_EQ(handle->GetNewestVersion(), nullptr) << type;
  }
  EXPECT_EQ(seen.calls, 0);
  EXPECT_FALSE(BindReadingCreator(218, SampleCreator));
  EXPECT_FALSE(BindReadingCreator(2, SampleCreator));
}

TEST_F(RegistryReadTest, RowWithoutCreatorCreatesNothing) {
  CObjectHandle* handle = AddRecord(1, 200);
  CObjRef ref(handle);
  EXPECT_EQ(handle->GetObject(), nullptr);
}

TEST_F(RegistryReadTest, LoadedHandleSettlesAtStoredCountLessOnePlusItsReferences) {
  Bind(204, SampleCreator);
  for (uint32_t type : {204u, RecordTag("TbPc")}) {
    for (uint32_t stored : {1u, 2u, 5u}) {
      // The extra 10 keeps the handles of the two passes apart: ids 1, 2 and 5 for the class id,
      // and 11, 12 and 15 for the tag.
      CObjectHandle* handle = AddRecord(static_cast<uint16_t>(stored + (type > 0xFFFF ? 10 : 0)), type, stored);
      CObjRef a(handle), b(handle);
      ASSERT_NE(handle->GetObject(), nullptr);
      // With a stored count of 5 and the two references a and b, the handle ends at 5 - 1 + 2 = 6.
      EXPECT_EQ(handle->RefCount(), stored - 1 + 2) << stored;
      EXPECT_EQ(handle->Current()->StoredCount(), static_cast<int32_t>(stored));
    }
  }
}

TEST_F(RegistryReadTest, MarkedRowGetsTheCurrentObjectUnlessItIsATombstone) {
  Bind(0, RecordingCreator);    // marked
  Bind(196, RecordingCreator);  // not marked
  Bind(204, SampleCreator);
  InstallTombstoneFactory();
  CObjRef live(AddRecord(1, 204));
  CObjRef dropped(AddRecord(2, kTombstoneClassId));
  ASSERT_NE(live.Handle()->GetObject(), nullptr);
  dropped.Handle()->GetObject();
  ASSERT_NE(dropped.Handle()->Current(), nullptr);
  ASSERT_TRUE(dropped.Handle()->Current()->IsTombstone());
  AddRecord(3, 0);
  // The open record has class 0 and stays open for all the reads below, which aim it at other
  // handles to vary the current object.
  stream.OpenRecord(stream.records.size() - 1);

  EXPECT_FALSE(ReadObjectFromRecord(stream, *live.Handle()));
  EXPECT_EQ(seen.newer, live.Handle()->Current());
  // The same current object is passed in, but row 196 is not marked, so its creator sees null.
  EXPECT_FALSE(ReadObjectByClassId(stream, *live.Handle(), live.Handle()->Current(), 196));
  EXPECT_EQ(seen.newer, nullptr);
  EXPECT_FALSE(ReadObjectByTag(stream, *live.Handle(), live.Handle()->Current(), RecordTag("Para")));
  EXPECT_EQ(seen.newer, live.Handle()->Current());
  // Set to a real object first, so that the null afterwards must come from the creator being
  // called for the tombstone.
  seen.newer = live.Handle()->Current();
  EXPECT_FALSE(ReadObjectFromRecord(stream, *dropped.Handle()));
  EXPECT_EQ(seen.newer, nullptr);
  // One call loads the Sample and four go to the recording creator.
  EXPECT_EQ(seen.calls, 5);  // with the Sample loaded first
}

TEST_F(RegistryReadTest, EachFilledAtomIsReleased) {
  Bind(58, SecondAtomCreator);
  CObjectHandle* handle = AddRecord(1, 58);
  CObjRef ref(handle);
  handle->GetObject();
  // The creator made no object and left the first atom unset, yet the second is released after the
  // read, so its text can no longer be found.
  EXPECT_EQ(FindAtom("second atom only"), kNoAtom);
}

}  // namespace
}  // namespace scx
