// Records of tables outside any foundry: a table, its layout and its cell
// style written into a byte stream and read back into a manager of their
// own.
#ifndef SCX_TESTS_TABLE_TABLERECORDFIXTURE_H
#define SCX_TESTS_TABLE_TABLERECORDFIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "format/PiecePool.h"
#include "layout/LayoutPieces.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "table/ContentHint.h"
#include "table/Table.h"
#include "table/TableHint.h"
#include "table/TableLayout.h"

namespace scx::testing {

// An owner with a piece pool of its own, so that its layouts can hold
// pieces.
class PoolOwner : public TestOwner {
 public:
  explicit PoolOwner(CVersionHistory* history) : TestOwner(history) { pool.Attach(this); }
  CPiecePool* GetPiecePool() override { return &pool; }
  CPiecePool pool;
};

class TableRecordFixture : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint32_t kStamp = 0x5F5E1000;

  explicit TableRecordFixture(uint16_t format = 15) : stream(format) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindTableReadingCreators();
    BindLayoutPieceCreators();
    stream.stamps.FindOrAdd(kStamp);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    // Owned objects let go of what they hold as they die.
    for (const CObjRef* owned : {&tableRef, &layoutRef, &styleRef}) owned->Handle()->SetOwner(&writeOwner);
    table = CTable::Of(tableRef.Handle());
    layout = dynamic_cast<CTableLayout*>(CBaseLayout::Of(layoutRef.Handle()));
    layoutRef.Handle()->SetId(CObjectId{kStamp, 2});
    styleRef.Handle()->SetId(CObjectId{kStamp, 3});
    table->SetLayout(layoutRef.Handle());
    table->SetCellStyle(styleRef.Handle());
  }
  ~TableRecordFixture() override {
    for (uint16_t id : {CTable::kClassId, CTableLayout::kClassId, CTableHint::kClassId, CContentHint::kClassId,
                        CCellLayout::kClassId, CSuperTableLayout::kClassId, CSuperTable::kClassId})
      BindReadingCreator(id, nullptr);
    read.clear();
    // The read owner's pool lets its pieces go while their handles still
    // stand; the manager then deletes what is left.
    readOwner.pool.UnpinAll();
    readManager.DeleteAllHandles();
    // The pools' lists outlive the manager, which goes first.
    readOwner.manager = nullptr;
    table->SetCellStyle(nullptr);
    table->SetLayout(nullptr);
  }
  Bytes& Write(CPersistentObject& object, uint16_t high) {
    object.Handle()->SetId(CObjectId{kStamp, high});
    EXPECT_EQ(object.Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  Bytes RefBytes(CObjectHandle* handle) {
    ByteStream probe(stream.FormatVersion());
    probe.stamps = stream.stamps;
    EXPECT_EQ(probe.BeginRecord(CTable::kTag, *table), kStreamOk);
    probe.WriteRef(handle);
    probe.EndRecord(false);
    return probe.records.back().body;
  }
  template <typename T>
  T* ReadBack(uint16_t high) {
    read.emplace_back(readManager.FindOrCreateHandle(CObjectId{kStamp, high}, &readOwner));
    return dynamic_cast<T*>(read.back().Handle()->GetObject());
  }
  static Bytes Tail(const Bytes& body, size_t size) {
    return body.size() < size ? body : Bytes(body.end() - static_cast<long>(size), body.end());
  }

  ByteStream stream;
  RecordingHistory history{false};
  PoolOwner readOwner{&history};
  PoolOwner writeOwner{&history};
  CObjectManager readManager;
  std::vector<CObjRef> read;
  CObjRef tableRef = CTable::Create();
  CObjRef layoutRef = CTableLayout::Create();
  CObjRef styleRef = CCellLayout::Create();
  CTable* table = nullptr;
  CTableLayout* layout = nullptr;
};

}  // namespace scx::testing

#endif
