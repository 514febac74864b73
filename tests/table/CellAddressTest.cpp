// Cell addresses and ranges: how tracked addresses and table hints follow
// row and column edits, cell names in A1 form, the stored address, and
// walks over a rectangle of cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/ByteBuffer.h"
#include "core/object/CallbackList.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "layout/tables/ConnectedCells.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "table/CellNames.h"
#include "table/CellRange.h"
#include "table/CellRangeIterator.h"
#include "table/TableChange.h"
#include "table/TableFixture.h"
#include "table/TableHint.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

// Checks that row and column edits move the positions held by tracked addresses and hints and
// leave untracked addresses alone. The edit tests build a change with MakeChange, deliver it to
// the fixture's table and read the position back, while counts of registered holders show that
// nothing stays behind. Other tests cover cell names, table bounds and the stored form of an
// address, which is read back through a second object manager. The last group walks a small table
// both ways and checks which cells are visited and how many lookups that takes.
constexpr uint32_t S = 0x5F5E1000;

class CellAddressTest : public testing::TableFixture {
 protected:
  // With 20 rows and 20 columns the valid indexes are 0 to 19, which leaves room for every edit in
  // the case tables and gives the bounds test its limits.
  CellAddressTest() {
    CTableHint::InstallNotifyCallbacks();
    table->SetCounts(20, 20);
  }
  // A tracked address counts as one holder and an attached range as two, one for each corner.
  size_t Holders() const { return table->AddressCallbacks()->Count(); }
};

enum class Edit { kRowsInserted, kRowsDeleted, kColumnsInserted, kColumnsDeleted, kGone };

// Position p and count n apply to all row and column edits; i matters only to insertions, where 1
// means before p and 0 after it. kGone leaves the switch and uses the last return, so every path
// yields a change.
std::unique_ptr<CTableChange> MakeChange(Edit edit, uint16_t p, uint16_t n, uint16_t i) {
  switch (edit) {
    case Edit::kRowsInserted:
      return std::make_unique<CRowsInserted>(p, n, i);
    case Edit::kRowsDeleted:
      return std::make_unique<CRowsDeleted>(p, n);
    case Edit::kColumnsInserted:
      return std::make_unique<CColumnsInserted>(p, n, i);
    case Edit::kColumnsDeleted:
      return std::make_unique<CColumnsDeleted>(p, n);
    case Edit::kGone:
      break;
  }
  return std::make_unique<CTableGone>();
}

