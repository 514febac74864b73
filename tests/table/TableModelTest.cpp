// The table model: the 'Tabl' record and its limits, rows and columns found
// through index chunks built on demand, column widths and default sizes,
// cells made, found and removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/PiecePool.h"
#include "layout/ColumnLayout.h"
#include "layout/LayoutPieces.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "table/CellRange.h"
#include "table/ContentHint.h"
#include "table/Table.h"
#include "table/TableFixture.h"
#include "table/TableRecordFixture.h"
#include "table/TableHint.h"
#include "table/TableLayout.h"
#include "text/Story.h"
#include "text/markers/Marker.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

// Checks the table model from two sides. The first group works on a live table shown by a layout
// and asks it for rows, columns, cells and sizes after each change. The second group writes
// tables, hints and cells as records, compares the closing bytes of each body with bytes spelled
// out by hand, reads the record back and compares the fields. A reference is resolved by the id it
// names, so objects get their ids, and usually their own records, before the object that refers to
// them is read. Smaller fixtures repeat the record checks in formats 6 and 10, whose bodies are
// laid out differently.
constexpr uint32_t S = 0x5F5E1000;
// Lengths are counted in 65536ths of a point, so an inch is 72 * 65536 = 4718592, the number that
// some expectations below spell out.
constexpr int32_t kPoint = 65536;
constexpr int32_t kInch = 72 * kPoint;

// A cell style with fixed margins: the styled settings stand in for the
// margins a style would hold.
class MarginCell : public CCellLayout {
 public:
  // The margins are given in the order left, top, right, bottom, in the same units as kPoint.
  MarginCell(int32_t left, int32_t top, int32_t right, int32_t bottom)
      : left_(left), top_(top), right_(right), bottom_(bottom) {}
  int32_t GetLeftMargin() const override { return left_; }
  int32_t GetTopMargin() const override { return top_; }
  int32_t GetRightMargin() const override { return right_; }
  int32_t GetBottomMargin() const override { return bottom_; }

 private:
  int32_t left_, top_, right_, bottom_;
};

using TableModelTest = testing::TableFixture;

TEST_F(TableModelTest, ANewTableStartsEmptyWithItsDefaultSizes) {
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetRowCount(), 0);
  EXPECT_EQ(table->GetColumnCount(), 0);
  // 943718 is 14.4 points (14.4 * 65536, cut to a whole number), and the column width 5756682 is
  // 87.84 points.
  EXPECT_EQ(table->GetDefaultRowHeight(), 943718);
  EXPECT_EQ(table->GetDefaultColumnWidth(), 5756682);
  EXPECT_EQ(table->GetOptions(), 2);
  EXPECT_EQ(table->GetLayout(), layout->Handle());
  EXPECT_NE(table->GetCellStyle(), nullptr);
}

TEST_F(TableModelTest, RowsFoundPastLayoutlessRowsBuildEveryChunkUpToThem) {
  // Rows 0 to 199 exist by count alone; a row gets a layout only when one is added.
  table->SetCounts(200, 3);
  CRowLayout* row = AddRow(120);
  // Entering the row built the chunks up to it; a lookup after a reset
  // builds them again.
  table->ResetChunksAndCaches();
  // The reset drops the chunks at once, and the next lookup has to build them again from the row
  // layouts.
  EXPECT_EQ(table->RowChunkCount(), 0u);
  EXPECT_EQ(table->GetRow(120), row);
  // A chunk covers 50 rows, so row 120 falls in the third one, rows 100 to 149, and the two before
  // it must be built as well.
  ASSERT_EQ(table->RowChunkCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table->RowChunkAt(i)->First(), 50 * i);
    EXPECT_EQ(table->RowChunkAt(i)->Count(), 50);
  }
  // Chunks 0 and 1 cover rows without a layout; they exist only so that a chunk's place in the
  // list follows from the row number.
  EXPECT_EQ(table->RowChunkAt(0)->LastEntry(), nullptr);
  EXPECT_EQ(table->RowChunkAt(1)->LastEntry(), nullptr);
  // Row 119 lies in the built chunk beside row 120 but has no layout, while row 200 is already
  // outside the count of 200.
  EXPECT_EQ(table->GetRow(119), nullptr);
  EXPECT_EQ(table->GetRow(200), nullptr);
  // Rows after it join the chunks they fall in, or new ones.
  CRowLayout* late = AddRow(190);
  EXPECT_EQ(table->GetRow(190), late);
  // Row 190 belongs to rows 150 to 199, which adds a fourth chunk and leaves the third one, with
  // row 120, as it was.
  EXPECT_EQ(table->RowChunkCount(), 4u);
  EXPECT_EQ(table->GetRow(120), row);
}

TEST_F(TableModelTest, RowsGoInByNumber) {
  table->SetCounts(20, 1);
  // AddRow names no neighbour to insert beside, so the place in the list has to come from the
  // row's number.
  for (uint16_t number : {2, 5, 9}) AddRow(number);
  // The four late rows cover each kind of place: between two rows, before the first, after the
  // last, and between two rows near the front.
  AddRow(7);
  AddRow(0);
  AddRow(12);
  AddRow(3);
  EXPECT_EQ(RowNumbers(), (std::vector<uint16_t>{0, 2, 3, 5, 7, 9, 12}));
  for (uint16_t number : {0, 2, 3, 5, 7, 9, 12}) {
    ASSERT_NE(table->GetRow(number), nullptr);
    EXPECT_EQ(table->GetRow(number)->Index(), number);
  }
}

