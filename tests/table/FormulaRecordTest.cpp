// The stored formula records: a table's formulas, numbers, texts and
// references saved in a document and opened again, the exact bytes of the
// records, and records that are damaged or cut short.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "support/ByteStream.h"
#include "support/NativeFileTest.h"
#include "support/RecordReadBack.h"
#include "table/CellData.h"
#include "table/CellNames.h"
#include "table/FormulaCellRange.h"
#include "table/FormulaEvaluator.h"
#include "table/FormulaStoredForm.h"
#include "table/FormulaTable.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {
namespace {

using testing::Bytes;

constexpr char kPath[] = "/docs/formulas.scx";

// Turns a cell name such as "B5" into row 4, column 1. The column is one capital letter and the
// row in the name counts from 1, so names past column Z or without a row number don't work here.
CFormulaAddress At(const char* name) {
  return {static_cast<uint16_t>(std::atoi(name + 1) - 1), static_cast<uint8_t>(name[0] - 'A')};
}

std::string TextOf(CFormulaCellRange& range, const char* cell) {
  std::string text;
  range.GetCellFormulaText(At(cell), text);
  return text;
}

// The start value -12345.0 comes back when the cell is missing, has no value, or its value leaves
// the number untouched. None of the tests expects that number, so such a cell shows up as a failed
// comparison instead of passing as zero.
double NumberOf(CFormulaCellRange& range, const char* cell) {
  CCellData* data = range.Registry().FindCell(At(cell));
  double number = -12345.0;
  if (const CCellValue* value = data ? data->Value() : nullptr) value->GetNumber(number);
  return number;
}

// Builds a document holding one table, which the tests fill, save to the path above and open
// again. The document reference is created by its member initializer, so it exists before the
// constructor body calls Init on it.
class FormulaFileTest : public testing::TNativeFileTest<> {
 protected:
  // The table is reached through the layouts: the super layout's first child must be a table
  // layout. Each step is checked, and a failed one leaves the table pointer null, which is why the
  // tests assert it before use.
  FormulaFileTest() : TNativeFileTest(kPath) {
    EXPECT_TRUE(document()->Init());
    BindTableReadingCreators();
    super = foundry().NewTableWithLayouts();
    CBaseLayout* superLayout = CBaseLayout::Of(super.Handle());
    auto* layout =
        superLayout ? dynamic_cast<CTableLayout*>(CBaseLayout::Of(superLayout->Children().FirstHandle())) : nullptr;
    table = layout ? layout->GetTable() : nullptr;
    if (table) table->SetCounts(8, 6);
  }

  CDocument* document() { return CDocument::FromRef(documentRef); }
  CFoundry& foundry() { return *document()->GetFoundry(); }

  // The tables a foundry's dependency record list links, in list order.
  static std::vector<CObjectHandle*> LinkedTables(CFoundry& in) {
    // Follows the links from the list's holder through each link's next handle. A holder of
    // another type gives an empty result, and the limit of ten ends the walk even if a damaged
    // list loops back on itself.
    std::vector<CObjectHandle*> out;
    auto* holder = dynamic_cast<CRefHolder*>(in.DependencyRecordList().Get()->GetObject());
    for (CTableRangeLink* link = holder ? CTableRangeLink::Of(holder->Held()) : nullptr; link && out.size() < 10;
         link = CTableRangeLink::Of(link->NextHandle()))
      out.push_back(link->Table());
    return out;
  }

