/*
 * Checks how a manager hands out ids, finds handles by them, stores its own state, and makes
 * passes over its handles to write, load, delete or unmark them. An id pairs a clock stamp with a
 * 16 bit sequence number, so the tests run on a clock they set themselves. Giving a handle an
 * owner files it in that owner's manager, under a new id if it has none there. The later tests
 * link documents into a chain, in which a division can draw ids and lookups from its parent.
 */
#include "core/object/ObjectManager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "format/fonts/FontTable.h"
#include "platform/Clock.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

constexpr int64_t kNow = 1700000000;

class ObjectManagerTest : public ::testing::Test {
 protected:
  // Reads `now` at each call, so a test moves time by assigning to that member.
  platform::ScopedClock clock{[this] { return now; }};
  int64_t now = kNow;
};

TEST_F(ObjectManagerTest, SequenceRunsOneToZeroUnderOneStampThenTakesANewOne) {
  CObjectManager manager;
  CObjectId first = manager.NextObjectId();
  EXPECT_EQ(first.high, 1);
  EXPECT_EQ(first.low, static_cast<uint32_t>(kNow));
  CObjectId id;
  // The sequence starts at 1, so the 65536th id wraps the high part to 0 and still counts as
  // valid. The id after that one needs a new stamp.
  for (int i = 2; i <= 65536; ++i) id = manager.NextObjectId();
  EXPECT_EQ(id.high, 0);
  EXPECT_EQ(id.low, first.low);
  now += 1;
  CObjectId next = manager.NextObjectId();
  EXPECT_EQ(next.high, 1);
  EXPECT_EQ(next.low, static_cast<uint32_t>(kNow + 1));
}

TEST_F(ObjectManagerTest, RepeatedClockNeverRepeatsAnId) {
  CObjectManager manager;
  std::set<CObjectId> ids;
  std::set<uint32_t> stamps;
  // The clock stands still throughout. Three full runs of 65536 make 196608 ids, and the remaining
  // 3392 need a fourth stamp, hence the 4 expected below.
  for (int i = 0; i < 200000; ++i) {
    CObjectId id = manager.NextObjectId();
    ASSERT_TRUE(ids.insert(id).second) << i;
    stamps.insert(id.low);
  }
  // The second stamp of the second is moved back ten years, as stored files expect.
  EXPECT_TRUE(stamps.count(static_cast<uint32_t>(kNow) - CObjectManager::kStampStepBack));
  EXPECT_EQ(stamps.size(), 4u);
}

TEST_F(ObjectManagerTest, TextFormOfAnId) {
  // The high part comes first, in four hex digits, then the low part in eight. The literal is
  // split because a hex escape swallows all hex digits that follow it, so "\x01" joined to "0001"
  // would be read as one character.
  EXPECT_EQ(ObjectIdText(CObjectId{0x3A2B1C0D, 1}), std::string("\x01") + "00013a2b1c0d");
  EXPECT_EQ(ObjectIdText(CObjectId{0xFFFFFFFF, 0xFFFF}), std::string("\x01") + "ffffffffffff");
}

TEST_F(ObjectManagerTest, StoredStateRoundTripsAndAStampInTheFutureStaysBelowNewIds) {
  CObjectManager writer;
  now = kNow + 1000;  // the file was written by a clock ahead of ours
  writer.NextObjectId();
  std::vector<uint8_t> bytes;
  CRefSink sink{bytes};
  writer.WriteState(sink);
  EXPECT_EQ(bytes.size(), 4u + 2u + 7u + 2u);

  now = kNow;
  CObjectManager reader;
  // Goes in ahead of the two closing bytes: a length of 3, low byte first, then three bytes the
  // reader must step over without knowing them.
  bytes.insert(bytes.end() - 2, {3, 0, 'x', 'y', 'z'});  // an extension block from a newer writer
  ByteReader r(bytes);
  CRefSource source{r, kCurrentFormat, nullptr, &reader, nullptr};
  ASSERT_TRUE(reader.ReadState(source));
  EXPECT_TRUE(r.AtEnd());
  // The stored stamp lies 1000 seconds ahead of the clock, so the reader does not carry on from it
  // as its current id. It still has to remember it, because the next stamp must be higher even
  // though the clock reads less.
  EXPECT_TRUE(reader.CurrentId().IsNull());
  EXPECT_GT(reader.NextObjectId().low, static_cast<uint32_t>(kNow + 1000));

  // Cuts the closing two bytes in half; state that lacks its proper end must be refused.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  ByteReader shortReader(cut);
  CRefSource shortSource{shortReader, kCurrentFormat, nullptr, &reader, nullptr};
  EXPECT_FALSE(reader.ReadState(shortSource));
}