TEST_F(TableModelTest, ColumnWidthsComeFromColumnLayoutsOrTheDefault) {
  table->SetCounts(1, 3);
  // Without column layouts the sum is the default width times the count: 3 * 5756682 = 17270046.
  EXPECT_EQ(table->GetColumnsWidth(3), 17270046);
  EXPECT_EQ(table->GetColumnsWidth(0), 0);
  EXPECT_EQ(layout->GetFirstColumnHandle(), nullptr);
  // Past the count, and the width a column has already: no column layout.
  EXPECT_EQ(table->SetColumnWidth(3, kInch), 0);
  // Asking for the width a column already has counts as success, 1, whereas a column past the
  // count gave 0.
  EXPECT_EQ(table->SetColumnWidth(2, table->GetDefaultColumnWidth()), 1);
  EXPECT_EQ(layout->GetFirstColumnHandle(), nullptr);

  EXPECT_EQ(table->SetColumnWidth(1, kInch), 1);
  EXPECT_NE(layout->GetFirstColumnHandle(), nullptr);
  EXPECT_EQ(table->GetColumnWidth(0), 5756682);
  EXPECT_EQ(table->GetColumnWidth(1), 4718592);
  // Columns 0 and 2 still use the default, so only the middle term is the inch that was set.
  EXPECT_EQ(table->GetColumnsWidth(3), 2 * 5756682 + 4718592);
  // Giving column 1 a layout makes none for the columns before it.
  EXPECT_EQ(table->GetColumn(0), nullptr);
  ASSERT_NE(table->GetColumn(1), nullptr);
  // Columns go into the list in number order.
  table->SetColumnWidth(0, 2 * kInch);
  // Column 0 got its layout after column 1 and must still come first.
  std::vector<CBaseLayout*> columns = layout->ColumnLayouts();
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(dynamic_cast<CColumnLayout*>(columns[0])->Column(), 0);
  EXPECT_EQ(dynamic_cast<CColumnLayout*>(columns[1])->Column(), 1);
}

TEST_F(TableModelTest, DefaultSizesKeepTheCellStyleInsetsAndTheLeastExtent) {
  CObjRef style;
  // The new cell is held by the local reference, and it gets an owner before the table takes it as
  // its style.
  style.AttachPointer((new MarginCell(5 * kPoint, 10 * kPoint, 5 * kPoint, 10 * kPoint))->Handle());
  style.Handle()->SetOwner(&foundry);
  table->SetCellStyle(style.Handle());
  // Left and right margins of 5 points each add up to 10.
  EXPECT_EQ(table->GetHorizontalInsets(), 10 * kPoint);
  table->SetDefaultRowHeight(0);
  // A height of zero is raised to the insets plus a small least extent: 10 + 10 points is
  // 0x140000, and 0xCCC, about 0.05 point, comes on top.
  EXPECT_EQ(table->GetDefaultRowHeight(), 0x140CCC);
  table->SetDefaultColumnWidth(0);
  // The same rule across: 5 + 5 points is 0xA0000, plus 0xCCC.
  EXPECT_EQ(table->GetDefaultColumnWidth(), 0xA0CCC);
  table->SetDefaultColumnWidth(kInch);
  // An inch is above that least width, so it is kept exactly.
  EXPECT_EQ(table->GetDefaultColumnWidth(), kInch);
  // The style belongs to this test, so the table lets go of it before the test ends.
  table->SetCellStyle(nullptr);
}

// A table layout with fixed side margins.
class MarginTableLayout : public CTableLayout {
 public:
  // One value serves both sides, so the layout's insets come to twice this number.
  explicit MarginTableLayout(int32_t side) : side_(side) {}
  int32_t GetLeftMargin() const override { return side_; }
  int32_t GetRightMargin() const override { return side_; }

 private:
  int32_t side_;
};

TEST_F(TableModelTest, ALayoutIsItsColumnsWidthsPlusItsInsets) {
  CObjRef made = CreateHeapObject<MarginTableLayout>(kInch / 10);
  auto* wide = dynamic_cast<CTableLayout*>(CBaseLayout::Of(made.Handle()));
  ASSERT_NE(wide, nullptr);
  made.Handle()->SetOwner(&foundry);
  // The table moves from the fixture's layout to this one; the check that follows makes sure that
  // widths are asked of the right layout.
  wide->SetContent(table->Handle(), true);
  ASSERT_EQ(table->GetTableLayout(), wide);
  table->SetCounts(1, 3);
  // The columns get 1, 2 and 3 inches, together 6.
  for (uint8_t column = 0; column < 3; ++column) table->SetColumnWidth(column, (column + 1) * kInch);
  EXPECT_EQ(table->GetTotalColumnsWidth(), 6 * kInch);
  // Six inches are 28311552, and the two margins of kInch / 10 = 471859 add 943718, which gives
  // 29255270.
  EXPECT_EQ(wide->GetWidth(), 29255270);
  int32_t width = 0;
  // The height is not wanted here, so its pointer is null and only the width is filled in.
  wide->GetSize(&width, nullptr);
  EXPECT_EQ(width, 29255270);
  // The table goes back to the fixture's layout before the local one is released, which leaves the
  // fixture as it was set up.
  wide->SetContent(nullptr, true);
  layout->SetContent(table->Handle(), true);
}

