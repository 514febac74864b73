// Table rows: their records, heights, renumbering and integrity check, and
// heading rows that stand for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ChainedObject.h"
#include "document/foundry/Foundry.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/ByteStream.h"
#include "table/Table.h"
#include "table/TableFixture.h"
#include "table/TableLayout.h"
#include "table/TableRecordFixture.h"

namespace scx {
namespace {

using testing::Cat;
using Bytes = std::vector<uint8_t>;

// The same fixed-point scale as in the heights below: 10 * kPoint is 0xA0000.
constexpr int32_t kPoint = 65536;

// A cell with fixed top and bottom margins: its insets.
class InsetCell : public CCellLayout {
 public:
  // The position is set during construction, because rows look their cells up by the column stored
  // in the cell.
  InsetCell(uint16_t row, uint8_t column, int32_t top, int32_t bottom) : top_(top), bottom_(bottom) {
    SetCell(row, column);
  }
  int32_t GetTopMargin() const override { return top_; }
  int32_t GetBottomMargin() const override { return bottom_; }

 private:
  int32_t top_, bottom_;
};

// Null when the object is no row. Heading rows pass as well, since their class derives from the
// row class.
CRowLayout* RowOf(const CObjRef& made) { return dynamic_cast<CRowLayout*>(CBaseLayout::Of(made.Handle())); }

// Follows the sibling chain from the first cell and returns a snapshot of plain pointers. Take a
// new one after cells were added or removed, as the tests do after each repair.
std::vector<CCellLayout*> CellsOf(const CRowLayout& row) {
  std::vector<CCellLayout*> out;
  for (CCellLayout* at = row.FirstCell(); at; at = CCellLayout::Of(at->NextHandle())) out.push_back(at);
  return out;
}

class RowLayoutTest : public testing::TableFixture {
 protected:
  // A row of the table's rows with its option bit 6 cleared, so that its
  // heights keep the cells' minimum.
  CRowLayout* MeasuredRow(uint16_t number, bool followsContent) {
    CObjRef made = foundry.NewRowLayout(number, table->GetDefaultRowHeight(), followsContent, false);
    CRowLayout* row = RowOf(made);
    // The foundry sets this flag on each new row, and SetHeight then takes a height as given. It
    // has to be cleared before a test calls SetHeight, or the cells' minimum would not apply.
    row->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy, false);
    // The local reference ends with this method. The row has to be a child of the layout by then
    // for the returned pointer to stay usable.
    layout->AddChild(row, nullptr, false, 0);
    return row;
  }
  CCellLayout* AddInsetCell(CRowLayout& row, uint8_t column, int32_t top, int32_t bottom) {
    // The row number is taken from the row itself, so the cell and its parent agree from the
    // start.
    CObjRef made = CreateHeapObject<InsetCell>(row.Index(), column, top, bottom);
    made.Handle()->SetOwner(&foundry);
    row.AddChild(CBaseLayout::Of(made.Handle()), nullptr, false, 0);
    return CCellLayout::Of(made.Handle());
  }
};

TEST_F(RowLayoutTest, NewRowsKeepOptionBitSixAndTheirFlags) {
  CObjRef plain = CRowLayout::Create();
  EXPECT_EQ(RowOf(plain)->Index(), CRowLayout::kNoRow);
  // A row made without arguments has no number, and its own height stays at -1 until one is set.
  EXPECT_EQ(RowOf(plain)->OwnHeight(), -1);
  CObjRef made = foundry.NewRowLayout(4, 0x120000, true, true);
  CRowLayout* row = RowOf(made);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy));
  EXPECT_EQ(row->HasAnySideFlag(), 1);
  EXPECT_EQ(row->GetSideBits1(), 1);
  EXPECT_TRUE(row->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kSidePair1));
  EXPECT_FALSE(row->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kSidePair0));
  EXPECT_EQ(row->GetOptionBit0(), 1);
  CObjRef heading = foundry.NewRowHeadingLayout();
  EXPECT_TRUE(RowOf(heading)->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy));
}