// A deletion moves an address inside the deleted part to its start and lowers one beyond it by the
// count: with 3 to 6 deleted, 5 becomes 3 and 8 becomes 4. An insertion of 2 before 4 moves 4 to
// 6, while one after 4 leaves 4 and moves 5 to 7. A table that goes does not change the numbers.
TEST_F(CellAddressTest, TrackedAddressesFollowEveryKindOfEdit) {
  struct Case {
    const char* what;
    Edit edit;
    uint16_t p, n, i;
    uint16_t before, after;
  };
  const Case cases[] = {
      {"rows 3-6 deleted, 5", Edit::kRowsDeleted, 3, 4, 0, 5, 3},
      {"rows 3-6 deleted, 7", Edit::kRowsDeleted, 3, 4, 0, 7, 3},
      {"rows 3-6 deleted, 8", Edit::kRowsDeleted, 3, 4, 0, 8, 4},
      {"rows 3-6 deleted, 3", Edit::kRowsDeleted, 3, 4, 0, 3, 3},
      {"rows 3-6 deleted, 2", Edit::kRowsDeleted, 3, 4, 0, 2, 2},
      {"2 rows before 4, 4", Edit::kRowsInserted, 4, 2, 1, 4, 6},
      {"2 rows before 4, 3", Edit::kRowsInserted, 4, 2, 1, 3, 3},
      {"2 rows after 4, 4", Edit::kRowsInserted, 4, 2, 0, 4, 4},
      {"2 rows after 4, 5", Edit::kRowsInserted, 4, 2, 0, 5, 7},
      {"columns 3-6 deleted, 5", Edit::kColumnsDeleted, 3, 4, 0, 5, 3},
      {"columns 3-6 deleted, 8", Edit::kColumnsDeleted, 3, 4, 0, 8, 4},
      {"2 columns before 4, 4", Edit::kColumnsInserted, 4, 2, 1, 4, 6},
      {"2 columns after 4, 4", Edit::kColumnsInserted, 4, 2, 0, 4, 4},
      {"2 columns after 4, 5", Edit::kColumnsInserted, 4, 2, 0, 5, 7},
      {"table gone", Edit::kGone, 0, 0, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Decides which coordinate carries the case's value; the other is set to 9 and must still be 9
    // after the edit.
    const bool columns = c.edit == Edit::kColumnsInserted || c.edit == Edit::kColumnsDeleted;
    // The other coordinate of the tracked address, and an untracked twin,
    // stay as they are.
    CCellAddress tracked(table->Handle(), columns ? 9 : c.before, static_cast<uint8_t>(columns ? c.before : 9));
    CCellAddress loose(table->Handle(), c.before, static_cast<uint8_t>(c.before));
    tracked.Track();
    ASSERT_TRUE(tracked.IsTracked());
    MakeChange(c.edit, c.p, c.n, c.i)->DeliverTo(*table);
    EXPECT_EQ(columns ? tracked.column : tracked.row, c.after);
    EXPECT_EQ(columns ? tracked.row : tracked.column, 9);
    EXPECT_EQ(loose.row, c.before);
    EXPECT_EQ(loose.column, c.before);
  }
  // Each tracked address went out of scope at the end of its pass, so none may still be
  // registered.
  EXPECT_EQ(Holders(), 0u);
}

// A first row follows the same rules as an address: with rows 5 to 7 deleted, 6 becomes 5 and 9
// becomes 6. Column edits leave it as it is.
TEST_F(CellAddressTest, AttachedHintsMoveTheirFirstRowAndForgetAGoneTable) {
  struct Case {
    Edit edit;
    uint16_t p, n, i;
    uint16_t before, after;
  };
  const Case cases[] = {
      {Edit::kRowsInserted, 10, 2, 1, 10, 12}, {Edit::kRowsInserted, 10, 2, 0, 10, 10},
      {Edit::kRowsInserted, 10, 2, 0, 11, 13}, {Edit::kRowsDeleted, 5, 3, 0, 5, 5},
      {Edit::kRowsDeleted, 5, 3, 0, 6, 5},     {Edit::kRowsDeleted, 5, 3, 0, 9, 6},
      {Edit::kColumnsInserted, 0, 2, 1, 4, 4},
  };
  for (const Case& c : cases) {
    CObjRef made = CTableHint::Create(&foundry, table->Handle(), c.before);
    CTableHint* hint = CTableHint::Of(made.Handle());
    ASSERT_NE(hint, nullptr);
    hint->Attach();
    EXPECT_EQ(table->HintNotifiers().Count(), 1u);
    MakeChange(c.edit, c.p, c.n, c.i)->DeliverTo(*table);
    EXPECT_EQ(hint->FirstRow(), c.after);
    // Detached in each pass, so that the next one again finds exactly one notifier.
    hint->Detach();
    EXPECT_EQ(table->HintNotifiers().Count(), 0u);
  }
  // A hint that is never written registers on the unsaved list.
  CObjRef made = CTableHint::Create(&foundry, table->Handle(), 3);
  // The flag has to be set before Attach, which picks the list by it.
  made.Handle()->SetFlag(CObjectHandle::kNeverWritten);
  CTableHint* hint = CTableHint::Of(made.Handle());
  hint->Attach();
  EXPECT_EQ(table->HintNotifiers().Count(), 0u);
  EXPECT_EQ(table->UnsavedHintNotifiers().Count(), 1u);
  hint->Detach();
  EXPECT_EQ(table->UnsavedHintNotifiers().Count(), 0u);
  // A table that goes leaves its hints without a table.
  CTableGone().ApplyToHint(*hint);
  // The change was applied to the hint directly, since a detached hint is on neither of the
  // table's lists.
  EXPECT_EQ(hint->Table(), nullptr);
}

// Column names count in letters without a zero, so AA follows Z. Column 255 is 9 times 26 plus 21:
// the first letter is the ninth, I, and the second has index 21, V.
TEST(CellNamesTest, ColumnsRowsAndAddressesInA1Form) {
  struct Column {
    uint8_t column;
    const char* name;
  };
  for (const Column& c :
       {Column{0, "A"}, Column{25, "Z"}, Column{26, "AA"}, Column{51, "AZ"}, Column{52, "BA"}, Column{255, "IV"}}) {
    char out[8];
    char* end = FormatColumnName(c.column, out, 0);
    EXPECT_STREQ(out, c.name);
    // The returned pointer stands on the terminating zero, so a caller can go on writing from
    // there.
    EXPECT_EQ(end, out + std::string(c.name).size());
    CByteBuffer buffer(16);
    // The "x" put in first shows that the name is added behind what the buffer already holds.
    buffer.Append("x", 1);
    ASSERT_TRUE(AppendColumnName(c.column, buffer));
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.GetData()), (std::string("x") + c.name).c_str());
  }
  struct Address {
    uint16_t row;
    uint8_t column;
    uint16_t flags;
    const char* text;
  };
  // Rows and columns count from 0, so row 8191 prints as 8192. Flags 1 and 4 each put a "$" before
  // the column, and 2 and 8 one before the row: 12 is 4 + 8 and marks both.
  for (const Address& a : {Address{0, 1, 3, "$B$1"}, Address{0, 1, 1, "$B1"}, Address{0, 1, 2, "B$1"},
                           Address{0, 1, 0, "B1"}, Address{8191, 255, 12, "$IV$8192"}, Address{9, 26, 4, "$AA10"}}) {
    char out[12];
    EXPECT_STREQ(FormatCellAddress(a.row, a.column, out, a.flags), a.text);
  }
}