TEST_F(TableModelTest, RaisedColumnBordersStayInsideTheColumnCache) {
  table->SetCounts(2, 3);
  // Nothing while the cache is empty.
  layout->RaiseColumnBorder(0, 1, kPoint);
  // A border that is not in the cache reads as -1, which keeps it apart from a border of width 0.
  EXPECT_EQ(layout->CachedColumnBorder(0, 1), -1);
  // The cache gets one entry per column, so it must be rebuilt after the counts are set.
  layout->RebuildColumnCache();
  ASSERT_EQ(layout->ColumnCacheSize(), 3);
  // Side 1 of column 1 and side 2 of column 0 are the same line between two columns, so raising
  // one has to raise the other.
  layout->RaiseColumnBorder(1, 1, 2 * kPoint);
  EXPECT_EQ(layout->CachedColumnBorder(1, 1), 2 * kPoint);
  EXPECT_EQ(layout->CachedColumnBorder(0, 2), 2 * kPoint);
  // A narrower width leaves the larger one.
  layout->RaiseColumnBorder(1, 1, kPoint);
  EXPECT_EQ(layout->CachedColumnBorder(1, 1), 2 * kPoint);
  // The last column has no right neighbour; a column past the cache
  // changes nothing at all.
  layout->RaiseColumnBorder(2, 2, 3 * kPoint);
  EXPECT_EQ(layout->CachedColumnBorder(2, 2), 3 * kPoint);
  // Column 3 is the first one past a cache of three. Its left side would touch the right side of
  // column 2, so the check below looks at that neighbour too.
  layout->RaiseColumnBorder(3, 1, 4 * kPoint);
  layout->RaiseColumnBorder(200, 2, 4 * kPoint);
  EXPECT_EQ(layout->CachedColumnBorder(2, 2), 3 * kPoint);
  EXPECT_EQ(layout->CachedColumnBorder(3, 1), -1);
  // Taking a border out of the cache brings back the -1 of an unknown width.
  layout->InvalidateColumnBorder(1, 1);
  EXPECT_EQ(layout->CachedColumnBorder(1, 1), -1);
}

TEST_F(TableModelTest, CellsAreMadeFoundAndRemovedByPosition) {
  table->SetCounts(3, 4);
  // The cell further right is made first, so that the order check on the row means something.
  CCellLayout* second = table->CreateCell(1, 2, nullptr, 0, true);
  CCellLayout* first = table->CreateCell(1, 0, nullptr, 0, true);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, nullptr);
  // A story of the default paragraph style, shown by the cell and held by
  // the table.
  CStory* story = CStory::FromHandle(first->GetContent());
  ASSERT_NE(story, nullptr);
  // The story's parent is the table and not the cell that shows it, which is why removing a cell
  // has to take the story out of the table separately.
  EXPECT_EQ(story->ParentHandle(), table->Handle());
  ASSERT_NE(story->FirstParagraph(), nullptr);
  EXPECT_EQ(first->GetTableHandle(), table->Handle());
  // The row keeps its cells in column order.
  CRowLayout* row = table->GetRow(1);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->FirstCell(), first);
  EXPECT_EQ(row->LastCell(), second);
  EXPECT_EQ(table->GetCell(1, 2, false), second);
  EXPECT_EQ(table->GetCell(1, 0, false), first);
  // An empty place in a row that exists and a place in a row without a layout both answer null.
  EXPECT_EQ(table->GetCell(1, 1, false), nullptr);
  EXPECT_EQ(table->GetCell(0, 0, false), nullptr);
  // Outside the counts nothing is found or made.
  EXPECT_EQ(table->CreateCell(3, 0, nullptr, 0, true), nullptr);
  EXPECT_EQ(table->CreateCell(0, 4, nullptr, 0, true), nullptr);
  // Asking to create does not widen the table: column 7 of 4 gives null just as a plain lookup
  // would.
  EXPECT_EQ(table->GetOrCreateCell(1, 7, false), nullptr);

  // Markers of exactly the removed cell go; one over more cells stays.
  CObjRef owner(table->Handle());
  CObjRef exact = foundry.NewTableMarker(owner, 3);
  // The corners go top row, left column, bottom row, right column, so this range is the single
  // cell at row 1, column 2.
  CTextMarker::Of(exact.Handle())->CellRange().SetCorners(1, 2, 1, 2);
  CObjRef wide = foundry.NewTableMarker(owner, 3);
  CTextMarker::Of(wide.Handle())->CellRange().SetCorners(1, 0, 1, 2);
  // The reference keeps the story's handle alive past the removal, so that the walk below compares
  // against a handle that still exists.
  CObjRef removedStory(second->GetContent());
  table->RemoveCell(second);
  EXPECT_TRUE(foundry.FindCellMarker(table->Handle(), CCellRange(1, 2, 1, 2)).IsEmpty());
  // The search covers the whole table of 3 by 4, and the only marker left to find is the one over
  // columns 0 to 2.
  EXPECT_EQ(foundry.FindCellMarker(table->Handle(), CCellRange(0, 0, 2, 3)), wide);
  // Its story leaves the table's children.
  for (CObjectHandle* at = table->Children().FirstHandle(); at; at = CChainedObject::Of(at)->NextHandle())
    EXPECT_NE(at, removedStory.Handle());
  EXPECT_EQ(table->GetCell(1, 2, false), nullptr);
  // With column 2 gone, the cell of column 0 is both the first and the last of its row.
  EXPECT_EQ(row->LastCell(), first);
  EXPECT_EQ(table->GetCell(1, 0, false), first);
}

TEST_F(TableModelTest, ATableWithoutALayoutMakesNoCell) {
  // The content is made by itself here, so no layout shows it.
  CObjRef loose = foundry.NewTableContent();
  CTable* alone = CTable::Of(loose.Handle());
  ASSERT_NE(alone, nullptr);
  alone->SetCounts(2, 2);
  // Cells live in the rows of a table layout, so being inside the counts is not enough when there
  // is no layout to hold them.
  EXPECT_EQ(alone->CreateCell(0, 0, nullptr, 0, true), nullptr);
  EXPECT_EQ(alone->GetCell(0, 0, true), nullptr);
  // Widths can still be answered, because a column without a layout falls back to the table's
  // default.
  EXPECT_EQ(alone->GetColumnsWidth(2), 2 * alone->GetDefaultColumnWidth());
}