// Three rows get a height in turn: one that measures its cells, one with option bit 6 still set,
// and one that follows its content.
TEST_F(RowLayoutTest, SetHeightRaisesToTheCellsInsetsUnlessBulkModeOrContentDecides) {
  table->SetCounts(4, 2);
  CRowLayout* row = MeasuredRow(0, false);
  AddInsetCell(*row, 0, 10 * kPoint, 10 * kPoint);
  AddInsetCell(*row, 1, 4 * kPoint, 4 * kPoint);
  row->SetHeight(0);
  // The cells need 20 and 8 points, and the larger need decides: 20 points are 0x140000, and 0xCCC
  // (3276 units) comes on top. The requested 0 is below that and is raised.
  EXPECT_EQ(row->OwnHeight(), 0x140CCC);
  // The raised height still counts as set by hand, so the row is marked as overridden.
  EXPECT_EQ(row->IsSizeOverridden(), 1);
  EXPECT_EQ(row->GetHeight(), 0x140CCC);

  // Every new row keeps option bit 6: its height is taken as given.
  CRowLayout* bulk = AddRow(1);
  AddInsetCell(*bulk, 0, 10 * kPoint, 10 * kPoint);
  bulk->SetHeight(0);
  EXPECT_EQ(bulk->OwnHeight(), 0);

  // A row whose height follows its content keeps its height.
  CRowLayout* follows = MeasuredRow(2, true);
  const int32_t before = follows->OwnHeight();
  follows->SetHeight(5 * kPoint);
  EXPECT_EQ(follows->OwnHeight(), before);
  // The call was ignored as a whole: neither the height nor the overridden mark has changed.
  EXPECT_EQ(follows->IsSizeOverridden(), 0);
}

TEST_F(RowLayoutTest, DeclaredHeightOfARowFollowingItsContentDependsOnUncoveredColumns) {
  table->SetCounts(4, 3);
  CRowLayout* full = MeasuredRow(0, true);
  // The block starts at column 1 and is two columns wide, so with the cell at column 0 all three
  // columns are covered. Nothing is left that needs a height, and the row declares 0.
  CObjRef block = foundry.NewConnectedLayout(0, 1, 1, 2);
  AddInsetCell(*full, 0, 0, 0);
  full->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
  EXPECT_EQ(full->GetDeclaredHeight(), 0);
  CRowLayout* gap = MeasuredRow(1, true);
  // Cells at columns 0 and 2 leave column 1 uncovered. The row then declares 943718 units, about
  // 14.4 points, although its cells have no insets.
  AddInsetCell(*gap, 0, 0, 0);
  AddInsetCell(*gap, 2, 0, 0);
  EXPECT_EQ(gap->GetDeclaredHeight(), 943718);
  // A row with a height of its own declares it; one outside a table 0.
  CRowLayout* own = MeasuredRow(2, false);
  own->SetDeclaredHeight(7 * kPoint);
  EXPECT_EQ(own->GetDeclaredHeight(), 7 * kPoint);
  CObjRef loose = CRowLayout::Create(0);
  EXPECT_EQ(RowOf(loose)->GetDeclaredHeight(), 0);
  EXPECT_EQ(RowOf(loose)->GetHeight(), 0);
}

TEST_F(RowLayoutTest, SetIndexRenumbersTheRowAndItsCells) {
  table->SetCounts(8, 3);
  FillCells(3, 3);
  CRowLayout* row = table->GetRow(2);
  ASSERT_NE(row, nullptr);
  // Each cell stores its own row number, so a new index has to be passed on to all of them.
  // Otherwise the cells would still claim row 2 while their row is number 6.
  row->SetIndex(6);
  EXPECT_EQ(row->Index(), 6);
  for (CCellLayout* cell : CellsOf(*row)) EXPECT_EQ(cell->Row(), 6);
}

TEST_F(RowLayoutTest, CellsAreFoundAndRemovedByColumnRange) {
  table->SetCounts(2, 8);
  CRowLayout* row = AddRow(0);
  // The row holds a cell at column 0, a block over columns 2 to 4 and a cell at column 6. Columns
  // 1, 5 and 7 stay empty.
  CCellLayout* left = table->CreateCell(0, 0, nullptr, 0, false);
  CObjRef block = foundry.NewConnectedLayout(0, 2, 1, 3);
  row->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
  CCellLayout* right = table->CreateCell(0, 6, nullptr, 0, false);
  // The range a to b may be given in either order. The flag spanning decides whether a block that
  // starts before the range but reaches into it is found.
  struct Case {
    uint8_t a, b;
    bool spanning;
    CCellLayout* first;
  };
  // The block starts at column 2. The range 3 to 5 therefore finds it only with spanning set,
  // while 5 to 1 is read as 1 to 5 and contains its start. Column 1 finds nothing even with
  // spanning, as the block reaches to the right only.
  const Case cases[] = {
      {3, 5, true, CCellLayout::Of(block.Handle())}, {3, 5, false, nullptr}, {5, 1, false, CCellLayout::Of(block.Handle())},
      {7, 6, false, right},                          {0, 0, true, left},     {1, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.a} << "-" << int{c.b} << (c.spanning ? " spanning" : ""));
    EXPECT_EQ(row->FirstCellInColumns(c.a, c.b, c.spanning), c.first);
  }
  // Both the cell at 0 and the block lie in this range, and the later one is returned.
  EXPECT_EQ(row->LastCellInColumns(0, 5), CCellLayout::Of(block.Handle()));
  EXPECT_EQ(row->LastCellInColumns(7, 7), nullptr);
  // The range takes the block at 2 and the cell at 6, its upper end included. Column 0 lies just
  // outside it.
  row->RemoveCellsInColumns(1, 6);
  ASSERT_EQ(CellsOf(*row).size(), 1u);
  EXPECT_EQ(CellsOf(*row).front(), left);
  EXPECT_EQ(table->GetCell(0, 6, false), nullptr);
}

