// The record bodies of the linked classes, byte for byte, and their read
// back: each object read from its record writes the same record again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ContainerList.h"
#include "core/object/Holders.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using testing::RecordingHistory;
using testing::Sample;
using testing::TakeCreation;
using testing::TestOwner;

using Bytes = std::vector<uint8_t>;

// Shared by the ids of the objects made here. The constructor enters it in the stamp tables of
// both streams before anything is written, so a compact reference has the same bytes in the first
// writing and in the read back.
constexpr uint32_t S = 0x5F5E1000;

// A named tree class of its own, read through a test row.
class Branch : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 204;
  Branch() = default;
  Branch(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {}
  uint16_t GetClassId() const override { return kClassId; }
  // Branch adds no fields of its own. The lambda asks the base for its fields alone, so the record
  // is framed once, under this class's tag or id, around the body the base writes.
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    return WriteRecordPart(stream, form, RecordTag("TbPc"), *this,
                           [&] { CNamedTreeObject::Write(stream, WriteForm::kFields); });
  }
};

// The stored count must come from the record being read, because TearDown compares both the
// object's stored count and the handle's count with the header.
CPersistentObject* SampleCreator(CReadContext& context) {
  auto* object = new Sample(&context.handle, context.stream.CurrentRecord().storedCount);
  GiveBackConstructionCount(context.handle);
  return object;
}

// Runs each test once per stream format. Check writes an object into stream, compares the record
// with bytes spelled out by hand and queues a copy; after the test body TearDown loads each queued
// record through readManager and writes it to readBack, where it must come out the same.
class StoredBodiesTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  // Sample and Branch are classes of the tests, so their creators are bound here by hand. Object 9
  // gets a record without ever passing through Check: the bodies refer to it, and the read back
  // needs a record to find under that id.
  StoredBodiesTest() : stream(GetParam()), readBack(GetParam()) {
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(Sample::kClassId, SampleCreator);
    BindReadingCreator(Branch::kClassId, &CreateFromStreamOf<Branch>);
    stream.stamps.FindOrAdd(S);
    readBack.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    target = Make(new Sample, 9);
    AddRecordOf(9, Sample::kClassId, RecordTag("BrPc"));
  }
  // The bindings are not part of the fixture and would outlast it. They are undone here and not in
  // TearDown, which still needs both creators to load the records.
  ~StoredBodiesTest() override {
    BindReadingCreator(Sample::kClassId, nullptr);
    BindReadingCreator(Branch::kClassId, nullptr);
  }
  bool Compact() const { return GetParam() >= kFirstCompactFormat; }
  // The number must be unique within a test, since references and records name an object by S and
  // this number alone.
  CObjRef Make(CPersistentObject* object, uint16_t high) {
    CObjRef ref = TakeCreation(object);
    ref.Handle()->SetId(CObjectId{S, high});
    return ref;
  }
  // The stored reference to S/h (0: none) in the stream's format.
  Bytes Ref(uint16_t high, uint16_t classCode) const {
    // Compact form: Ref(9) is 1, 9, 0, while the null reference takes seven zero bytes. Only the
    // low byte of the number is kept, so the tests must use numbers below 256.
    if (Compact()) return high ? Bytes{1, static_cast<uint8_t>(high), 0} : Bytes(7, 0);
    if (!high) return Bytes{0xFF, 0xFF};
    Bytes out;
    // Full form: class code, stamp and number, 2 + 4 + 2 = 8 bytes, against two bytes of 0xFF for
    // null. The class code is that of the object referred to, not of the one being written.
    PutU16(out, classCode);
    PutU32(out, S);
    PutU16(out, high);
    return out;
  }
  // The body stays empty; a caller that needs one sets it on the last record before the object is
  // loaded.
  void AddRecordOf(uint16_t high, uint16_t classId, uint32_t tag) {
    ByteStream::Record record;
    record.header.type = Compact() ? classId : tag;
    record.header.id = CObjectId{S, high};
    record.header.storedCount = 2;
    stream.records.push_back(record);
  }
  // Writes the object as a record and checks its type and body.
  void Check(const CObjRef& ref, uint16_t classId, uint32_t tag, const Bytes& body) {
    ref.Handle()->GetObject();
    CPersistentObject* object = ref.Handle()->Current();
    // A failed ASSERT leaves Check alone: the calling test goes on, and the record is not queued
    // for the read back.
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->Write(stream, WriteForm::kRecord), kStreamOk);
    const ByteStream::Record& written = stream.records.back();
    EXPECT_EQ(written.header.type, Compact() ? classId : tag) << classId;
    EXPECT_EQ(written.body, body) << classId;
    EXPECT_EQ(written.header.id, ref.Handle()->Id());
    // Queued as a copy, so the expected bytes do not depend on what later writes do to the
    // stream's records.
    checked.push_back(written);
  }
  // Reads each checked object back from its record: it writes the same
  // record again.
  void TearDown() override {
    for (const ByteStream::Record& written : checked) {
      // The references held by the test body are gone by now, so the count checked below includes
      // no leftover from them.
      CObjRef read(readManager.FindOrCreateHandle(written.header.id, &readOwner));
      read.Handle()->GetObject();
      CPersistentObject* copy = read.Handle()->Current();
      ASSERT_NE(copy, nullptr) << written.header.type;
      // Loaded through its creator: the stored count, less one, plus the one plain reference.
      EXPECT_EQ(copy->StoredCount(), static_cast<int32_t>(written.header.storedCount));
      EXPECT_EQ(read.Handle()->RefCount(), written.header.storedCount - 1 + 1) << written.header.type;
      // Goes to a second stream, so that the records still to be read in the first one stay as
      // they were.
      ASSERT_EQ(copy->Write(readBack, WriteForm::kRecord), kStreamOk);
      EXPECT_EQ(readBack.records.back().body, written.body) << "read back " << written.header.type;
      EXPECT_EQ(readBack.records.back().header.type, written.header.type);
    }
  }

  std::vector<ByteStream::Record> checked;
  ByteStream stream;
  ByteStream readBack;
  RecordingHistory history{false};
  // Keeps the address of history, which is therefore declared before it. The manager and the
  // stream are filled in by the constructor's body.
  TestOwner readOwner{&history};
  CObjectManager readManager;
  // Declared last and so destroyed first, while the manager and the streams still exist.
  CObjRef target;
};