TEST_F(TableModelTest, InsideABlockOnlyASpanningLookupAnswersTheBlock) {
  table->SetCounts(4, 4);
  CObjRef block = foundry.NewConnectedLayout(1, 1, 2, 2);
  auto* connected = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(block.Handle()));
  ASSERT_NE(connected, nullptr);
  // The block sits in the row of its top left cell, like an ordinary cell of that row.
  table->GetOrCreateRow(1, 0)->AddChild(connected, nullptr, false, 0);
  // A covered cell stands in the block's second row and refers to the block; none is made for (1,
  // 2) or (2, 2), which is what the cases below rely on.
  CObjRef made = foundry.NewCoveredCellLayout(2, 1, block);
  auto* covered = dynamic_cast<CCoveredCellLayout*>(CBaseLayout::Of(made.Handle()));
  table->GetOrCreateRow(2, 0)->AddChild(covered, nullptr, false, 0);

  struct Case {
    uint16_t row;
    uint8_t column;
    // The answer expected when the lookup may reach into a block from any position it covers.
    CCellLayout* spanning;
    // The answer expected when only an object standing at this very position counts.
    CCellLayout* exact;
  };
  const Case cases[] = {
      {1, 1, connected, connected}, {1, 2, connected, nullptr}, {2, 1, connected, covered}, {2, 2, connected, nullptr},
      {0, 1, nullptr, nullptr},     {3, 1, nullptr, nullptr},   {1, 3, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << int{c.column});
    // At (2, 1) the two lookups differ most: the spanning one gives the block, the exact one the
    // covered cell itself.
    EXPECT_EQ(table->GetCell(c.row, c.column, true), c.spanning);
    EXPECT_EQ(table->GetCell(c.row, c.column, false), c.exact);
  }
  EXPECT_EQ(connected->GetBottomRow(), 2);
  EXPECT_EQ(connected->GetLastColumn(), 2);
  // The row comes from the block it refers to and not from its own position in row 2.
  EXPECT_EQ(covered->GetBlockTopRow(), 1);
}

using TableRecordTest = testing::TableRecordFixture;

TEST_F(TableRecordTest, ANewTableStoresItsFieldsAfterTheContentPartAndReadsBackEqual) {
  // All numbers are stored low byte first: two counts of two bytes, the row height 0x000E6666 =
  // 943718, the column width 0x0057D70A = 5756682, four zero bytes and the options, 18 bytes
  // together.
  const Bytes fields = {0x00, 0x00, 0x00, 0x00, 0x66, 0x66, 0x0E, 0x00, 0x0A,
                        0xD7, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00};
  const Bytes null = RefBytes(nullptr);
  const Bytes expected =
      Cat({fields, RefBytes(layout->Handle()), RefBytes(table->GetCellStyle()), null, {0x00, 0x00}, {0x00, 0x00}});
  // Only the end of the body is compared, as the content part in front of these fields is not the
  // subject here.
  EXPECT_EQ(Tail(Write(*table, 1), expected.size()), expected);
  // The layout gets a record of its own so that the reference in the table's body leads somewhere
  // when it is read.
  Write(*layout, 2);

  table->SetCounts(12, 7);
  table->SetOptions(3);
  Write(*table, 4);
  CTable* back = ReadBack<CTable>(4);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetRowCount(), 12);
  EXPECT_EQ(back->GetColumnCount(), 7);
  EXPECT_EQ(back->GetDefaultRowHeight(), 943718);
  EXPECT_EQ(back->GetDefaultColumnWidth(), 5756682);
  EXPECT_EQ(back->GetOptions(), 3);
  EXPECT_NE(back->GetTableLayout(), nullptr);
  // The style names a record the stream does not hold: no cell style.
  EXPECT_EQ(back->CellStyle(), nullptr);
  // Chunks are not part of the record; a table that was read builds them at its first lookup.
  EXPECT_EQ(back->RowChunkCount(), 0u);
}

TEST_F(TableRecordTest, CountsPastTheTableLimitsFailTheRead) {
  struct Case {
    uint16_t rows;
    uint16_t columns;
    bool fails;
  };
  // The first case sits exactly on both limits, and each of the others goes one past a single
  // limit.
  const Case cases[] = {{8192, 255, false}, {8193, 1, true}, {1, 256, true}};
  // Each case is written under a number of its own, so a read cannot pick up the body of the case
  // before.
  uint16_t high = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.columns);
    // The body is taken by reference: the bytes changed below are those in the stream, which the
    // read then sees.
    Bytes& body = Write(*table, high);
    // The counts stand after the content part, 30 bytes and the references
    // before the end.
    const size_t at = body.size() - (18 + 2 * RefBytes(layout->Handle()).size() + RefBytes(nullptr).size() + 4);
    // Counts are patched low byte first: 8193 is 0x2001 and goes in as 01 20. For 256 columns the
    // low byte is 0, so the limit must be checked on the full two-byte value.
    body[at] = static_cast<uint8_t>(c.rows);
    body[at + 1] = static_cast<uint8_t>(c.rows >> 8);
    body[at + 2] = static_cast<uint8_t>(c.columns);
    body[at + 3] = static_cast<uint8_t>(c.columns >> 8);
    CTable* back = ReadBack<CTable>(high++);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(stream.ReadFailed(), c.fails);
    // A failed read leaves the row count at 0 and does not cut it down to the limit.
    EXPECT_EQ(back->GetRowCount(), c.fails ? 0 : c.rows);
    // Nothing is found outside the counts a failed read leaves.
    EXPECT_EQ(back->GetCell(8191, 0, true), nullptr);
  }
}

class OldTableRecordTest : public TableRecordTest {
 protected:
  // The base fixture gets format 6, so both writing and reading follow that format's layout.
  OldTableRecordTest() : TableRecordTest(6) {}
};

TEST_F(OldTableRecordTest, AFormatSixBodyHasNoNotifierList) {
  table->SetCounts(2, 3);
  // The 18 bytes of fields are the same as in the newer format, here with 2 rows and 3 columns.
  // After the two references one two-byte zero closes the body, where the newer one has a null
  // reference and two such zeros.
  const Bytes expected =
      Cat({{0x02, 0x00, 0x03, 0x00, 0x66, 0x66, 0x0E, 0x00, 0x0A, 0xD7, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00},
           RefBytes(layout->Handle()),
           RefBytes(table->GetCellStyle()),
           {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*table, 1), expected.size()), expected);
  CTable* back = ReadBack<CTable>(1);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetRowCount(), 2);
  EXPECT_EQ(back->GetColumnCount(), 3);
}