TEST_F(CellAddressTest, AnAddressIsInsideOnlyATableWithRowsAndColumns) {
  CCellAddress address(table->Handle(), 19, 19);
  EXPECT_EQ(address.IsInTable(), 1);
  // 19 is the last of the 20 rows, so 20 is the first one outside.
  address.row = 20;
  EXPECT_EQ(address.IsInTable(), 0);
  table->SetCounts(0, 5);
  address.row = 0;
  EXPECT_EQ(address.IsInTable(), 0);
  table->SetCounts(5, 0);
  EXPECT_EQ(address.IsInTable(), 0);
  EXPECT_EQ(CCellAddress().IsInTable(), 0);
}

TEST_F(CellAddressTest, ADestroyedRangeLeavesNoHolder) {
  {
    CCellRange range(1, 1, 2, 2);
    range.AttachToTable(table->Handle());
    EXPECT_EQ(Holders(), 2u);
    range.Detach();
    EXPECT_EQ(Holders(), 0u);
    // Reattach is given no table: the range still knows its table after Detach.
    range.Reattach();
    EXPECT_EQ(Holders(), 2u);
    // A copy of a corner is not tracked.
    CCellAddress copy(range.First());
    EXPECT_FALSE(copy.IsTracked());
    EXPECT_EQ(Holders(), 2u);
  }
  // The range was still attached when its scope closed, so its destructor must have removed both
  // corners.
  EXPECT_EQ(Holders(), 0u);
}

TEST_F(CellAddressTest, ATrackedAddressIsStoredAndReadBackRegistered) {
  ByteStream stream(15);
  stream.stamps.FindOrAdd(S);
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  // A manager of its own for reading, so the table comes back as a new object and not as the one
  // that was written.
  CObjectManager readManager;
  readOwner.manager = &readManager;
  readOwner.stream = &stream;
  stream.SetStreamOwner(&readOwner);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  BindReadingCreator(CTable::kClassId, &CTable::Read);

  CObjRef standalone = CTable::Create();
  CTable* stored = CTable::Of(standalone.Handle());
  stored->SetCounts(10, 10);
  standalone.Handle()->SetId(CObjectId{S, 1});
  // The table's record must be in the stream before the address is read, because the address
  // refers to its table by ID and the read side loads it from there.
  ASSERT_EQ(stored->Write(stream, WriteForm::kRecord), kStreamOk);

  CCellAddress address(standalone.Handle(), 5, 3);
  address.Track();
  // The address is written inside a record that merely borrows the table's tag. Its body is copied
  // and the record then dropped, so the stream does not end up with a second record for the same
  // table.
  ASSERT_EQ(stream.BeginRecord(CTable::kTag, *stored), kStreamOk);
  address.Write(stream);
  stream.EndRecord(false);
  const Bytes body = stream.records.back().body;
  stream.records.pop_back();
  ASSERT_GE(body.size(), 8u);
  // Row 5 comes first, low byte first, followed by column 3.
  EXPECT_EQ(Bytes(body.end() - 8, body.end()), (Bytes{0x05, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00}));

  {
    CObjRef readTable(readManager.FindOrCreateHandle(CObjectId{S, 1}, &readOwner));
    CTable* back = CTable::Of(readTable.Handle());
    ASSERT_NE(back, nullptr);
    CCellAddress read;
    stream.OpenBody(body);
    ASSERT_TRUE(read.Read(stream));
    // The reference must lead to the reading manager's handle, not to the handle the address was
    // written with.
    EXPECT_EQ(read.table, readTable.Handle());
    EXPECT_EQ(read.row, 5);
    EXPECT_EQ(read.column, 3);
    EXPECT_TRUE(read.IsTracked());
    EXPECT_EQ(back->AddressCallbacks()->Count(), 1u);
    // Inserting one row before row 0 pushes row 5 to 6, which shows that the address read back
    // really receives edits.
    CRowsInserted(0, 1, 1).DeliverTo(*back);
    EXPECT_EQ(read.row, 6);
  }
  // The inner scope has closed by now, so the address and the table reference are gone before
  // their handles are deleted.
  readManager.DeleteAllHandles();
  // The binding is not tied to this test's objects, so it is taken back for the tests that follow.
  BindReadingCreator(CTable::kClassId, nullptr);
}

