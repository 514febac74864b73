// The object layer's own record kinds through the object file, in both
// formats: every object read back on first use writes the same record again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/object/AnchorableObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ContainerList.h"
#include "core/object/Holders.h"
#include "core/object/Notifier.h"
#include "storage/ObjectFile.h"
#include "storage/ObjectFileTestSupport.h"
#include "support/ByteStream.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::kPath;
using testing::Note;
using testing::NoteOf;
using testing::ObjectFileTest;
using testing::TakeCreation;

constexpr uint32_t S = 0x5F5E1000;

// The root: a note that writes the other objects after its own record.
class Bundle : public Note {
 public:
  // Writes this object's own record first, then each item in vector order, then the tombstone, and
  // returns the first non-zero status at once, so a failure leaves the later records unwritten.
  // The cast means a bundle can only be written to an object file.
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    if (uint16_t status = WriteRecord(static_cast<CObjectFile&>(stream))) return status;
    for (const CObjRef& item : items) {
      if (uint16_t status = item.Handle()->GetObject()->Write(stream, form)) return status;
    }
    if (tombstone) {
      if (uint16_t status = tombstone->Write(stream, form)) return status;
    }
    return 0;
  }
  std::vector<CObjRef> items;
  // Not owned: the test keeps the tombstone alive and sets this back to null before that owner
  // goes away.
  CPersistentObject* tombstone = nullptr;
};

// The note reader is tried first; the class registry's reader sees a record only when the note
// reader has refused it.
bool ReadAnyRecord(CObjectStream& stream, CObjectHandle& handle) {
  return testing::ReadNoteRecord(stream, handle) || ReadObjectFromRecord(stream, handle);
}

// The parameter selects the format: true is the current one, false the old one.
class StoredKindsTest : public ObjectFileTest, public ::testing::WithParamInterface<bool> {
 public:
  void SetUp() override {
    ObjectFileTest::SetUp();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
  }
  // Takes over a newly created object and gives its handle a fixed id, so that the test can look
  // up the same id through the reader later. Each object needs its own second number, or two
  // records would claim one id.
  CObjRef Make(CPersistentObject* object, uint16_t high) {
    CObjRef ref = TakeCreation(object);
    ref.Handle()->SetId(CObjectId{S, high});
    return ref;
  }
  uint16_t Format() const { return GetParam() ? kCurrentFormat : CObjectFile::kOldFormat; }
};

TEST_P(StoredKindsTest, EveryKindReadsBackOnFirstUseAndWritesTheSameRecord) {
  CObjRef root = Make(new Bundle, 100);
  auto* bundle = static_cast<Bundle*>(root.Handle()->GetObject());
  CObjRef target = Make(new Note, 9);
  NoteOf(target)->value = 99;
  CObjRef holder = Make(new CListHolder, 1);
  CObjRef a = Make(new CHold(target.Handle()), 2);
  CObjRef b = Make(new CHold(target.Handle()), 3);
  auto* list = static_cast<CListHolder*>(holder.Handle()->GetObject());
  // The two elements are in the list and in the bundle's items as well, since the bundle writes a
  // record only for what stands in items or tombstone.
  list->List().Append(static_cast<CHold*>(a.Handle()->GetObject()));
  list->List().Append(static_cast<CHold*>(b.Handle()->GetObject()));
  CObjRef single = Make(new CRefHolder, 5);
  static_cast<CRefHolder*>(single.Handle()->GetObject())->SetHeld(target.Handle());
  CObjRef containers = Make(new CContainerList(target.Handle()), 10);
  CObjRef element = Make(new CHold(target.Handle()), 11);
  static_cast<CContainerList*>(containers.Handle()->GetObject())
      ->Elements()
      .Append(static_cast<CHold*>(element.Handle()->GetObject()));
  CObjRef notes = Make(new CNoteContainerList(target.Handle(), 0x1234), 12);
  // The notifier comes from its own factory and not from Make, so its id is set by hand.
  CObjRef notifier(CNotifier::Create(target.Handle(), &CAnchorableObject::OnAnchorTextChanged));
  notifier.Handle()->SetId(CObjectId{S, 4});
  CObjRef dropped = Make(new Note, 6);
  // The tombstone is made from the note with id 6. That note is left out of items, so the lookup
  // of id 6 further down has to find the tombstone.
  auto tombstone = std::make_unique<CTombstoneObject>(*dropped.Handle()->GetObject());
  bundle->items = {target, holder, a, b, single, containers, element, notes, notifier};
  bundle->tombstone = tombstone.get();
  ASSERT_EQ(Save(root, GetParam()), FileStatus::kDone);

  // The records the objects write, as the reference for the read copies.
  ByteStream written(Format());
  // Both streams use the format under test, so the bodies of original and copy can be compared
  // byte for byte.
  ByteStream rewritten(Format());
  testing::ReaderOf<CObjectFile> reader;
  reader.file.SetRecordObjectReader(ReadAnyRecord);
  ASSERT_EQ(reader.Open(), FileStatus::kDone);
  for (const CObjRef& item : bundle->items) {
    const CObjectId id = item.Handle()->Id();
    CObjRef read(reader.manager.FindOrCreateHandle(id, &reader.owner));
    // Pending until asked for (old lists load a neighbour as they link up).
    if (GetParam() || id.high != 3) { EXPECT_EQ(read.Handle()->Current(), nullptr) << id.high; }
    // Asking for the object is what loads it; the handle alone, checked above, does not have to.
    CPersistentObject* copy = read.Handle()->GetObject();
    ASSERT_NE(copy, nullptr) << id.high;
    CPersistentObject* original = item.Handle()->GetObject();
    EXPECT_EQ(copy->GetClassId(), original->GetClassId());
    EXPECT_EQ(copy->StoredCount(), original->StoredCount()) << id.high;
    // Notes are compared by value and leave the loop here; the record comparison below is for the
    // other kinds.
    if (auto* note = dynamic_cast<Note*>(copy)) {
      EXPECT_EQ(note->value, NoteOf(item)->value);
      continue;
    }
    // Original and copy are written in the same round, so the last record of each stream belongs
    // to the same item.
    ASSERT_EQ(original->Write(written, WriteForm::kRecord), kStreamOk);
    ASSERT_EQ(copy->Write(rewritten, WriteForm::kRecord), kStreamOk);
    EXPECT_EQ(rewritten.LastBody(), written.LastBody()) << id.high;
    EXPECT_EQ(rewritten.records.back().header.type, written.records.back().header.type) << id.high;
  }
  CObjRef readDropped(reader.manager.FindOrCreateHandle(CObjectId{S, 6}, &reader.owner));
  ASSERT_NE(readDropped.Handle()->GetObject(), nullptr);
  EXPECT_TRUE(readDropped.Handle()->Current()->IsTombstone());
  // The list's links lead to the same elements.
  CObjRef readHolder(reader.manager.FindOrCreateHandle(CObjectId{S, 1}, &reader.owner));
  auto* readList = static_cast<CListHolder*>(readHolder.Handle()->GetObject());
  EXPECT_EQ(readList->List().Count(), 2u);

  // The tombstone's owner is declared after root and so is destroyed before it. Emptying the
  // bundle here keeps it from holding a dangling pointer, and releases its references to the items
  // while everything is still alive.
  bundle->items.clear();
  bundle->tombstone = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Formats, StoredKindsTest, ::testing::Values(true, false));

}  // namespace
}  // namespace scx