class OwnedObjectsTest : public ObjectManagerTest {
 protected:
  OwnedObjectsTest() { owner.manager = &manager; }
  CObjRef MakeOwned(CPersistentObject* object) {
    CObjRef ref = TakeCreation(object);
    // Setting the owner is what files the handle and gives it an id, so the constructor connects
    // the owner to the manager beforehand.
    ref.Handle()->SetOwner(&owner);
    return ref;
  }
  RecordingHistory history{false};
  TestOwner owner{&history};
  CObjectManager manager;
};

TEST_F(OwnedObjectsTest, OwnedObjectsGetIdsAndAreFoundByThem) {
  CObjRef a = MakeOwned(new Sample(1));
  CObjRef b = MakeOwned(new Sample(2));
  CObjectId idA = a.Handle()->Id();
  EXPECT_EQ(idA.high, 1);
  EXPECT_EQ(b.Handle()->Id().high, 2);
  EXPECT_EQ(manager.FindHandle(idA), a.Handle());
  CObjRef found;
  // The found reference carries a count of its own, and so must be released before `a` can be the
  // last holder.
  manager.GetRefById(idA, found);
  EXPECT_EQ(found.Get(), a.Get());
  EXPECT_EQ(a.Handle()->RefCount(), 2u);
  found.Release();
  manager.GetRefById(CObjectId{1, 99}, found);
  EXPECT_TRUE(found.IsEmpty());

  CObjectHandle* handle = a.Handle();
  a.Release();  // object and handle go, and leave the index
  EXPECT_EQ(manager.FindHandle(idA), nullptr);
  (void)handle;
}

TEST_F(OwnedObjectsTest, AnotherOwnerOfTheSameManagerTakesTheHandleUnderItsId) {
  CObjRef a = MakeOwned(new Sample(1));
  CObjectHandle* handle = a.Handle();
  const CObjectId id = handle->Id();
  TestOwner sharing{&history};
  sharing.manager = &manager;
  // References name a handle by its id, so moving between owners of one manager must not change
  // it.
  handle->SetOwner(&sharing);
  EXPECT_EQ(handle->Owner(), &sharing);
  EXPECT_EQ(handle->Id(), id);
  EXPECT_EQ(manager.FindHandle(id), handle);

  // An owner of another manager files it under an id of that manager.
  CObjectManager second;
  TestOwner elsewhere{&history};
  elsewhere.manager = &second;
  // The second manager also starts its sequence at 1, so the new id may equal the old one in
  // value. The checks therefore ask each manager for the handle and do not compare ids.
  handle->SetOwner(&elsewhere);
  EXPECT_EQ(manager.FindHandle(id), nullptr);
  EXPECT_EQ(second.FindHandle(handle->Id()), handle);
  // Needed at this point: `second` and `elsewhere` were declared after `a` and would otherwise be
  // destroyed first, with the handle still filed under them.
  a.Release();
}

class Stored : public Sample {
 public:
  Stored(uint16_t classId, std::vector<uint16_t>* log) : classId_(classId), log_(log) {}
  uint16_t GetClassId() const override { return classId_; }
  // Logs before it fails, so a failing object still shows up in the log. Calls for forms other
  // than the record are not logged.
  uint16_t Write(CObjectStream&, WriteForm form) override {
    if (form == WriteForm::kRecord) log_->push_back(classId_);
    return classId_ == failingClass ? 7 : 0;
  }
  // Shared by all instances; 0 means that none fails, as no object here has class 0.
  static inline uint16_t failingClass = 0;