  CObjRef documentRef = CDocument::Create();
  CObjRef super;
  // A plain pointer that holds no reference of its own; null when the constructor could not find
  // the table.
  CTable* table = nullptr;
};

// Sets up one cell for each kind of result: numbers, a text, a reference and a division by zero.
// After the reopen it checks texts and values first and then changes A1, so the first checks see
// what was read and not what a later edit calculated.
TEST_F(FormulaFileTest, AReopenedTableKeepsItsFormulasValuesAndStates) {
  ASSERT_NE(table, nullptr);
  CFormulaCellRange* range = CDependencyRecordList::FindOrCreate(foundry(), table->Handle());
  ASSERT_NE(range, nullptr);
  // Asking a second time must give the same range, not a second link for the table.
  EXPECT_EQ(CDependencyRecordList::FindOrCreate(foundry(), table->Handle()), range);
  range->SetCellNumber(At("A1"), 2);
  range->SetCellNumber(At("A3"), 4);
  EXPECT_EQ(range->SetCellFormula(At("B1"), "=A1+1"), 1);
  // A2 is left unset and adds nothing, so the sum is 2 + 4 = 6.
  EXPECT_EQ(range->SetCellFormula(At("B5"), "=SUM(A1..A3)"), 1);
  EXPECT_EQ(range->SetCellFormula(At("C1"), "=IF(1;\"yes\";\"no\")"), 10);
  // B2 has no content, and the result is a reference to that cell instead of a number.
  EXPECT_EQ(range->SetCellFormula(At("D1"), "=B2"), 6);
  EXPECT_EQ(range->SetCellFormula(At("E1"), "=1/0"), 7);
  // Depends on A1 only by way of B1: (2 + 1) * 2 = 6. This is the two-step dependency that the
  // change to A1 after the read has to travel through.
  EXPECT_EQ(range->SetCellFormula(At("F1"), "=B1*2"), 1);
  ASSERT_EQ(Save(documentRef), FileStatus::kDone);

  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CFoundry& readFoundry = *read->GetFoundry();
  std::vector<CObjectHandle*> tables = LinkedTables(readFoundry);
  ASSERT_EQ(tables.size(), 1u);
  CFormulaCellRange* back = CDependencyRecordList::Find(readFoundry, tables[0]);
  ASSERT_NE(back, nullptr);
  // The range found in the opened document is reused; FindOrCreate must not put a new, empty one
  // in its place.
  EXPECT_EQ(CDependencyRecordList::FindOrCreate(readFoundry, tables[0]), back);

  // Texts come back without the equals sign they were entered with, and a formula that starts with
  // a function gets an @ in front.
  EXPECT_EQ(TextOf(*back, "B1"), "A1+1");
  EXPECT_EQ(TextOf(*back, "B5"), "@SUM(A1..A3)");
  EXPECT_EQ(TextOf(*back, "C1"), "@IF(1;\"yes\";\"no\")");
  EXPECT_EQ(TextOf(*back, "D1"), "B2");
  EXPECT_EQ(TextOf(*back, "E1"), "1/0");
  EXPECT_EQ(NumberOf(*back, "A1"), 2);
  EXPECT_EQ(NumberOf(*back, "B1"), 3);
  EXPECT_EQ(NumberOf(*back, "B5"), 6);
  EXPECT_EQ(NumberOf(*back, "F1"), 6);

  CFormulaRegistry& registry = back->Registry();
  auto* text = dynamic_cast<const CTextValue*>(registry.FindCell(At("C1"))->Value());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "yes");
  auto* ref = dynamic_cast<const CCellRefValue*>(registry.FindCell(At("D1"))->Value());
  ASSERT_NE(ref, nullptr);
  // Rows and columns count from 0, so B2 is row 1, column 1.
  EXPECT_EQ(ref->Row(), 1);
  EXPECT_EQ(ref->Column(), 1);
  // The reference must point to the opened document's own table, not to the one it was saved from.
  EXPECT_EQ(ref->Table(), &registry.Table());
  // Compares the whole flag value, so any further flag on the cell fails the test too.
  EXPECT_EQ(registry.FindCell(At("D1"))->CellFlags(), CCellData::kReferenceValue);
  EXPECT_TRUE(registry.FindCell(At("E1"))->IsDivisionByZero());
  // The lists are for rows 1, 3 and 5. Row 2 has none, since D1's reference to B2 does not create
  // that cell.
  EXPECT_EQ(registry.GetRowLists().size(), 3u);

  // What depends on a cell is found again after the read.
  back->SetCellNumber(At("A1"), 5);
  // With A1 at 5, B1 is 5 + 1 = 6, B5 is 5 + 4 = 9 and F1 is 6 * 2 = 12.
  EXPECT_EQ(NumberOf(*back, "B1"), 6);
  EXPECT_EQ(NumberOf(*back, "B5"), 9);
  EXPECT_EQ(NumberOf(*back, "F1"), 12);
  // A full recalculation must agree with the update that followed the links, so F1 stays at 12.
  EXPECT_EQ(back->RecalculateTable(), 1);
  EXPECT_EQ(NumberOf(*back, "F1"), 12);
}