TEST_F(RowLayoutTest, AnInsertedRowTakesTheFormatOfItsSourceRow) {
  table->SetCounts(3, 3);
  FillCells(1, 3);
  CRowLayout* source = table->GetRow(0);
  source->SetDeclaredHeight(9 * kPoint);
  source->Mark();
  // This makes the cell at column 1 the only one in the source row that differs from a plain cell.
  table->GetCell(0, 1, false)->SetCellValueKind(3);
  CRowLayout* row = AddRow(2);
  // Height, overridden state and mark are copied, but not the number: the row stays 2 although its
  // source is row 0.
  row->CopyRowFormatFrom(*source);
  EXPECT_EQ(row->Index(), 2);
  EXPECT_EQ(row->OwnHeight(), 9 * kPoint);
  EXPECT_EQ(row->IsSizeOverridden(), 1);
  EXPECT_TRUE(row->IsMarked());
  // Only the cell that differs from the table's default is made.
  const std::vector<CCellLayout*> cells = CellsOf(*row);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0]->Row(), 2);
  EXPECT_EQ(cells[0]->Column(), 1);
  EXPECT_EQ(cells[0]->GetCellValueKind(), 3);
  // The cells were copied, not moved, so the source still has all three.
  EXPECT_EQ(CellsOf(*source).size(), 3u);
}

TEST_F(RowLayoutTest, IntegrityRepairRemovesOrphanedCoveredCells) {
  table->SetCounts(3, 2);
  CRowLayout* top = AddRow(0);
  CRowLayout* below = AddRow(1);
  // The block covers rows 0 and 1 of column 0. The cell below it holds no content of its own but
  // refers to the block, and the pair passes the check as long as both are in place.
  CObjRef block = foundry.NewConnectedLayout(0, 0, 2, 1);
  top->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
  CObjRef covered = foundry.NewCoveredCellLayout(1, 0, block);
  below->AddChild(CBaseLayout::Of(covered.Handle()), nullptr, false, 0);
  EXPECT_EQ(below->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 0);

  // Only the block leaves the table. The covered cell in the next row stays behind and now refers
  // to a block that is no longer there.
  table->RemoveCell(CCellLayout::Of(block.Handle()));
  std::string report;
  // Report mode counts the fault and describes it in the string, but leaves the cell where it is.
  EXPECT_EQ(below->CheckIntegrity(&report, IntegrityRepair::kReportOnly), 1);
  EXPECT_FALSE(report.empty());
  EXPECT_EQ(CellsOf(*below).size(), 1u);
  // The result is the number of faults found, also when they are repaired. Only the next run
  // returns 0.
  EXPECT_EQ(below->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 1);
  EXPECT_TRUE(CellsOf(*below).empty());
  // The row caches a cell. After the removal that cache must not point to the cell that is gone.
  EXPECT_EQ(below->CachedCell(), nullptr);
  EXPECT_EQ(below->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 0);
}

TEST_F(RowLayoutTest, IntegrityRepairKeepsOneOfTwoCellsAtAColumn) {
  table->SetCounts(4, 3);
  CObjRef filled = foundry.NewTableContent();
  // The first cell is kept unless it is empty and the second is not, so filled content is not lost
  // to an empty cell.
  struct Case {
    const char* name;
    bool firstEmpty;
    bool secondEmpty;
    bool keepsFirst;
  };
  const Case cases[] = {
      {"both empty", true, true, true},
      {"empty then filled", true, false, false},
      {"filled then empty", false, true, true},
  };
  // Each case works on a row of its own, so an earlier repair has no effect on the next one.
  uint16_t number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRowLayout* row = AddRow(number);
    CCellLayout* first = table->CreateCell(number, 1, c.firstEmpty ? nullptr : filled.Handle(), 0, false);
    CObjRef made = foundry.NewCellLayout(number, 1);
    CCellLayout* second = CCellLayout::Of(made.Handle());
    if (!c.secondEmpty) second->SetContent(filled.Handle(), false);
    // The second cell goes straight into the row, which puts two cells at column 1. The size check
    // confirms that the row accepted both.
    row->AddChild(second, first, false, 0);
    ASSERT_EQ(CellsOf(*row).size(), 2u);
    // Two cells at one column count as one fault, and reporting it changes nothing.
    EXPECT_EQ(row->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 1);
    EXPECT_EQ(CellsOf(*row).size(), 2u);
    EXPECT_EQ(row->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 1);
    ASSERT_EQ(CellsOf(*row).size(), 1u);
    EXPECT_EQ(CellsOf(*row).front(), c.keepsFirst ? first : second);
    // A lookup through the table must give the cell that survived, not the one removed.
    EXPECT_EQ(table->GetCell(number, 1, false), CellsOf(*row).front());
    ++number;
  }
}