TEST_F(TableRecordTest, ATableHintStoresItsRowChainsAndTable) {
  CObjRef made = CTableHint::Create(&writeOwner, table->Handle(), 10);
  CTableHint* hint = CTableHint::Of(made.Handle());
  ASSERT_NE(hint, nullptr);
  // The id has to be set before the expected bytes are built, since a reference is spelled from
  // the id its object has at that moment.
  table->Handle()->SetId(CObjectId{S, 1});
  const Bytes null = RefBytes(nullptr);
  // The body opens with the first row, 10, and the table's reference stands between two empty
  // chains, each a null reference followed by six zero bytes.
  const Bytes expected = Cat({{0x0A, 0x00},
                              null,
                              {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                              RefBytes(table->Handle()),
                              null,
                              {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*hint, 5), expected.size()), expected);
  // The table's record may come after the hint's, as the reference is followed only when the hint
  // is read.
  Write(*table, 1);
  CTableHint* back = ReadBack<CTableHint>(5);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->FirstRow(), 10);
  ASSERT_NE(back->Table(), nullptr);
  EXPECT_NE(CTable::Of(back->Table()), nullptr);

  // Stored again naming a record that is no table, or no record at all: no
  // table, and no notifier.
  for (uint16_t named : {13, 14}) {
    // Number 13 is given to a layout's record below, while nothing is written under 14; the hints
    // themselves go to 23 and 24.
    table->Handle()->SetId(CObjectId{S, named});
    if (named == 13) Write(*layout, 13);
    Write(*hint, static_cast<uint16_t>(named + 10));
    CTableHint* other = ReadBack<CTableHint>(static_cast<uint16_t>(named + 10));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Table(), nullptr);
    // Attaching a hint that has no table does nothing and must not fail.
    other->Attach();
    EXPECT_FALSE(other->IsAttached());
  }
}

TEST_F(TableRecordTest, AnUnsavedHintIsNotWrittenWithItsTable) {
  CTableHint::InstallNotifyCallbacks();
  CObjRef saved = CTableHint::Create(&writeOwner, table->Handle(), 1);
  CObjRef unsaved = CTableHint::Create(&writeOwner, table->Handle(), 2);
  // The flag is set before attaching, because it decides which of the table's two notifier lists
  // the hint joins.
  unsaved.Handle()->SetFlag(CObjectHandle::kNeverWritten);
  CTableHint::Of(unsaved.Handle())->Attach();
  // This is the end of a body with no notifier to name: a null reference and two zero words.
  const Bytes empty = Cat({RefBytes(nullptr), {0x00, 0x00}, {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*table, 1), empty.size()), empty);
  EXPECT_EQ(table->UnsavedHintNotifiers().Count(), 1u);
  CTableHint::Of(saved.Handle())->Attach();
  ASSERT_EQ(table->HintNotifiers().Count(), 1u);
  // The notifier gets an id so that the reference to it can be told from a null one in the bytes.
  table->HintNotifiers().FirstHandle()->SetId(CObjectId{S, 30});
  const Bytes named = Cat({RefBytes(table->HintNotifiers().FirstHandle()), {0x00, 0x00}, {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*table, 1), named.size()), named);
  // Both hints are detached while the table and the hints still exist, which also empties the
  // table's lists.
  CTableHint::Of(saved.Handle())->Detach();
  CTableHint::Of(unsaved.Handle())->Detach();
  EXPECT_EQ(table->UnsavedHintNotifiers().Count(), 0u);
}

TEST_F(TableRecordTest, ContentHintChainsReadBackAndALoopIsCut) {
  CObjRef first = CContentHint::CreateNew(&writeOwner, true, 4);
  CObjRef second = CContentHint::CreateNew(&writeOwner, true, 7);
  CContentHint::Of(first.Handle())->SetNext(second.Handle());
  // The second hint gets its id before the first is written, since the first one names it as its
  // next.
  second.Handle()->SetId(CObjectId{S, 7});
  // The column is stored low byte first in the fifth and sixth byte from the front of this tail,
  // here 04 00.
  const Bytes column = {0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
  EXPECT_EQ(Tail(Write(*CContentHint::Of(first.Handle()), 6), column.size()), column);
  Write(*CContentHint::Of(second.Handle()), 7);
  CObjRef made = CTableHint::Create(&writeOwner, nullptr, 0);
  CTableHint* hint = CTableHint::Of(made.Handle());
  hint->SetContentHints(first.Handle());
  Write(*hint, 5);

  CTableHint* back = ReadBack<CTableHint>(5);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  // Column 7 belongs to the second hint, so finding it shows that the link between the two records
  // was read.
  CContentHint* seven = CContentHint::Of(back->GetContentHintFor(7));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->Column(), 7);
  EXPECT_EQ(back->GetContentHintFor(5), nullptr);
  EXPECT_NE(back->GetContentHintFor(4), nullptr);
  // The chains hold different objects, one read and one written, so they are equal by what they
  // contain and not by handle.
  EXPECT_TRUE(CContentHint::ChainsEqual(back->FirstContentHint(), first.Handle()));
  // Columns 4 and 7 against column 7 alone: a chain does not equal its own tail.
  EXPECT_FALSE(CContentHint::ChainsEqual(back->FirstContentHint(), second.Handle()));
  EXPECT_TRUE(CContentHint::ChainsEqual(nullptr, nullptr));
  EXPECT_FALSE(CContentHint::ChainsEqual(nullptr, first.Handle()));

  // A chain that closes on itself is cut where it closes.
  CContentHint::Of(second.Handle())->SetNext(first.Handle());
  // No hint has column 9, so the search has to follow the chain to its end and meets the loop on
  // the way.
  EXPECT_EQ(hint->GetContentHintFor(9), nullptr);
  EXPECT_EQ(CContentHint::Of(second.Handle())->NextHandle(), nullptr);
  // Only the closing link went; both hints can still be reached from the first.
  EXPECT_EQ(hint->GetContentHintFor(7), second.Handle());
}