 private:
  uint16_t classId_;
  std::vector<uint16_t>* log_;
};

TEST_F(OwnedObjectsTest, WriteAllObjectsWritesTreeNodesLastAndTheStampBeforeThem) {
  std::vector<uint16_t> log;
  std::vector<CObjRef> refs;
  for (uint16_t c : {155, 161, 5, 200, 33, 201, 34, 98, 137}) refs.push_back(MakeOwned(new Stored(c, &log)));
  CObjRef hidden = MakeOwned(new Stored(202, &log));
  hidden.Handle()->SetFlag(CObjectHandle::kNeverWritten);
  testing::FakeStream stream;
  EXPECT_EQ(manager.WriteAllObjects(stream), 0);
  // 200 and 201 keep their order of creation; 161 and 155 follow in reverse, though they were
  // created earlier. 5, 33, 34, 98 and 137 give no record, nor does 202, which is flagged as never
  // written.
  EXPECT_EQ(log, (std::vector<uint16_t>{200, 201, 161, 155}));

  log.clear();
  Stored::failingClass = 200;
  EXPECT_EQ(manager.WriteAllObjects(stream), 7);
  // The first error ends the pass and becomes its result, so 201 is not reached.
  EXPECT_EQ(log, std::vector<uint16_t>{200});
  Stored::failingClass = 0;
}

TEST_F(ObjectManagerTest, DeletingTheHandlesOfOneOwnerLeavesTheOthers) {
  CObjectManager manager;
  TestOwner mine(nullptr), theirs(nullptr);
  mine.manager = theirs.manager = &manager;
  CObjectHandle* a = manager.FindOrCreateHandle(CObjectId{0x10, 1}, &mine);
  CObjectHandle* b = manager.FindOrCreateHandle(CObjectId{0x10, 2}, &theirs);
  CObjectHandle* c = manager.FindOrCreateHandle(CObjectId{0x10, 3}, &mine);
  ASSERT_TRUE(a && b && c);
  // After this `a` and `c` dangle, so the checks ask by id and do not touch those pointers.
  manager.DeleteHandlesOwnedBy(&mine);
  EXPECT_EQ(manager.FindHandle(CObjectId{0x10, 1}), nullptr);
  EXPECT_EQ(manager.FindHandle(CObjectId{0x10, 2}), b);
  EXPECT_EQ(manager.FindHandle(CObjectId{0x10, 3}), nullptr);
  EXPECT_TRUE(manager.HasPending());
}

TEST_F(ObjectManagerTest, ClearWriteMarksResetsFontTablesAndPassFlagsAlongTheChain) {
  // The documents keep plain pointers to both tables, so the tables are declared first and outlive
  // them.
  CFontTable rootFonts;
  CFontTable divisionFonts;
  {
    CFontOverride bold;
    bold.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
    CFontOverride sized;
    sized.SetSize(0xC0000);
    testing::ByteStream stream(15);
    // Writing a font id raises the mark of the pool it draws on: bold uses the attribute pool, a
    // size the font pool. The two tables thus cover one pool each, and the asserts make sure there
    // is a mark to clear.
    rootFonts.WriteFontId(rootFonts.AddFont(bold), stream);
    divisionFonts.WriteFontId(divisionFonts.AddFont(sized), stream);
    ASSERT_EQ(rootFonts.WriteMark(CFontTable::kAttributePool), 1u);
    ASSERT_EQ(divisionFonts.WriteMark(CFontTable::kFontPool), 1u);
  }
  CObjRef root = testing::MakeDocument();
  testing::DocumentOf(root)->fonts = &rootFonts;
  CObjRef division = testing::MakeDocument(root, true);
  testing::DocumentOf(division)->fonts = &divisionFonts;
  CObjRef a = TakeCreation(new Sample);
  a.Handle()->SetOwner(testing::DocumentOf(division));
  a.Handle()->SetFlag(CObjectHandle::kWriteMark1 | CObjectHandle::kWriteMark3 | CObjectHandle::kSideStreamMark);

  // Called on the root alone, yet it must reach the division's table and the handle the division
  // owns. The side stream mark survives because a pass of its own clears it.
  testing::DocumentOf(root)->manager.ClearWriteMarks();
  EXPECT_EQ(rootFonts.WriteMark(CFontTable::kAttributePool), 0u);
  EXPECT_EQ(divisionFonts.WriteMark(CFontTable::kFontPool), 0u);
  EXPECT_FALSE(a.Handle()->HasFlag(CObjectHandle::kWriteMark1 | CObjectHandle::kWriteMark3));
  EXPECT_TRUE(a.Handle()->HasFlag(CObjectHandle::kSideStreamMark));
  testing::DocumentOf(root)->manager.ClearSideStreamMarks();
  EXPECT_FALSE(a.Handle()->HasFlag(CObjectHandle::kSideStreamMark));
  a.Release();
  division.Release();
}

