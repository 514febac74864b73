// Cells that span a block: lookups through the block, the covered cells'
// borders, the operations row and column edits call, and the two records.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/values/BorderSides.h"
#include "document/foundry/Foundry.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/ByteStream.h"
#include "table/CellRange.h"
#include "table/Table.h"
#include "table/TableFixture.h"
#include "table/TableLayout.h"
#include "table/TableRecordFixture.h"

namespace scx {
namespace {

using testing::Cat;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kPoint = 65536;

// A block whose border has every side.
class BorderedBlock : public CConnectedLayout {
 public:
  void GetEffectiveBorder(CBorderSides& border, uint16_t) const override {
    // The border passed in may carry earlier values, so it is reset before the sides are set.
    border = CBorderSides();
    border.SetPresenceMask(15);
    for (uint16_t side : {kSideLeft, kSideRight, kSideTop, kSideBottom}) {
      // A style and a nonzero width are both needed, since the inset border test counts a side as
      // lined when it has the two together.
      border.SetStyle(kFirstBorderLineStyle, side);
      border.SetWidth(kPoint, side);
    }
  }
};

// Builds blocks in the fixture's table and looks cells up through their rows. The row keeps a
// block alive after AddBlock returns, so tests that take a block out of its row hold a reference
// of their own.
class ConnectedCellTest : public testing::TableFixture {
 protected:
  // A block of rows x columns at (row, column): the connected cell and a
  // covered cell in each row below.
  template <typename Block = CConnectedLayout>
  CConnectedLayout* AddBlock(uint16_t row, uint8_t column, uint16_t rows, uint8_t columns) {
    CObjRef made;
    // The foundry makes the plain class. A derived block is made by hand and therefore has to be
    // given its owner, cell and spans here.
    if constexpr (std::is_same_v<Block, CConnectedLayout>) {
      made = foundry.NewConnectedLayout(row, column, rows, columns);
    } else {
      made = CreateHeapObject<Block>();
      made.Handle()->SetOwner(&foundry);
      auto* block = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(made.Handle()));
      block->SetCell(row, column);
      block->SetRowSpan(rows);
      block->SetColumnSpan(columns);
    }
    auto* block = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(made.Handle()));
    table->GetOrCreateRow(row, 0)->AddChild(block, nullptr, false, 0);
    // Covered cells go in the block's first column only. AddBlock(2, 1, 3, 2) puts the block at
    // (2, 1) and covered cells at (3, 1) and (4, 1); column 2 gets no cell of its own.
    for (uint16_t below = static_cast<uint16_t>(row + 1); below < row + rows; ++below) {
      CObjRef covered = foundry.NewCoveredCellLayout(below, column, made);
      table->GetOrCreateRow(below, 0)->AddChild(CBaseLayout::Of(covered.Handle()), nullptr, false, 0);
    }
    return block;
  }
  // Gives the cell that starts in this column, or null where a block merely reaches over it. The
  // row must exist.
  CCellLayout* Exact(uint16_t row, uint8_t column) { return table->GetRow(row)->FindCellByColumn(column, false); }
  CCellLayout* Spanning(uint16_t row, uint8_t column) {
    return table->GetRow(row)->FindCellByColumn(column, true);
  }
};