// A cell of the write side, owned so that it interns into that owner's pool.
CCellLayout* OwnedCell(CObjRef& made, CObjectOwner& owner, uint16_t row, uint8_t column) {
  // The caller's reference holds the cell, so the returned pointer is good only as long as that
  // reference stays.
  made = CCellLayout::Create(row, column);
  // The owner comes before any setting is made, since the cell takes its pieces from the owner's
  // pool.
  made.Handle()->SetOwner(&owner);
  return CCellLayout::Of(made.Handle());
}

// Cell lines with one styled side, which no default equals.
CBorderSides LeftLine() {
  CBorderSides lines;
  lines.SetStyle(kFirstBorderLineStyle, kSideLeft);
  // 0x8000 is half of kPoint, a line of half a point.
  lines.SetWidth(0x8000, kSideLeft);
  return lines;
}

TEST_F(TableRecordTest, ACellStoresItsPositionAndValueKindAfterTheStyledPart) {
  CObjRef made = CCellLayout::Create(2, 5);
  CCellLayout* cell = dynamic_cast<CCellLayout*>(CBaseLayout::Of(made.Handle()));
  cell->SetValueKind(3);
  const Bytes null = RefBytes(nullptr);
  // Row 2, column 5 and value kind 3 are followed by two null references, one for the numeric
  // format and one for the cell lines, as neither was set.
  const Bytes expected = Cat({{0x02, 0x00, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00}, null, null, {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*cell, 8), expected.size()), expected);
  CCellLayout* back = ReadBack<CCellLayout>(8);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->Row(), 2);
  EXPECT_EQ(back->Column(), 5);
  EXPECT_EQ(back->GetValueKind(), 3);

  // Outside any table a cell has no size and the least minimum height.
  EXPECT_EQ(cell->GetWidth(), 0);
  EXPECT_EQ(cell->GetHeight(), 0);
  // 235929 is 3.6 points, cut to a whole number.
  EXPECT_EQ(cell->ComputeMinimumHeight(true), 235929);
  // The buffer starts with text in it, so an empty result shows that the call cleared it and did
  // not merely leave it alone.
  char text[4] = "x";
  EXPECT_EQ(cell->GetFormulaText(text), 0);
  EXPECT_STREQ(text, "");
  // Row first.
  CObjRef later = CCellLayout::Create(3, 0);
  // (2, 5) comes before (3, 0) although its column is larger.
  EXPECT_EQ(cell->IsBefore(CBaseLayout::Of(later.Handle())), 1);
  EXPECT_EQ(CCellLayout::Of(later.Handle())->IsBefore(cell), 0);
}

class OldCellRecordTest : public TableRecordTest {
 protected:
  // In format 10 a cell's own settings are entries in a tagged list instead of references to
  // pieces.
  OldCellRecordTest() : TableRecordTest(10) {}
};

TEST_F(OldCellRecordTest, NumericFormatAndValueKindEntriesReadIntoTheCell) {
  CObjRef made;
  CCellLayout* cell = OwnedCell(made, writeOwner, 4, 1);
  CNumericFormat format;
  format.SetType(14);
  format.SetDecimals(1);
  cell->SetNumericFormat(format);
  cell->SetCellValueKind(2);
  // The old form stores no cell lines: the border override alone goes.
  cell->SetCellLines(LeftLine());
  // The numeric format is written alone to a second stream of the same format, which gives its
  // expected bytes without spelling them out here.
  ByteStream probe(stream.FormatVersion());
  // A record needs a tag and an object to begin with; the table only lends both, and the body
  // holds nothing but the format.
  ASSERT_EQ(probe.BeginRecord(CTable::kTag, *table), kStreamOk);
  format.Write(probe);
  probe.EndRecord(false);
  auto tagBytes = [](uint32_t value) {
    return Bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                 static_cast<uint8_t>(value >> 24)};
  };
  // The list is expected as tag and data per entry: the numeric format followed by a zero word,
  // then value kind 2 in six bytes, then the tag that ends the list.
  const Bytes entries = Cat({tagBytes(RecordTag("LNum")), probe.records.back().body, {0x00, 0x00}, tagBytes(RecordTag("LLdr")),
                             {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, tagBytes(RecordTag("SEnd"))});
  const Bytes& body = Write(*cell, 8);
  // The list stands inside the body and not at its end, so the bytes are searched for instead of
  // compared as a tail.
  EXPECT_NE(std::search(body.begin(), body.end(), entries.begin(), entries.end()), body.end());

  CCellLayout* back = ReadBack<CCellLayout>(8);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->Row(), 4);
  EXPECT_EQ(back->Column(), 1);
  ASSERT_NE(back->NumericFormatPiece(), nullptr);
  EXPECT_TRUE(back->GetNumericFormat()->Equals(format));
  EXPECT_EQ(back->GetCellValueKind(), 2);
  // The border override comes back with the default cell lines as the
  // cell's own piece.
  EXPECT_TRUE(back->IsBorderOverridden());
  ASSERT_NE(back->CellLinesPiece(), nullptr);
  // A fresh cell supplies the default lines to compare with; the styled left line of the written
  // cell is not expected back.
  CObjRef plain = CCellLayout::Create();
  EXPECT_TRUE(back->GetCellLines().Equals(CCellLayout::Of(plain.Handle())->GetCellLines()));
  EXPECT_FALSE(back->GetCellLines().Equals(cell->GetCellLines()));

  // A numeric format entry cut short fails the record.
  Bytes& cut = Write(*cell, 9);
  const Bytes numericTag = tagBytes(RecordTag("LNum"));
  auto at = std::search(cut.begin(), cut.end(), numericTag.begin(), numericTag.end());
  ASSERT_NE(at, cut.end());
  // The tag and the four bytes after it stay and the rest goes, so the read runs out of data in
  // the middle of the entry.
  cut.erase(at + 8, cut.end());
  ReadBack<CCellLayout>(9);
  EXPECT_TRUE(stream.ReadFailed());
}