class CellWalkTest : public testing::TableFixture {
 protected:
  CellWalkTest() { table->SetCounts(6, 6); }
  // A 2 x 2 block at (1, 1): the connected cell and a covered cell below.
  void AddBlock() {
    // The covered cell at (2, 1) is given the block it belongs to and is added to row 2, while the
    // block itself sits in row 1.
    CObjRef block = foundry.NewConnectedLayout(1, 1, 2, 2);
    table->GetOrCreateRow(1, 0)->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
    CObjRef covered = foundry.NewCoveredCellLayout(2, 1, block);
    table->GetOrCreateRow(2, 0)->AddChild(CBaseLayout::Of(covered.Handle()), nullptr, false, 0);
  }
  // Flags 0 give names without "$", so the cell at row 1, column 1 is "B2".
  static std::string Name(const CCellLayout* cell) {
    char out[12];
    return FormatCellAddress(cell->Row(), cell->Column(), out, 0);
  }
};

TEST_F(CellWalkTest, ABlockIsVisitedOnceAtItsTopLeftBothWays) {
  AddBlock();
  for (uint16_t row = 0; row < 6; ++row) {
    for (uint8_t column = 0; column < 6; ++column) {
      // Fills only the places where no cell is found, so the block and its covered cell are not
      // replaced.
      if (!table->GetCell(row, column, true)) table->CreateCell(row, column, nullptr, 0, false);
    }
  }
  CCellRange range(0, 0, 5, 5);
  CCellRangeIterator walk(table, range);
  std::vector<std::string> forward;
  for (CCellLayout* at = walk.SetCurrent(table->FirstCellInRange(range, true)); at; at = walk.Next())
    forward.push_back(Name(at));
  // Of the 36 places the block takes four but is visited once, which leaves 33. Row 0 fills
  // entries 0 to 5 and A2 is entry 6, so B2 is entry 7 and D2 comes next, with C2 skipped.
  ASSERT_EQ(forward.size(), 33u);
  EXPECT_EQ(forward[0], "A1");
  EXPECT_EQ(forward[7], "B2");
  EXPECT_EQ(forward[8], "D2");
  EXPECT_EQ(std::count(forward.begin(), forward.end(), "B2"), 1);
  EXPECT_EQ(std::count(forward.begin(), forward.end(), "B3"), 0);
  EXPECT_EQ(walk.CurrentRow(), CCellRangeIterator::kNoRow);

  std::vector<std::string> backward;
  // Starts at the last cell of the range; once reversed, the list must match the forward walk
  // exactly.
  for (CCellLayout* at = walk.SetCurrent(table->GetCell(5, 5, false)); at; at = walk.Previous())
    backward.push_back(Name(at));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
}

TEST_F(CellWalkTest, AWalkLeavesARowAfterItsLastCell) {
  // Row 0 ends at column 2; row 1 has a cell at column 4.
  for (uint8_t column = 0; column < 3; ++column) table->CreateCell(0, column, nullptr, 0, false);
  table->CreateCell(1, 4, nullptr, 0, false);
  CCellRangeIterator walk(table, 0, 0, 5, 5);
  ASSERT_NE(walk.SetCurrent(table->GetCell(0, 2, false)), nullptr);
  // Taken after SetCurrent, so only the lookups made by Next count. Columns 0 to 4 of row 1 make
  // five; trying the three empty places of row 0 as well would make eight.
  const uint32_t before = table->CellLookups();
  CCellLayout* next = walk.Next();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Name(next), "E2");
  // Columns 3 to 5 of row 0 were never looked up: row 1 from column 0 on.
  EXPECT_EQ(table->CellLookups() - before, 5u);
  // The last row with a layout ends the walk.
  EXPECT_EQ(walk.Next(), nullptr);
  // A walk that has run out has no current cell, rather than staying on the last one.
  EXPECT_EQ(walk.Current(), nullptr);
}

}  // namespace
}  // namespace scx