TEST_F(ConnectedCellTest, LookupsWithSpanningAnswerTheBlockForEveryColumnItCovers) {
  table->SetCounts(6, 4);
  table->CreateCell(3, 0, nullptr, 0, false);
  table->CreateCell(3, 3, nullptr, 0, false);
  CConnectedLayout* block = AddBlock(2, 1, 3, 2);
  CCellLayout* covered = Exact(3, 1);
  ASSERT_NE(covered, nullptr);
  // The covered cell is an object of its own, so the exact and the spanning lookup at (3, 1) have
  // different answers.
  EXPECT_NE(covered, block);
  struct Case {
    uint16_t row;
    uint8_t column;
    bool spanning;
    CCellLayout* expected;
  };
  // The block covers rows 2 to 4 and columns 1 to 2. At (3, 2) an exact lookup finds nothing
  // though the spanning one finds the block, and (3, 3) lies just past its edge.
  const Case cases[] = {
      {2, 1, true, block}, {2, 2, true, block}, {3, 2, true, block},   {3, 1, true, block},
      {4, 2, true, block}, {3, 2, false, nullptr}, {3, 1, false, covered}, {3, 3, true, Exact(3, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row << "," << int{c.column} << (c.spanning ? " spanning" : ""));
    EXPECT_EQ(table->GetRow(c.row)->FindCellByColumn(c.column, c.spanning), c.expected);
  }
  EXPECT_EQ(covered->GetBlockTopRow(), 2);
  EXPECT_EQ(covered->GetBlockBottomRow(), 4);
  EXPECT_EQ(covered->GetCoveringCell(), block->Handle());
  EXPECT_EQ(block->GetBottomRow(), 4);
  EXPECT_EQ(block->GetLastColumn(), 2);
}

TEST_F(ConnectedCellTest, SpansAreBoundToTheTable) {
  table->SetCounts(4, 4);
  CConnectedLayout* block = AddBlock(2, 1, 2, 2);
  block->SetRowSpan(10);
  block->SetColumnSpan(9);
  // The stored span stays as set; the limit is applied when the last row or column is worked out.
  // From row 2 a span of 10 would end at row 11, but the table's last row is 3.
  EXPECT_EQ(block->RowSpan(), 10);
  EXPECT_EQ(block->GetBottomRow(), 3);
  EXPECT_EQ(block->GetLastColumn(), 3);
  EXPECT_FALSE(block->CoversRow(4));
  // A span of 0 counts as 1, so the block ends in the row it starts in.
  block->SetRowSpan(0);
  EXPECT_EQ(block->GetBottomRow(), 2);
}

TEST_F(ConnectedCellTest, ACoveredCellTakesOnlyAConnectedCellAsItsCovering) {
  table->SetCounts(4, 2);
  CConnectedLayout* block = AddBlock(0, 0, 3, 1);
  CCellLayout* middle = Exact(1, 0);
  // A covered cell that names another covered cell finds the block above.
  CObjRef wrong = foundry.NewCoveredCellLayout(2, 0, CObjRef(middle->Handle()));
  auto* last = dynamic_cast<CCoveredCellLayout*>(CBaseLayout::Of(wrong.Handle()));
  CCellLayout* old = Exact(2, 0);
  // The old covered cell leaves first, so that its column does not hold two cells when the new one
  // is added.
  table->RemoveCell(old);
  table->GetRow(2)->AddChild(last, nullptr, false, 0);
  EXPECT_EQ(last->GetCoveringCell(), block->Handle());
  // Asked after the lookup, this shows that the block found has replaced the wrong cell as the
  // stored covering.
  EXPECT_EQ(last->Covering(), block->Handle());
  // Outside a table nothing is found: the cell answers for itself.
  CObjRef loose = CCoveredCellLayout::Create(1, 0, nullptr);
  CObjRef self = CCoveredCellLayout::Create(1, 0, nullptr);
  loose.Handle()->SetOwner(&foundry);
  self.Handle()->SetOwner(&foundry);
  auto* alone = dynamic_cast<CCoveredCellLayout*>(CBaseLayout::Of(self.Handle()));
  // The loose cell is a covered cell too, so it is not accepted, and without a table there is no
  // column to search upward. Span 1 and margin 0 are then the cell's own answers.
  alone->SetCoveringCell(loose.Handle());
  EXPECT_EQ(alone->GetCoveringCell(), nullptr);
  EXPECT_EQ(alone->GetBlockCell(), nullptr);
  EXPECT_EQ(alone->GetColumnSpan(), 1);
  EXPECT_EQ(alone->GetLeftMargin(), 0);
}

TEST_F(ConnectedCellTest, ACoveredCellsInsetBorderHasABottomOnlyInTheBlocksLastRow) {
  table->SetCounts(6, 4);
  AddBlock<BorderedBlock>(2, 1, 3, 2);
  struct Case {
    uint16_t row;
    uint16_t sides;
  };
  // Row 3 is inside the block and row 4 is its last. Neither has a top side, because the block's
  // top edge lies in row 2, the row of the connected cell itself.
  const Case cases[] = {{3, kSideLeft | kSideRight}, {4, kSideLeft | kSideRight | kSideBottom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    CBorderSides border;
    Exact(c.row, 1)->GetInsetBorder(border);
    // Collects the sides that have both a style and a width, so that one comparison also catches
    // sides that should be missing.
    uint16_t lined = 0;
    for (uint16_t side : {kSideLeft, kSideRight, kSideTop, kSideBottom})
      lined = static_cast<uint16_t>(lined | (border.GetStyle(side) && border.GetWidth(side) ? side : 0));
    EXPECT_EQ(lined, c.sides);
  }
}

TEST_F(ConnectedCellTest, ExtendRangeToBlockGrowsARangeToTheWholeBlock) {
  table->SetCounts(6, 4);
  AddBlock(2, 1, 3, 2);
  CCellRange range(3, 2, 3, 2);
  // The range names (3, 2), which has no cell of its own; the covered cell at (3, 1) grows it to
  // rows 2 to 4 and columns 1 to 2. The result tells whether the range changed, so the second call
  // gives false.
  EXPECT_TRUE(Exact(3, 1)->ExtendRangeToBlock(range));
  EXPECT_TRUE(range.SameCorners(CCellRange(2, 1, 4, 2)));
  EXPECT_FALSE(Exact(3, 1)->ExtendRangeToBlock(range));
  EXPECT_FALSE(table->CreateCell(0, 0, nullptr, 0, false)->ExtendRangeToBlock(range));
}

TEST_F(ConnectedCellTest, TrimColumnsLeavesWhatIsLeftOfTheBlock) {
  table->SetCounts(3, 6);
  CConnectedLayout* wide = AddBlock(0, 2, 1, 3);
  // Trimming puts a plain cell in the block's place, and this reference keeps the old block from
  // going away in the middle of it.
  CObjRef keep(wide->Handle());
  // Columns 2 and 3 go: one column of one row is left, a plain cell.
  CCellLayout* left = CCellLayout::Of(wide->TrimColumns(2, 4));
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->IsPlainCell());
  // The end column is not part of the deletion: columns 2 to 4 lose 2 and 3, and 4 is left. The
  // cell keeps that number; trimming does not shift it to the left.
  EXPECT_EQ(left->Column(), 4);
  EXPECT_EQ(Exact(0, 4), left);
  EXPECT_EQ(Exact(0, 2), nullptr);
  // A block of two rows keeps existing, narrower.
  CConnectedLayout* tall = AddBlock(1, 0, 2, 3);
  // Columns 0 to 2 lose column 0, so the same object now starts at 1 with a span of 2.
  EXPECT_EQ(tall->TrimColumns(0, 1), tall->Handle());
  EXPECT_EQ(tall->Column(), 1);
  EXPECT_EQ(tall->GetColumnSpan(), 2);
  CCellLayout* covered = Exact(2, 0);
  ASSERT_NE(covered, nullptr);
  // The covered cell is trimmed by a call of its own. Until then it stays at column 0 while its
  // block already starts at 1.
  EXPECT_EQ(covered->TrimColumns(0, 1), covered->Handle());
  EXPECT_EQ(covered->Column(), 1);
  EXPECT_EQ(Exact(2, 0), nullptr);
  EXPECT_EQ(Exact(2, 1)->GetCoveringCell(), tall->Handle());
  // Deletions outside the block, or of all of it, change nothing.
  CConnectedLayout* right = AddBlock(0, 0, 1, 2);
  EXPECT_EQ(right->TrimColumns(3, 5), right->Handle());
  EXPECT_EQ(right->TrimColumns(0, 2), right->Handle());
  EXPECT_EQ(right->Column(), 0);
  EXPECT_EQ(right->GetColumnSpan(), 2);
  // Columns deleted from inside the block narrow it.
  right->SetColumnSpan(4);
  // The block covers columns 0 to 3, and losing two from the middle leaves a span of 2 with the
  // start unchanged.
  right->OnColumnsDeleted(1, 2);
  EXPECT_EQ(right->GetColumnSpan(), 2);
}

TEST_F(ConnectedCellTest, TrimRowsRemakesABlockBelowItsDeletedTopRows) {
  table->SetCounts(5, 3);
  CConnectedLayout* first = AddBlock(0, 0, 3, 1);
  CConnectedLayout* second = AddBlock(0, 2, 3, 1);
  CObjRef story = foundry.NewStory(nullptr, true);
  first->SetContent(story.Handle(), false);
  CCellLayout* plain = table->CreateCell(0, 1, nullptr, 0, false);
  // A cell that spans nothing hands itself back even when its own row is in the range.
  EXPECT_EQ(plain->TrimRows(0, 1, *table), plain->Handle());

  // Losing its first row: a 2-row block one row lower, with the content.
  auto* lower = dynamic_cast<CConnectedLayout*>(CCellLayout::Of(first->TrimRows(0, 1, *table)));
  ASSERT_NE(lower, nullptr);
  // Rows 0 to 2 lose row 0. The new block takes the place of the covered cell at (1, 0), and the
  // covered cell at (2, 0) must now name the new block instead of the old.
  EXPECT_EQ(lower->Row(), 1);
  EXPECT_EQ(lower->GetRowSpan(), 2);
  EXPECT_EQ(lower->GetContent(), story.Handle());
  EXPECT_EQ(Exact(1, 0), lower);
  EXPECT_EQ(Exact(2, 0)->GetCoveringCell(), lower->Handle());

  // Losing two: a plain cell.
  CCellLayout* last = CCellLayout::Of(second->TrimRows(0, 2, *table));
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->IsPlainCell());
  EXPECT_EQ(last->Row(), 2);
  EXPECT_EQ(Exact(2, 2), last);
}