TEST_F(RowLayoutTest, IntegrityRepairRemovesCellsInsideABlock) {
  table->SetCounts(2, 4);
  CRowLayout* row = AddRow(0);
  // The block takes columns 0 to 2. The cell at 2 sits on its last column and has to go, while the
  // cell at 3 is the first one past it and must stay.
  CObjRef block = foundry.NewConnectedLayout(0, 0, 1, 3);
  row->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
  CObjRef inside = foundry.NewCellLayout(0, 2);
  CObjRef after = foundry.NewCellLayout(0, 3);
  row->AddChild(CBaseLayout::Of(inside.Handle()), nullptr, false, 0);
  row->AddChild(CBaseLayout::Of(after.Handle()), nullptr, false, 0);
  EXPECT_EQ(row->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 1);
  const std::vector<CCellLayout*> cells = CellsOf(*row);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0]->Handle(), block.Handle());
  EXPECT_EQ(cells[1]->Handle(), after.Handle());
}

TEST_F(RowLayoutTest, AHeadingRowForwardsToItsRowAndRetargets) {
  table->SetCounts(6, 2);
  CRowLayout* row = AddRow(3);
  row->Mark();
  CObjRef made = foundry.NewRowHeadingLayout();
  auto* heading = dynamic_cast<CRowHeadingLayout*>(RowOf(made));
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->GetIndex(), CRowLayout::kNoRow);
  // A heading row that refers to no row counts as one fault.
  EXPECT_EQ(heading->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 1);
  heading->SetReferencedRow(row->Handle());
  // The index is answered by the row referred to, while the cached index is the heading's own
  // copy, taken when the reference was set.
  EXPECT_EQ(heading->GetIndex(), 3);
  EXPECT_EQ(heading->CachedIndex(), 3);
  EXPECT_TRUE(heading->IsMarked());
  // The mark is not kept in the heading: unmarking the heading clears it on the row.
  heading->Unmark();
  EXPECT_FALSE(row->IsMarked());
  // The first argument is the index from which rows move, the second the distance. The cached 3 is
  // at or after 2 and becomes 5. In the next call 5 lies before 6 and stays.
  heading->ShiftCachedIndex(2, 2);
  EXPECT_EQ(heading->CachedIndex(), 5);
  heading->ShiftCachedIndex(6, 2);
  EXPECT_EQ(heading->CachedIndex(), 5);
  // Only a row is taken: neither itself nor another heading row.
  CObjRef other = foundry.NewRowHeadingLayout();
  auto* second = dynamic_cast<CRowHeadingLayout*>(RowOf(other));
  second->SetReferencedRow(heading->Handle());
  EXPECT_EQ(second->ReferencedRow(), nullptr);
  // A refused target also clears the earlier reference. The heading pointed to row 3 until now and
  // ends up with none.
  heading->SetReferencedRow(heading->Handle());
  EXPECT_EQ(heading->ReferencedRow(), nullptr);
  EXPECT_EQ(heading->GetIndex(), CRowLayout::kNoRow);
}

TEST_F(RowLayoutTest, TyingARowTiesEveryRowItsBlocksReach) {
  table->SetCounts(5, 3);
  FillCells(1, 3);
  CRowLayout* first = table->GetRow(0);
  CRowLayout* second = AddRow(1);
  CRowLayout* third = AddRow(2);
  CRowLayout* fourth = AddRow(3);
  // The block starts in row 1 and reaches into row 2, where a covered cell stands for it at column
  // 2.
  CObjRef block = foundry.NewConnectedLayout(1, 2, 2, 1);
  second->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
  CObjRef covered = foundry.NewCoveredCellLayout(2, 2, block);
  third->AddChild(CBaseLayout::Of(covered.Handle()), nullptr, false, 0);
  // The bit is set on the lower row only. The covered cell leads to its block, so row 1, where the
  // block starts, is tied too. No block reaches rows 0 and 3, and they stay free.
  third->SetOptionBit7(1);
  for (CRowLayout* row : {second, third})
    EXPECT_TRUE(row->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit7)) << row->Index();
  for (CRowLayout* row : {first, fourth})
    EXPECT_FALSE(row->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit7)) << row->Index();
  // A row outside a table layout stays as it is.
  CObjRef loose = CRowLayout::Create(0);
  RowOf(loose)->SetOptionBit7(1);
  EXPECT_FALSE(RowOf(loose)->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit7));
}