// The dependency list must not keep a table alive: once the last reference to a table goes, its
// link has to leave the list as well, while the links of other tables stay.
TEST_F(FormulaFileTest, ATableThatGoesTakesItsLinkAlong) {
  ASSERT_NE(table, nullptr);
  // A table that no content list keeps.
  CObjRef other = CTable::Create();
  CTable* second = CTable::Of(other.Handle());
  ASSERT_NE(second, nullptr);
  other.Handle()->SetOwner(&foundry());
  second->SetCounts(2, 2);
  ASSERT_NE(CDependencyRecordList::FindOrCreate(foundry(), table->Handle()), nullptr);
  ASSERT_NE(CDependencyRecordList::FindOrCreate(foundry(), second->Handle()), nullptr);
  // The table linked last comes first in the list.
  EXPECT_EQ(LinkedTables(foundry()), (std::vector<CObjectHandle*>{second->Handle(), table->Handle()}));
  // Drops the reference that kept the second table. Its plain pointer must not be used after this,
  // so the next check names only the first table.
  other = CObjRef();
  EXPECT_EQ(LinkedTables(foundry()), (std::vector<CObjectHandle*>{table->Handle()}));
  EXPECT_EQ(CDependencyRecordList::Find(foundry(), nullptr), nullptr);
}

// --- Record bytes ---

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A body shorter than the wanted size is returned whole, which keeps the iterator from going
// before the start and lets the comparison fail with the full bytes shown.
Bytes Tail(const Bytes& body, size_t size) {
  return body.size() < size ? body : Bytes(body.end() - static_cast<long>(size), body.end());
}