TEST_F(OldCellRecordTest, AValueKindEntryOfTheOldFormReadsIntoTheCell) {
  CObjRef made = CCellLayout::Create(4, 1);
  // The body is changed in place, so the read below sees the added entry as if it had been written
  // with the cell.
  Bytes& body = Write(*CBaseLayout::Of(made.Handle()), 8);
  // The cell's own entry goes before the list's end tag.
  const uint32_t end = RecordTag("SEnd");
  const uint32_t entry = RecordTag("LLdr");
  auto tagBytes = [](uint32_t tag) {
    return Bytes{static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), static_cast<uint8_t>(tag >> 16),
                 static_cast<uint8_t>(tag >> 24)};
  };
  const Bytes endBytes = tagBytes(end);
  auto at = std::search(body.begin(), body.end(), endBytes.begin(), endBytes.end());
  ASSERT_NE(at, body.end());
  // The entry is the tag and six bytes that begin with the value 2, low byte first.
  const Bytes inserted = Cat({tagBytes(entry), {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}});
  body.insert(at, inserted.begin(), inserted.end());
  CCellLayout* back = ReadBack<CCellLayout>(8);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetValueKind(), 2);
  EXPECT_EQ(back->Row(), 4);
  EXPECT_EQ(back->Column(), 1);
}

TEST_F(TableRecordTest, ACellStoresItsNumericFormatAndCellLinesAsPieces) {
  CObjRef made;
  CCellLayout* cell = OwnedCell(made, writeOwner, 2, 5);
  CNumericFormat format;
  format.SetType(43);
  format.SetDecimals(3);
  cell->SetNumericFormat(format);
  cell->SetCellLines(LeftLine());
  ASSERT_NE(cell->NumericFormatPiece(), nullptr);
  ASSERT_NE(cell->CellLinesPiece(), nullptr);
  // Kept with every side present.
  EXPECT_EQ(cell->GetCellLines().GetPresenceMask(), kAllSides);
  // The pieces are written first, under 20 and 21, so that the references built next name records
  // the stream holds.
  Write(*cell->NumericFormatPiece()->GetObject(), 20);
  Write(*cell->CellLinesPiece()->GetObject(), 21);
  const Bytes expected = Cat({{0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00},
                              RefBytes(cell->NumericFormatPiece()),
                              RefBytes(cell->CellLinesPiece()),
                              {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*cell, 8), expected.size()), expected);

  CCellLayout* back = ReadBack<CCellLayout>(8);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_TRUE(back->IsNumericFormatOverridden());
  EXPECT_TRUE(back->GetNumericFormat()->Equals(format));
  EXPECT_EQ(back->GetNumericFormat()->GetDecimals(), 3);
  EXPECT_TRUE(back->GetCellLines().Equals(cell->GetCellLines()));
  std::string report;
  // Report only looks and changes nothing; a cell whose pieces were all found leaves the text
  // empty.
  back->CheckIntegrity(&report, IntegrityRepair::kReportOnly);
  EXPECT_TRUE(report.empty());

  // Stored again naming a numeric format that the stream does not hold:
  // the override has no piece, which the check finds and repair clears.
  cell->NumericFormatPiece()->SetId(CObjectId{S, 30});
  Write(*cell, 9);
  CCellLayout* missing = ReadBack<CCellLayout>(9);
  ASSERT_NE(missing, nullptr);
  // The getter falls back to the default format even though the cell still says that it has one of
  // its own.
  EXPECT_TRUE(missing->GetNumericFormat()->Equals(CNumericFormat()));
  EXPECT_NE(missing->CheckIntegrity(&report, IntegrityRepair::kReportOnly) & kRecountProblem, 0);
  EXPECT_TRUE(missing->IsNumericFormatOverridden());
  EXPECT_FALSE(report.empty());
  // Repair works without a report: the text pointer may be null.
  missing->CheckIntegrity(nullptr, IntegrityRepair::kRepair);
  EXPECT_FALSE(missing->IsNumericFormatOverridden());
  // The text still holds the finding from before the repair and has to be emptied first.
  report.clear();
  missing->CheckIntegrity(&report, IntegrityRepair::kReportOnly);
  EXPECT_TRUE(report.empty());
}

