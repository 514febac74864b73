/*
 * Checks the stored forms of an object reference, the loading of objects on first use, and the
 * choice of an older version from a history. Reading a reference finds or creates a handle under
 * its id in the manager and leaves it pending, without an object. The object arrives later, either
 * when the handle is asked for it or when the manager works through its pending handles with a
 * given stream. Words filled from a stream own no count, so they are emptied with Clear and not
 * with Release.
 */
#include "core/object/ObjectHandle.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object/ObjectManager.h"
#include "core/object/ObjectStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::FakeStream;
using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

using Bytes = std::vector<uint8_t>;

// Reports a class id chosen by the test, because the class code in format 10 is derived from it.
class ClassSample : public CPersistentObject {
 public:
  explicit ClassSample(uint16_t id) : id_(id) {}
  uint16_t GetClassId() const override { return id_; }

 private:
  uint16_t id_;
};

Bytes WriteOld(const CObjectHandle* handle) {
  Bytes out;
  CRefSink sink{out, 10};
  CObjectHandle::WriteRef(handle, sink);
  return out;
}

TEST(ReferenceStreamTest, FormatTenWritesClassCodeAndFullId) {
  CObjRef ref = TakeCreation(new ClassSample(207));
  ref.Handle()->SetId(CObjectId{0x11223344, 0x0005});
  // Class 207 becomes code 18, then come the low and the high part of the id, each with its lowest
  // byte first: 2 + 4 + 2 = 8 bytes. An empty reference is the two byte mark alone.
  EXPECT_EQ(WriteOld(ref.Handle()), (Bytes{0x12, 0x00, 0x44, 0x33, 0x22, 0x11, 0x05, 0x00}));
  EXPECT_EQ(WriteOld(nullptr), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(ref.OldStoredSize(), 8u);
  EXPECT_EQ(NullObjRef().OldStoredSize(), 2u);
}

TEST(ReferenceStreamTest, FormatTenClassCodes) {
  struct Case {
    uint16_t classId, code;
  };
  // The mapping cannot be reversed: 210 and 214 share code 144, and 215, 216 and 218 share 185.
  // Others, such as 150 and 204, pass through unchanged.
  for (Case c : {Case{207, 18}, Case{216, 185}, Case{150, 150}, Case{40, 170}, Case{205, 170}, Case{206, 31},
                 Case{208, 28}, Case{209, 17}, Case{210, 144}, Case{214, 144}, Case{215, 185}, Case{217, 141},
                 Case{218, 185}, Case{186, 186}, Case{204, 204}, Case{0, 0}}) {
    EXPECT_EQ(OldReferenceClassCode(c.classId), c.code) << c.classId;
  }
}

TEST(ReferenceStreamTest, ReadingResolvesIdsThroughTheManager) {
  CObjectManager manager;
  Bytes bytes{0x12, 0x00, 0x44, 0x33, 0x22, 0x11, 0x05, 0x00, 0xFF, 0xFF};
  ByteReader reader(bytes);
  CRefSource source{reader, 10, nullptr, &manager, nullptr};
  CObjRef first;
  ASSERT_TRUE(first.Read(source));
  ASSERT_NE(first.Handle(), nullptr);
  EXPECT_EQ(first.Handle()->Id(), (CObjectId{0x11223344, 5}));
  EXPECT_EQ(first.Handle()->GetState(), CObjectHandle::State::kPending);
  EXPECT_EQ(manager.FindHandle(CObjectId{0x11223344, 5}), first.Handle());
  CObjRef second;
  ASSERT_TRUE(second.Read(source));
  EXPECT_TRUE(second.IsEmpty());
  EXPECT_TRUE(reader.AtEnd());
  first.Clear();  // references read from a stream carry no count
}

TEST(ReferenceStreamTest, CompactFormRoundTripsWithAndWithoutStampTable) {
  CObjRef a = TakeCreation(new Sample);
  CObjRef b = TakeCreation(new Sample);
  a.Handle()->SetId(CObjectId{0x3A2B1C0D, 1});
  b.Handle()->SetId(CObjectId{0x3A2B1C0D, 2});
  for (bool withTable : {false, true}) {
    CStampTable table;
    Bytes out;
    // Both ids share one low part. With a table each takes an index byte and the two byte high
    // part, 3 bytes; without one the first byte is 0 and the whole id follows, 7 bytes. The empty
    // reference takes 7 zero bytes either way.
    CRefSink sink{out, kCurrentFormat, withTable ? &table : nullptr};
    a.Write(sink);
    b.Write(sink);
    NullObjRef().Write(sink);
    if (withTable) {
      EXPECT_EQ(out, (Bytes{1, 1, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    } else {
      EXPECT_EQ(out, (Bytes{0, 0x0D, 0x1C, 0x2B, 0x3A, 1, 0, 0, 0x0D, 0x1C, 0x2B, 0x3A, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(a.StoredSize(kCurrentFormat, withTable ? &table : nullptr), withTable ? 3u : 7u);

    CObjectManager manager;
    ByteReader reader(out);
    // The table filled while writing has to be the one used for reading, since an index byte means
    // nothing without it.
    CRefSource source{reader, kCurrentFormat, withTable ? &table : nullptr, &manager, nullptr};
    CObjectHandle* read[3] = {};
    // The result tells whether the bytes could be read, not whether there is an object: the third
    // read succeeds and yields a null handle.
    for (auto*& h : read) ASSERT_TRUE(CObjectHandle::ReadRef(source, h));
    ASSERT_TRUE(read[0] && read[1]);
    EXPECT_EQ(read[0]->Id(), a.Handle()->Id());
    EXPECT_EQ(read[1]->Id(), b.Handle()->Id());
    EXPECT_EQ(read[2], nullptr);
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(ReferenceStreamTest, ShortOrUndefinedReferencesFail) {
  CObjectManager manager;
  struct Case {
    uint16_t format;
    Bytes bytes;
  };
  // In order: a class code cut in half, an id cut after two bytes, a full id cut after three, a
  // table index with no table, and no input. A failed read must leave the handle null and register
  // nothing, which the index check after the loop confirms.
  for (const Case& c :
       {Case{10, {0x12}}, Case{10, {0x12, 0, 0x44, 0x33}}, Case{15, {0, 1, 2, 3}}, Case{15, {5, 1, 0}}, Case{15, {}}}) {
    ByteReader reader(c.bytes);
    CRefSource source{reader, c.format, nullptr, &manager, nullptr};
    CObjectHandle* handle = nullptr;
    EXPECT_FALSE(CObjectHandle::ReadRef(source, handle)) << c.bytes.size();
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_TRUE(manager.Index().IsEmpty());
  // Skipping over a word that holds a reference read from a stream forgets
  // it without a count: such words never owned one.
  Bytes skip{0x12, 0x00, 0x44, 0x33, 0x22, 0x11, 0x05, 0x00, 0x12, 0x00, 0x44, 0x33, 0x22, 0x11, 0x05, 0x00};
  ByteReader reader(skip);
  CRefSource source{reader, 10, nullptr, &manager, nullptr};
  CObjRef word;
  ASSERT_TRUE(word.Read(source));
  CObjectHandle* read = word.Handle();
  uint32_t count = read->RefCount();
  EXPECT_TRUE(word.Skip(source));
  EXPECT_TRUE(word.IsEmpty());
  EXPECT_EQ(read->RefCount(), count);
  EXPECT_TRUE(reader.AtEnd());
}

class HandleLoadTest : public ::testing::Test {
 protected:
  HandleLoadTest() {
    owner.manager = &manager;
    owner.stream = &stream;
  }
  RecordingHistory history{false};
  TestOwner owner{&history};
  FakeStream stream;
  // As the last member it is destroyed first, while the stream, owner and history that its handles
  // may refer to still exist.
  CObjectManager manager;
};

TEST_F(HandleLoadTest, NeverLoadedHandleLoadsOnceOnFirstUse) {
  CObjectId id{0x10, 1};
  // The fake stream finds records by the low part of the id; the value is the stored count the
  // object arrives with.
  stream.records[0x10] = 2;
  CObjectHandle* handle = manager.FindOrCreateHandle(id, &owner);
  EXPECT_TRUE(manager.HasPending());
  CObjRef ref(handle);
  CPersistentObject* object = handle->GetObject();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(stream.reads, 1);
  EXPECT_EQ(stream.ownersSeen, std::vector<CObjectOwner*>{&owner});
  EXPECT_EQ(stream.owner, nullptr);  // the stream's owner is put back
  EXPECT_EQ(handle->GetObject(), object);
  EXPECT_EQ(stream.reads, 1);
  EXPECT_FALSE(manager.HasPending());
  // A successful load moves the handle from the pending handles to the loaded ones.
  EXPECT_EQ(manager.FirstLoaded(), handle);
  // Stored count 2 (one stored reference) minus one, plus this reference.
  EXPECT_EQ(handle->RefCount(), 2u);
  EXPECT_EQ(handle->GetState(), CObjectHandle::State::kSingle);
}

TEST_F(HandleLoadTest, HandleWhoseRecordIsMissingAnswersNone) {
  CObjectHandle* handle = manager.FindOrCreateHandle(CObjectId{0x99, 1}, &owner);
  EXPECT_EQ(handle->GetObject(), nullptr);
  EXPECT_EQ(stream.reads, 1);
  // A failed load is remembered: asking again gives null without a second read.
  EXPECT_EQ(handle->GetObject(), nullptr);
  EXPECT_EQ(stream.reads, 1);
}

TEST_F(HandleLoadTest, PendingLoadsGoThroughTheGivenStream) {
  stream.records[0x10] = 1;
  stream.records[0x11] = 1;
  // With no stream on the owner, the reads counted below must come from the stream passed in.
  owner.stream = nullptr;
  manager.FindOrCreateHandle(CObjectId{0x10, 1}, &owner);
  manager.FindOrCreateHandle(CObjectId{0x11, 1}, &owner);
  EXPECT_EQ(manager.LoadNextPending(stream), 1);
  EXPECT_EQ(stream.reads, 1);
  manager.LoadAllPending(stream);
  EXPECT_EQ(stream.reads, 2);
  EXPECT_EQ(manager.LoadNextPending(stream), 0);
}

TEST_F(HandleLoadTest, PendingHandleItsLoadLeavesPendingIsPassedOver) {
  // Without an owner the load files the handle nowhere: loading the next
  // pending handle must still come to an end.
  CObjectHandle* handle = manager.FindOrCreateHandle(CObjectId{0x99, 1}, nullptr);
  // The answer is 1 although no record exists for this id: it reports that a pending handle was
  // dealt with, not that an object was read. The handle must leave the pending ones even so, or
  // the next call would pick it again.
  EXPECT_EQ(manager.LoadNextPending(stream), 1);
  EXPECT_EQ(manager.LoadNextPending(stream), 0);
  EXPECT_EQ(manager.FirstLoaded(), handle);
  manager.FindOrCreateHandle(CObjectId{0x98, 1}, nullptr);
  manager.LoadAllPending(stream);
  EXPECT_FALSE(manager.HasPending());
  EXPECT_EQ(stream.reads, 2);
}

TEST(VersionSelectionTest, OlderSelectionShowsNewestVersionNotNewerSkippingHiddenAndExcluded) {
  RecordingHistory history;
  TestOwner owner(&history);
  CObjRef ref = TakeCreation(new Sample(1));
  CObjectHandle* handle = ref.Handle();
  handle->SetOwner(&owner);
  for (int v = 2; v <= 5; ++v) {
    history.AddEntry();
    static_cast<Sample*>(handle->Current())->SetValue(v);
  }
  // Versions: entry 1 holds 1, entry 2 holds 2, ... entry 5 holds 5.
  // Moving the position makes handles select again.
  auto valueAt = [&](uint32_t selected) {
    // The detour over 0 makes even repeated calls with the same number count as a move. Without it
    // the second call for 3 could answer with the version picked before hideCount changed.
    history.Select(0);
    handle->GetObject();
    history.Select(selected);
    return static_cast<Sample*>(handle->GetObject())->value;
  };
  // Selection 3 falls back step by step: to 2 once entry 3 is hidden, and to 1 once entry 2 is
  // excluded as well. Selections 4 and newest keep their own entries throughout.
  EXPECT_EQ(valueAt(3), 3);
  history.Entry(3)->hideCount = 1;
  EXPECT_EQ(valueAt(3), 2);
  history.Entry(2)->flags |= CHistoryEntry::kExcluded;
  EXPECT_EQ(valueAt(4), 4);
  EXPECT_EQ(valueAt(3), 1);
  EXPECT_EQ(valueAt(kNewestVersion), 5);
  EXPECT_EQ(handle->GetOldestVersionNumber(), 1u);
  history.Select(kNewestVersion);
  // Gives up the count without releasing it, so the explicit delete alone ends the handle.
  // Otherwise the destructor of `ref` would later reach a handle that is gone.
  ref.Clear();
  delete handle;
}

}  // namespace
}  // namespace scx