TEST_F(ConnectedCellTest, RowEditsReachTheBlockThroughItsCoveredCells) {
  table->SetCounts(8, 2);
  CConnectedLayout* block = AddBlock(0, 0, 3, 1);
  CObjRef keep(block->Handle());
  // The call goes to the covered cell in the last row, not to the block, yet the block's span
  // grows from 3 to 5 and rows 3 and 4 get covered cells.
  Exact(2, 0)->OnRowsInserted(2, 5, 0);
  EXPECT_EQ(block->GetRowSpan(), 5);
  for (uint16_t row : {3, 4}) {
    SCOPED_TRACE(row);
    CCellLayout* added = Exact(row, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetCoveringCell(), block->Handle());
  }

  // A 2 x 1 block losing a row becomes a plain cell with the block's text.
  CConnectedLayout* pair = AddBlock(0, 1, 2, 1);
  CObjRef story = foundry.NewStory(nullptr, true);
  pair->SetContent(story.Handle(), false);
  // Keeps the old block's memory in use, so the plain cell cannot get the same address and spoil
  // the pointer comparison below.
  CObjRef held(pair->Handle());
  Exact(1, 1)->OnRowDeleted(1);
  CCellLayout* plain = Exact(0, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->IsPlainCell());
  EXPECT_EQ(plain->GetContent(), story.Handle());
  // A lookup by column stops at one cell, so the whole row is walked to show that the old block
  // has left it.
  for (CCellLayout* at = table->GetRow(0)->FirstCell(); at; at = CCellLayout::Of(at->NextHandle()))
    EXPECT_NE(at, pair);
}