// Writes single objects to a stream in memory and compares or alters their bytes, then reads one
// record back by itself. No document is involved, and the formulas run over a fixed table of 8
// rows and 6 columns.
class FormulaRecordBytesTest : public ::testing::Test {
 protected:
  FormulaRecordBytesTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindFormulaReadingCreators();
  }
  // Gives the object an id, which its record needs, and returns a copy of the body just written.
  // The copy stays as it is when more records are added to the stream.
  Bytes Write(CPersistentObject& object, uint16_t high) {
    object.Handle()->SetId(CObjectId{1, high});
    EXPECT_EQ(object.Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  // Lets the stream itself write a null reference, in the same format version as the records under
  // test, so the expected bytes don't spell out that encoding. The number value only serves as an
  // object to begin a record with.
  Bytes NullRef() {
    testing::ByteStream probe(stream.FormatVersion());
    CObjRef value = CNumberValue::Create();
    probe.BeginRecord(CNumberValue::kTag, *CCellValue::Of(value.Handle()));
    probe.WriteRef(static_cast<CObjectHandle*>(nullptr));
    probe.EndRecord(false);
    return probe.records.back().body;
  }
  // A record of one class, read back on its own.
  template <typename T>
  T* ReadOne(uint16_t classId, const Bytes& body) {
    // The stream holds this one record, so the class id passed in decides what is created. The
    // result is null if the object read is not a T.
    testing::ByteStream written(stream.FormatVersion());
    testing::ByteStream::Record record;
    record.header.type = classId;
    record.header.id = CObjectId{1, 9};
    record.header.storedCount = 1;
    record.body = body;
    written.records.push_back(record);
    return dynamic_cast<T*>(reader.Read(written)->GetObject());
  }

  testing::ByteStream stream{15};
  testing::RecordReadBack reader;
  CFixedFormulaTable table{8, 6};
  // Refers to the table above, which therefore has to be declared first.
  CFormulaCellRange range{table};
};

TEST_F(FormulaRecordBytesTest, AFormulaRecordStoresItsStateNotifiersAndByteCode) {
  ASSERT_EQ(range.SetCellFormula(At("B1"), "=A1+1"), 1);
  CFormulaRecord* record = range.Registry().FindFormula(At("B1"));
  const Bytes code = {0x11, 0x00, 0x14, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x00,
                      0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x07, 0x00, 0x00, 0x00, 0x02, 0x00};
  // An empty notifier list is written on its own to learn its bytes; the formula has no notifiers,
  // so the same bytes must appear in its record.
  testing::ByteStream probe(15);
  CNotifyList none;
  probe.BeginRecord(CFormulaRecord::kTag, *record);
  none.Write(probe);
  probe.EndRecord(false);
  const Bytes notifiers = probe.records.back().body;
  // Column 1, flags 0 and the cell part's end; then state, notifiers, code.
  const Bytes expected = Cat({{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, notifiers, code, {0x00, 0x00}});
  const Bytes body = Write(*record, 2);
  // Only the end of the body is compared, from the column onwards; what comes before belongs to
  // the more general part of the record.
  EXPECT_EQ(Tail(body, expected.size()), expected);

  CFormulaRecord* back = ReadOne<CFormulaRecord>(CFormulaRecord::kClassId, body);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Column(), 1);
  EXPECT_EQ(back->StateFlags(), 0);
  EXPECT_EQ(back->ByteCode(), record->ByteCode());
}

// Damaged byte code must not make the whole record unreadable: the formula object is still
// created, but marked as in error and without byte code.
TEST_F(FormulaRecordBytesTest, StoredErrorsAndDamagedByteCodeReadWithoutByteCode) {
  ASSERT_EQ(range.SetCellFormula(At("B1"), "=A1+1"), 1);
  CFormulaRecord* record = range.Registry().FindFormula(At("B1"));
  const Bytes good = Write(*record, 2);
  // Where the stored byte code starts: 32 bytes and the end before the tail.
  const size_t code = good.size() - 34;
  struct Case {
    const char* name;
    Bytes body;
    uint8_t state;
  };
  Bytes wrongLength = good;
  // Changes the first byte of the code from 0x11 to 0x12, so the stored length no longer fits what
  // follows.
  wrongLength[code] = 0x12;
  Bytes unknown = good;
  unknown[code + 2] = 0x63;
  // Keeps 12 of the 32 code bytes, so the record ends in the middle of the code.
  Bytes cut(good.begin(), good.begin() + static_cast<long>(code + 12));
  const Case cases[] = {
      {"length that disagrees", wrongLength, CFormulaRecord::kError},
      {"unknown element", unknown, CFormulaRecord::kError},
      {"cut short", cut, CFormulaRecord::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFormulaRecord* back = ReadOne<CFormulaRecord>(CFormulaRecord::kClassId, c.body);
    ASSERT_NE(back, nullptr);
    // Masks with the expected flag, so other state flags may be set without failing the case.
    EXPECT_EQ(back->StateFlags() & c.state, c.state);
    EXPECT_FALSE(back->HasByteCode());
  }
  // A formula saved in error is read back without its byte code.
  record->SetStatusFlags(0);
  CFormulaRecord* back = ReadOne<CFormulaRecord>(CFormulaRecord::kClassId, Write(*record, 3));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsInError());
  EXPECT_FALSE(back->HasByteCode());
}

// Pins the stored size of each field: eight bytes for a number, two each for a reference's row and
// column, with a two-byte end after them.
TEST_F(FormulaRecordBytesTest, ValuesKeepTheirFieldWidths) {
  CObjRef number = CNumberValue::Create(2.5);
  const Bytes nval = Write(*CCellValue::Of(number.Handle()), 4);
  EXPECT_EQ(nval, (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40, 0x00, 0x00}));
  auto* readNumber = ReadOne<CNumberValue>(CNumberValue::kClassId, nval);
  ASSERT_NE(readNumber, nullptr);
  double n = 0;
  EXPECT_EQ(readNumber->GetNumber(n), 1);
  EXPECT_EQ(n, 2.5);

  CObjRef ref = CCellRefValue::Create(&table, 7, 5);
  const Bytes rval = Write(*CCellValue::Of(ref.Handle()), 5);
  // A reference to this fixed table is written as a null reference, followed by row 7, column 5
  // and the end.
  EXPECT_EQ(rval, Cat({NullRef(), {0x07, 0x00, 0x05, 0x00, 0x00, 0x00}}));
  // The column is stored in 16 bits and read back as a byte.
  Bytes wide = rval;
  // The third byte from the end is the high byte of the column. Setting it to 1 stores 0x0105,
  // which is 261, and only the low byte, 5, may come back.
  wide[wide.size() - 3] = 0x01;
  auto* readRef = ReadOne<CCellRefValue>(CCellRefValue::kClassId, wide);
  ASSERT_NE(readRef, nullptr);
  EXPECT_EQ(readRef->Row(), 7);
  EXPECT_EQ(readRef->Column(), 5);
}