class RowRecordTest : public testing::TableRecordFixture {};

TEST_F(RowRecordTest, ARowStoresItsIndexHeightCountAndStateAfterTheTypedPart) {
  CObjRef made = CRowLayout::Create(3);
  made.Handle()->SetOwner(&writeOwner);
  CRowLayout* row = RowOf(made);
  // Low bytes come first: 03 00 is the index, four FF bytes are the height -1, and the next 00 00
  // is the count. The rest is zero for a row without a mark.
  const Bytes expected = {0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Tail(Write(*row, 20), expected.size()), expected);
  CRowLayout* back = ReadBack<CRowLayout>(20);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->Index(), 3);
  EXPECT_EQ(back->OwnHeight(), -1);
  // Extent, edge widths and the cached cell start from fixed values after a read, as they belong
  // to a layout that has not been computed yet.
  EXPECT_EQ(back->GetExtent(), CRowLayout::kExtentAfterRead);
  EXPECT_EQ(back->CachedTopEdgeWidth(), -1);
  EXPECT_EQ(back->CachedBottomEdgeWidth(), -1);
  EXPECT_EQ(back->CachedCell(), nullptr);

  row->SetDeclaredHeight(0x100000);
  row->IncrementCount();
  row->Mark();
  // Against the first record, the height is now 0x100000, low byte first, the count is 1 and the
  // state is 3. The row read back is both marked and measured.
  const Bytes marked = {0x03, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00};
  EXPECT_EQ(Tail(Write(*row, 21), marked.size()), marked);
  back = ReadBack<CRowLayout>(21);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->OwnHeight(), 0x100000);
  EXPECT_EQ(back->GetCount(), 1);
  EXPECT_TRUE(back->IsMarked());
  EXPECT_TRUE(back->IsMeasured());
  EXPECT_EQ(back->IsSizeOverridden(), 1);
}

TEST_F(RowRecordTest, AHeadingRowStoresItsRowAndReadsOnlyARow) {
  CObjRef rowRef = CRowLayout::Create(4);
  rowRef.Handle()->SetOwner(&writeOwner);
  // The row needs a record of its own before the heading's record can refer to it.
  Write(*RowOf(rowRef), 22);
  CObjRef made = CRowHeadingLayout::Create();
  made.Handle()->SetOwner(&writeOwner);
  auto* heading = dynamic_cast<CRowHeadingLayout*>(RowOf(made));
  heading->SetReferencedRow(rowRef.Handle());
  // The heading's record ends with the reference to its row, then two zero bytes.
  const Bytes expected = Cat({RefBytes(rowRef.Handle()), {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*heading, 23), expected.size()), expected);
  auto* back = ReadBack<CRowHeadingLayout>(23);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetIndex(), 4);
  ASSERT_NE(back->ReferencedRow(), nullptr);

  // A reference that names a cell reads as no row.
  CObjRef cell = CCellLayout::Create(1, 1);
  cell.Handle()->SetOwner(&writeOwner);
  Write(*CBaseLayout::Of(cell.Handle()), 24);
  // Held by reference, so the bytes patched below are the ones that ReadBack reads.
  Bytes& body = Write(*heading, 25);
  const Bytes wrong = RefBytes(cell.Handle());
  const Bytes right = RefBytes(rowRef.Handle());
  // The patch overwrites in place. A reference of another length would shift the bytes after it
  // and damage the record in a different way.
  ASSERT_EQ(wrong.size(), right.size());
  // The reference ends two bytes before the end of the record, so it starts at its own size plus
  // two from the end.
  std::copy(wrong.begin(), wrong.end(), body.end() - static_cast<long>(wrong.size() + 2));
  back = ReadBack<CRowHeadingLayout>(25);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ReferencedRow(), nullptr);
  EXPECT_EQ(back->GetIndex(), CRowLayout::kNoRow);
  // The refused reference leaves the heading in the same state as a new one without a row, with
  // one fault.
  EXPECT_EQ(back->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 1);
}

}  // namespace
}  // namespace scx