TEST_F(TableRecordTest, CellSettingsComeFromTheCellThenItsStyleThenTheDefaults) {
  CObjRef styleMade;
  // A style is itself a cell; what makes it a style is that another cell names it.
  CCellLayout* style = OwnedCell(styleMade, writeOwner, 0, 0);
  CObjRef made;
  CCellLayout* cell = OwnedCell(made, writeOwner, 1, 1);
  const CNumericFormat defaults;
  EXPECT_TRUE(cell->GetNumericFormat()->Equals(defaults));
  EXPECT_EQ(cell->GetCellValueKind(), 0);
  const CBorderSides plainLines = cell->GetCellLines();
  // By default every side is present but none is set, so the left line has no effective width.
  EXPECT_EQ(plainLines.GetPresenceMask(), kAllSides);
  EXPECT_EQ(plainLines.GetSetMask(), 0);
  EXPECT_EQ(plainLines.GetEffectiveWidth(kSideLeft), 0);

  CNumericFormat percent;
  percent.SetType(CNumericFormat::kPercentType);
  style->SetNumericFormat(percent);
  style->SetCellValueKind(3);
  style->SetCellLines(LeftLine());
  cell->SetStyle(styleMade.Handle(), true, true, true, false);
  EXPECT_EQ(cell->GetNumericFormat()->GetType(), CNumericFormat::kPercentType);
  EXPECT_EQ(cell->GetCellValueKind(), 3);
  EXPECT_TRUE(cell->GetCellLines().Equals(style->GetCellLines()));
  // The value is looked up through the style each time and is not copied into the cell as an
  // override.
  EXPECT_FALSE(cell->IsNumericFormatOverridden());

  // Its own settings win, and an equal value shares the style's piece.
  cell->SetNumericFormat(percent);
  // Both cells have the same owner and so the same pool, where an equal value is kept once.
  EXPECT_EQ(cell->NumericFormatPiece(), style->NumericFormatPiece());
  cell->SetCellValueKind(1);
  EXPECT_EQ(cell->GetCellValueKind(), 1);
  EXPECT_EQ(style->GetCellValueKind(), 3);
  cell->SetCellLines(plainLines);
  // Lines equal to the defaults are still a setting of the cell's own and hide the style's left
  // line.
  EXPECT_TRUE(cell->GetCellLines().Equals(plainLines));
  // The mask has three bits, 0x2000, 0x400 and 0x8, and all three must be on after the three
  // settings made above.
  EXPECT_EQ(cell->OverrideWord() & 0x2408u, 0x2408u);

  // A protected cell keeps what it has.
  cell->SetProtected(1);
  cell->SetNumericFormat(defaults);
  cell->SetCellValueKind(2);
  cell->SetCellLines(LeftLine());
  // The three calls are dropped without any error, so the values set before the protection remain.
  EXPECT_EQ(cell->GetNumericFormat()->GetType(), CNumericFormat::kPercentType);
  EXPECT_EQ(cell->GetCellValueKind(), 1);
  EXPECT_TRUE(cell->GetCellLines().Equals(plainLines));
  cell->SetStyle(nullptr, true, true, true, false);

  // Styles that name each other in a loop are asked once round.
  CObjRef loopMade;
  CCellLayout* loop = OwnedCell(loopMade, writeOwner, 2, 2);
  loop->SetStyle(styleMade.Handle(), true, true, true, false);
  style->SetStyle(loopMade.Handle(), true, true, true, false);
  // With its own format cleared, neither cell in the loop has one, so the search goes once round
  // and ends at the defaults.
  style->ClearNumericFormatOverride();
  EXPECT_TRUE(loop->GetNumericFormat()->Equals(defaults));
  // The value kind is still set on the style and is found at the first step into the loop.
  EXPECT_EQ(loop->GetCellValueKind(), 3);
  // Both links are taken off again so that the two cells no longer refer to each other when the
  // test ends.
  style->SetStyle(nullptr, true, true, true, false);
  loop->SetStyle(nullptr, true, true, true, false);
}

TEST_F(TableRecordTest, ACopiedCellTakesItsPiecesFromItsOwnPool) {
  CObjRef made;
  CCellLayout* cell = OwnedCell(made, writeOwner, 6, 4);
  CNumericFormat format;
  format.SetType(14);
  cell->SetNumericFormat(format);
  cell->SetCellValueKind(2);
  cell->SetCellLines(LeftLine());
  CObjRef copyMade;
  CCellLayout* copy = OwnedCell(copyMade, readOwner, 0, 0);
  CLayoutCopyMap map;
  // The copy starts at (0, 0), and the call replaces that position along with the settings.
  cell->CopyContentsTo(readOwner, map, *copy, 1, 1, 0);
  EXPECT_EQ(copy->Row(), 6);
  EXPECT_EQ(copy->Column(), 4);
  EXPECT_EQ(copy->GetCellValueKind(), 2);
  ASSERT_NE(copy->NumericFormatPiece(), nullptr);
  // Pieces belong to one owner's pool, so the copy needs a piece of its own with an equal value
  // instead of a share in the source's.
  EXPECT_NE(copy->NumericFormatPiece(), cell->NumericFormatPiece());
  EXPECT_EQ(copy->NumericFormatPiece()->Owner(), &readOwner);
  EXPECT_EQ(copy->GetNumericFormat()->GetType(), 14);
  ASSERT_NE(copy->CellLinesPiece(), nullptr);
  // The cell lines follow the same rule as the numeric format.
  EXPECT_EQ(copy->CellLinesPiece()->Owner(), &readOwner);
  EXPECT_TRUE(copy->GetCellLines().Equals(cell->GetCellLines()));
}

TEST_F(TableRecordTest, LayoutsAndTheSuperTableReadBack) {
  CObjRef column = CColumnLayout::Create(0, 4718592);
  column.Handle()->SetOwner(&writeOwner);
  // With an id set, the layout's body can name the column although the column is not written here.
  column.Handle()->SetId(CObjectId{S, 9});
  layout->AddColumnLayout(*CBaseLayout::Of(column.Handle()));
  // The layout's body ends with the reference to its first column and a zero word.
  const Bytes tail = Cat({RefBytes(column.Handle()), {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*layout, 2), tail.size()), tail);
  CTableLayout* back = ReadBack<CTableLayout>(2);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  // The test writes no record 9, yet the layout that was read still has a handle for its first
  // column.
  EXPECT_NE(back->GetFirstColumnHandle(), nullptr);

  CObjRef superLayout = CSuperTableLayout::Create();
  // The last two objects are made without contents, so this checks only that their records read
  // back as the right class with no failure in the stream.
  Write(*CBaseLayout::Of(superLayout.Handle()), 11);
  CObjRef superTable = CSuperTable::Create();
  Write(*CContent::Of(superTable.Handle()), 12);
  EXPECT_NE(ReadBack<CSuperTableLayout>(11), nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_NE(ReadBack<CSuperTable>(12), nullptr);
  EXPECT_FALSE(stream.ReadFailed());
}

}  // namespace
}  // namespace scx