class SpanRecordTest : public testing::TableRecordFixture {};

TEST_F(SpanRecordTest, SpansAndCoveringCellsAreStoredAfterTheCellPart) {
  CObjRef blockRef = CConnectedLayout::Create(2, 1, 3, 2);
  blockRef.Handle()->SetOwner(&writeOwner);
  auto* block = dynamic_cast<CConnectedLayout*>(CBaseLayout::Of(blockRef.Handle()));
  // The row span 3 comes first, low byte first, then the column span 2.
  const Bytes spans = {0x03, 0x00, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(Tail(Write(*block, 30), spans.size()), spans);
  auto* back = ReadBack<CConnectedLayout>(30);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetRowSpan(), 3);
  EXPECT_EQ(back->GetColumnSpan(), 2);
  EXPECT_EQ(back->Row(), 2);

  // A row span stored as 0 reads as 1: the block ends in its own row.
  Bytes& zero = Write(*block, 31);
  // Write returns the stored bytes themselves, so the change is what ReadBack sees. Six bytes from
  // the end is the low byte of the row span, 0x03 in the list above; the high byte is already 0.
  zero[zero.size() - 6] = 0;
  back = ReadBack<CConnectedLayout>(31);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetRowSpan(), 1);
  EXPECT_EQ(back->GetBottomRow(), 2);

  // The covered cell names a block read only through it: its stored count
  // is the covered cell's reference.
  CObjRef coveringRef = CConnectedLayout::Create(2, 1, 3, 2);
  coveringRef.Handle()->SetOwner(&writeOwner);
  // The block is written under 33, but that record is not read back directly, so reading the
  // covered cell has to bring the block in.
  Write(*CBaseLayout::Of(coveringRef.Handle()), 33);
  CObjRef coveredRef = CCoveredCellLayout::Create(3, 1, coveringRef.Handle());
  coveredRef.Handle()->SetOwner(&writeOwner);
  auto* covered = dynamic_cast<CCoveredCellLayout*>(CBaseLayout::Of(coveredRef.Handle()));
  // Stored with content, as an old writer might have left it.
  covered->CCellLayout::SetContent(tableRef.Handle(), false);
  // Confirms that there was content to write; without it the null after reading would prove
  // nothing.
  ASSERT_EQ(covered->CStyledLayout::GetContent(), tableRef.Handle());
  const Bytes covering = Cat({RefBytes(coveringRef.Handle()), {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*covered, 32), covering.size()), covering);
  covered->CCellLayout::SetContent(nullptr, false);
  auto* coveredBack = ReadBack<CCoveredCellLayout>(32);
  ASSERT_NE(coveredBack, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  // Content in the record is dropped on reading, while the link to the covering block is kept.
  EXPECT_EQ(coveredBack->CStyledLayout::GetContent(), nullptr);
  EXPECT_NE(coveredBack->Covering(), nullptr);
  EXPECT_NE(coveredBack->CoveringCell(), nullptr);
}

}  // namespace
}  // namespace scx