TEST_F(ObjectManagerTest, DivisionTakingItsDataGetsIdsFromItsParentAndFindsThem) {
  CObjRef root = testing::MakeDocument();
  CObjRef division = testing::MakeDocument(root, true);
  testing::TestDocument* rootDoc = testing::DocumentOf(root);
  testing::TestDocument* divisionDoc = testing::DocumentOf(division);
  CObjRef inRoot = TakeCreation(new Sample(1));
  inRoot.Handle()->SetOwner(rootDoc);
  CObjRef inDivision = TakeCreation(new Sample(2));
  inDivision.Handle()->SetOwner(divisionDoc);
  EXPECT_EQ(inRoot.Handle()->Id().high, 1);
  EXPECT_EQ(inDivision.Handle()->Id().high, 2);
  EXPECT_EQ(rootDoc->manager.CurrentId(), divisionDoc->manager.CurrentId());
  EXPECT_EQ(divisionDoc->manager.FindHandle(inDivision.Handle()->Id()), inDivision.Handle());
  // Lookups climb from the division to its parent but do not go down: the root does not find the
  // division's object.
  EXPECT_EQ(divisionDoc->manager.FindHandle(inRoot.Handle()->Id()), inRoot.Handle());
  EXPECT_EQ(rootDoc->manager.FindHandle(inDivision.Handle()->Id()), nullptr);

  // A division with data of its own keeps its own ids.
  CObjRef own = testing::MakeDocument(root, false);
  CObjRef inOwn = TakeCreation(new Sample(3));
  inOwn.Handle()->SetOwner(testing::DocumentOf(own));
  EXPECT_EQ(inOwn.Handle()->Id().high, 1);
  // Both sequences start at 1 under the same clock, so this id may also exist in the division's
  // own manager. What matters is that it does not lead to the root's handle.
  EXPECT_NE(testing::DocumentOf(own)->manager.FindHandle(inRoot.Handle()->Id()), inRoot.Handle());
  // Objects go before the documents whose managers index them, and divisions before the root,
  // which its own destructor releases last.
  inOwn.Release();
  inRoot.Release();
  inDivision.Release();
  own.Release();
  division.Release();
}

TEST_F(ObjectManagerTest, PendingWalkerLoadsOnceTheRootIsReached) {
  testing::FakeStream stream;
  stream.records[0x21] = 1;
  CObjRef root = testing::MakeDocument();
  CObjRef division = testing::MakeDocument(root, true);
  testing::TestDocument* rootDoc = testing::DocumentOf(root);
  rootDoc->manager.FindOrCreateHandle(CObjectId{0x21, 1}, rootDoc);
  // The handle is pending in the root's manager, so the call on the division must neither load it
  // nor report the root as reached.
  EXPECT_EQ(testing::DocumentOf(division)->manager.LoadAllPendingFor(stream), 0);
  EXPECT_EQ(stream.reads, 0);  // the division's own manager has nothing pending
  EXPECT_EQ(rootDoc->manager.LoadAllPendingFor(stream), 1);
  EXPECT_EQ(stream.reads, 1);
  EXPECT_TRUE(rootDoc->readComplete);
  division.Release();
}

}  // namespace
}  // namespace scx