// A text value holds no characters itself, just an offset and a length into its formula's byte
// code. A stored pair can point anywhere, so a range that does not fit inside the code has to give
// an empty text.
TEST_F(FormulaRecordBytesTest, ATextReachingPastItsByteCodeIsEmpty) {
  ASSERT_EQ(range.SetCellFormula(At("C1"), "=IF(1;\"yes\";\"no\")"), 10);
  CFormulaRecord* record = range.Registry().FindFormula(At("C1"));
  auto* text = dynamic_cast<const CTextValue*>(record->Value());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "yes");
  const uint16_t end = static_cast<uint16_t>(FormulaCodeEnd(record->ByteCode()));
  struct Case {
    uint16_t offset;
    uint16_t length;
    const char* text;
  };
  // The first case is the real text and must still work. The others start right at the end, run
  // one byte past it, and use the largest values, whose sum of 131070 would wrap to 65534 in 16
  // bits and so must not be checked there.
  const Case cases[] = {{text->Offset(), text->Length(), "yes"},
                        {end, 1, ""},
                        {static_cast<uint16_t>(end - 1), 2, ""},
                        {0xFFFF, 0xFFFF, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    CObjRef made = CTextValue::Create(record, c.offset, c.length);
    std::string got = dynamic_cast<CTextValue*>(CCellValue::Of(made.Handle()))->Text();
    EXPECT_EQ(got, c.text);
  }
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// A range written record by record, as a document writes its objects, and
// read back in a manager of its own.
class FormulaTreeReadTest : public ::testing::Test {
 protected:
  FormulaTreeReadTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindTableReadingCreators();
    CTable::Of(tableRef.Handle())->SetCounts(8, 6);
    rangeRef = CFormulaCellRange::Create(*CTable::Of(tableRef.Handle()));
    range = CFormulaCellRange::Of(rangeRef.Handle());
  }
  // Every object of the range gets an id; the range's record comes first.
  void WriteAll() {
    // The range goes first because reading starts from its record. Each cell is followed by its
    // value, if it has one, and the extras come last.
    std::vector<CObjectHandle*> objects = {rangeRef.Handle(), range->Registry().Handle(), tableRef.Handle()};
    for (auto& [row, list] : range->Registry().GetRowLists()) {
      objects.push_back(list->Handle());
      list->ForEachCell([&](CCellData& cell) {
        objects.push_back(cell.Handle());
        if (const CCellValue* value = cell.Value()) objects.push_back(value->Handle());
      });
    }
    for (CObjectHandle* extra : extras) objects.push_back(extra);
    // Every id is set before anything is written, since a record can refer to an object that comes
    // later in the list.
    for (size_t i = 0; i < objects.size(); ++i) objects[i]->SetId(CObjectId{1, static_cast<uint16_t>(i + 1)});
    // A failed assertion here only leaves this function; the calling test carries on.
    for (CObjectHandle* handle : objects) ASSERT_EQ(handle->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
  }
  // Falls back to the first record, the range's, when no id matches, so it needs a stream that
  // already has records. The reference returned stays good only until another record is added to
  // the stream.
  testing::ByteStream::Record& RecordOf(CObjectHandle* handle) {
    for (auto& record : stream.records) {
      if (record.header.id == handle->Id()) return record;
    }
    return stream.records.front();
  }

  testing::ByteStream stream{10};
  testing::RecordReadBack reader;
  CObjRef tableRef = CTable::Create();
  CObjRef rangeRef;
  CFormulaCellRange* range = nullptr;
  // Further objects to write after the range's own, such as dependency links; the test must keep
  // them alive itself.
  std::vector<CObjectHandle*> extras;
};

// Dependents come from two places, the chain stored with a cell and the index built from the
// formulas. The chain is patched into the written bytes, and each formula must then be found once,
// whichever place names it.
TEST_F(FormulaTreeReadTest, AStoredDependencyChainIsWalkedWithTheIndexEachFormulaOnce) {
  range->SetCellNumber(At("A1"), 2);
  ASSERT_EQ(range->SetCellFormula(At("B1"), "=A1+1"), 1);
  ASSERT_EQ(range->SetCellFormula(At("C1"), "=B1*2"), 1);
  // This formula uses no cell, so the index has no reason to tie it to A1; if it turns up as a
  // dependent, the chain was read.
  ASSERT_EQ(range->SetCellFormula(At("D1"), "=7"), 1);
  CFormulaRegistry& registry = range->Registry();
  // A1's chain names B1, which the index finds too, and D1, which only the
  // chain names.
  CObjRef toB1 = CFormulaDependent::Create(registry.FindCell(At("B1"))->Handle(), 9, 4);
  CObjRef toD1 = CFormulaDependent::Create(registry.FindCell(At("D1"))->Handle(), 0, 0);
  extras = {toB1.Handle(), toD1.Handle()};
  WriteAll();
  // The chain: A1's first link is B1's, whose next is D1's.
  auto ref = [&](CObjectHandle* handle) {
    testing::ByteStream probe(stream.FormatVersion());
    probe.BeginRecord(CTableRangeLink::kTag, *range);
    probe.WriteRef(handle);
    probe.EndRecord(false);
    return probe.records.back().body;
  };
  // The length of a null reference, which is what the written records hold where a link belongs
  // and so how many bytes a patch has to remove.
  const size_t none = ref(nullptr).size();
  // Replaces the null reference at a position by one to the target. The new bytes may differ in
  // length, so they are erased and inserted instead of being overwritten.
  auto put = [&](Bytes& body, size_t at, CObjectHandle* target) {
    const Bytes bytes = ref(target);
    body.erase(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + none));
    body.insert(body.begin() + static_cast<long>(at), bytes.begin(), bytes.end());
  };
  Bytes& a1 = RecordOf(registry.FindCell(At("A1"))->Handle()).body;
  // A1's first link lies just before the last six bytes of its record. The position is worked out
  // from the size before the patch, as the patch can change it.
  put(a1, a1.size() - 6 - none, toB1.Handle());
  put(RecordOf(toB1.Handle()).body, 0, toD1.Handle());

  auto* back = dynamic_cast<CFormulaCellRange*>(reader.Read(stream)->GetObject());
  ASSERT_NE(back, nullptr);
  // The range has to be attached after reading, before its cells are looked up.
  ASSERT_TRUE(back->Attach());
  CCellData* readA1 = back->Registry().FindCell(At("A1"));
  ASSERT_NE(readA1, nullptr);
  ASSERT_NE(readA1->FirstDependencyLink(), nullptr);
  ASSERT_NE(CFormulaDependent::Of(readA1->FirstDependencyLink()), nullptr);
  ASSERT_EQ(readA1->DependencyLinks().size(), 2u);
  EXPECT_EQ(readA1->DependencyLinks()[0].dependent, back->Registry().FindCell(At("B1"))->CellHandle());
  // The 9 and 4 given to B1's link come back unchanged, which also shows that the chain kept its
  // order.
  EXPECT_EQ(readA1->DependencyLinks()[0].value, 9);
  EXPECT_EQ(readA1->DependencyLinks()[0].byteValue, 4);
  std::vector<CFormulaRecord*> dependents;
  back->Registry().DirectDependents(*readA1, dependents);
  // B1, named by both chain and index, counts once, and D1 comes from the chain alone. C1 is
  // missing because it depends on B1, not directly on A1.
  EXPECT_EQ(dependents.size(), 2u);

  // B1 becomes 5 + 1 = 6 and C1 becomes 6 * 2 = 12, while D1 stays 7 although the chain names it
  // as a dependent.
  back->SetCellNumber(At("A1"), 5);
  EXPECT_EQ(NumberOf(*back, "B1"), 6);
  EXPECT_EQ(NumberOf(*back, "C1"), 12);
  EXPECT_EQ(NumberOf(*back, "D1"), 7);
  EXPECT_EQ(TextOf(*back, "C1"), "B1*2");
}

}  // namespace
}  // namespace scx