TEST_P(StoredBodiesTest, HoldersAndLists) {
  uint16_t holdCode = 133, sampleCode = Sample::kClassId;
  CObjRef holder = Make(new CListHolder, 1);
  CObjRef a = Make(new CHold(target.Handle()), 2);
  CObjRef b = Make(new CHold(target.Handle()), 3);
  auto* list = static_cast<CListHolder*>(holder.Handle()->GetObject());
  // The order of the two calls fixes the expected links: a is first with b as its next, and b is
  // last with a as its previous.
  list->List().Append(static_cast<CHold*>(a.Handle()->GetObject()));
  list->List().Append(static_cast<CHold*>(b.Handle()->GetObject()));
  // A hold's body is next, previous, held. Compact, a gives 1, 3, 0, then seven zeros, then 1, 9,
  // 0: 13 bytes. In the full form it takes 8 + 2 + 8 = 18.
  Check(a, 133, RecordTag("Hold"), Cat({Ref(3, holdCode), Ref(0, 0), Ref(9, sampleCode)}));
  Check(b, 133, RecordTag("Hold"), Cat({Ref(0, 0), Ref(2, holdCode), Ref(9, sampleCode)}));
  if (Compact()) { EXPECT_EQ(Cat({Ref(2, holdCode), Ref(3, holdCode)}), (Bytes{1, 2, 0, 1, 3, 0})); }
  Check(holder, 169, RecordTag("HTHr"), Cat({Ref(2, holdCode), Ref(3, holdCode)}));

  CObjRef empty = Make(new CListHolder, 4);
  // An empty list head is the null reference alone (7 zero bytes compact).
  Check(empty, 169, RecordTag("HTHr"), Ref(0, 0));
  if (Compact()) { EXPECT_EQ(Ref(0, 0), Bytes(7, 0)); }

  CObjRef single = Make(new CRefHolder, 5);
  static_cast<CRefHolder*>(single.Handle()->GetObject())->SetHeld(target.Handle());
  Check(single, 90, RecordTag("HHld"), Cat({Ref(9, sampleCode), Bytes{0, 0}}));

  // The foundry's fixed holders end with their reference, under their own
  // tags (no reading creators yet, so they are not read back).
  CObjRef counted = Make(new CObjectRef, 6);
  static_cast<CObjectRef*>(counted.Handle()->GetObject())->SetHeld(target.Handle());
  CObjRef weak = Make(new CWeakObjectRef, 7);
  static_cast<CWeakObjectRef*>(weak.Handle()->GetObject())->SetHeld(target.Handle());
  struct Fixed {
    const CObjRef& ref;
    uint16_t classId;
    uint32_t tag;
  };
  for (const Fixed& fixed : {Fixed{counted, 205, RecordTag("VPtr")}, Fixed{weak, 40, RecordTag("VQtr")}}) {
    // Written without Check, which would queue the record for loading in TearDown.
    ASSERT_EQ(fixed.ref.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    EXPECT_EQ(stream.records.back().header.type, Compact() ? fixed.classId : fixed.tag);
    EXPECT_EQ(stream.records.back().body, Ref(9, sampleCode)) << fixed.classId;
  }
}

TEST_P(StoredBodiesTest, ContainerListsNotifiersTreesAndTombstones) {
  uint16_t holdCode = 133, sampleCode = Sample::kClassId;
  CObjRef containers = Make(new CContainerList(target.Handle()), 1);
  CObjRef notes = Make(new CNoteContainerList(target.Handle(), 0x1234), 2);
  CObjRef element = Make(new CHold(target.Handle()), 3);
  static_cast<CContainerList*>(containers.Handle()->GetObject())
      ->Elements()
      .Append(static_cast<CHold*>(element.Handle()->GetObject()));
  // The three references of a hold come first, then the first and last element of the inner list,
  // then two zero bytes. With a single element both list references name object 3.
  Bytes listPart = Cat({Ref(0, 0), Ref(0, 0), Ref(9, sampleCode), Ref(3, holdCode), Ref(3, holdCode), Bytes{0, 0}});
  Check(containers, 100, RecordTag("LtLt"), listPart);
  Check(element, 133, RecordTag("Hold"), Cat({Ref(0, 0), Ref(0, 0), Ref(9, sampleCode)}));
  // The inner list is empty here, so one null reference stands where the list above has two. The
  // 0x1234 given at creation closes the body as four bytes, lowest first: 34 12 00 00.
  Check(notes, 93, RecordTag("FtLt"),
        Cat({Ref(0, 0), Ref(0, 0), Ref(9, sampleCode), Ref(0, 0), Bytes{0, 0}, Bytes{0x34, 0x12, 0, 0}}));

  // Create builds the object itself, so Make is bypassed and the id has to be set separately
  // before the record is written.
  CObjRef notifier(CNotifier::Create(target.Handle(), &CAnchorableObject::OnAnchorTextChanged));
  notifier.Handle()->SetId(CObjectId{S, 4});
  Check(notifier, 129, RecordTag("Ntfy"), Cat({Ref(0, 0), Ref(0, 0), Ref(9, sampleCode), Bytes{2, 0, 0, 0}}));

  CObjRef tree = Make(new Branch, 5);
  // After four null references comes a 16-bit size of what follows, then the name with its own
  // length. Without a name that is 2, then a length of 0; for "Ab" below it is 4, then the length
  // 2 and two letters.
  Bytes unnamed = Cat({Ref(0, 0), Ref(0, 0), Ref(0, 0), Ref(0, 0), Bytes{2, 0, 0, 0}});
  Check(tree, Branch::kClassId, RecordTag("TbPc"), unnamed);
  CObjRef named = Make(new Branch, 7);
  static_cast<Branch*>(named.Handle()->GetObject())->SetName("Ab");
  Check(named, Branch::kClassId, RecordTag("TbPc"),
        Cat({Ref(0, 0), Ref(0, 0), Ref(0, 0), Ref(0, 0), Bytes{4, 0, 2, 0, 'A', 'b'}}));

  // A tombstone read from its record writes it again under type 119.
  AddRecordOf(6, kTombstoneClassId, RecordTag("RIP "));
  // Must be set before GetObject, which reads this record through the stream's reader.
  stream.records.back().body = {0, 0};
  CObjRef dropped(readManager.FindOrCreateHandle(CObjectId{S, 6}, &readOwner));
  dropped.Handle()->GetObject();
  ASSERT_NE(dropped.Handle()->Current(), nullptr);
  EXPECT_TRUE(dropped.Handle()->Current()->IsTombstone());
  Check(dropped, 119, RecordTag("RIP "), Bytes{0, 0});
}

// The two encodings are both covered only as long as 10 lies below kFirstCompactFormat and
// kCurrentFormat does not.
INSTANTIATE_TEST_SUITE_P(Formats, StoredBodiesTest, ::testing::Values(uint16_t{10}, kCurrentFormat));

}  // namespace
}  // namespace scx
