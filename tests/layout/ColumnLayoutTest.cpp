// Table columns: widths with their least value and fixed-width flag, the
// integrity check against the table layout's column list, and the record.
#include <gtest/gtest.h>

#include <vector>

#include "document/foundry/Foundry.h"
#include "layout/ColumnLayout.h"
#include "table/Table.h"
#include "table/TableFixture.h"
#include "table/TableLayout.h"
#include "table/TableRecordFixture.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;

// The cast gives null for a layout of another class, so the tests assert on its result before they
// use it wherever the layout comes from the table.
CColumnLayout* ColumnOf(CBaseLayout* layout) { return dynamic_cast<CColumnLayout*>(layout); }

using ColumnLayoutTest = testing::TableFixture;

TEST_F(ColumnLayoutTest, AnExplicitWidthIsNoLongerFixedAndResetGivesTheDefaultBack) {
  table->SetCounts(2, 3);
  CColumnLayout* column = ColumnOf(table->GetOrCreateColumn(1));
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->Column(), 1);
  EXPECT_EQ(column->GetWidth(), CTable::kInitialColumnWidth);
  EXPECT_EQ(column->GetOption546(), 1);
  // Zero lies below the least width, so kLeastWidth is what gets stored. The call counts as an
  // explicit width all the same and turns GetOption546 from 1 to 0.
  column->SetWidth(0);
  EXPECT_EQ(column->GetWidth(), CColumnLayout::kLeastWidth);
  EXPECT_EQ(column->GetOption546(), 0);
  int32_t width = 0;
  // Starts at -1 so that the 0 expected below can only come from GetSize.
  int32_t height = -1;
  column->GetSize(&width, &height);
  EXPECT_EQ(width, CColumnLayout::kLeastWidth);
  EXPECT_EQ(height, 0);
  column->SetFixedWidth(false, true);
  EXPECT_EQ(column->GetWidth(), 5756682);
  // A column that may not be edited keeps its width.
  column->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kNotEditable, true);
  // The same call lowered the width to kLeastWidth further up. With kNotEditable set it must
  // change nothing.
  column->SetWidth(0);
  EXPECT_EQ(column->GetWidth(), 5756682);
}

TEST_F(ColumnLayoutTest, AColumnOutsideItsTableLayoutsListFailsTheIntegrityCheck) {
  table->SetCounts(2, 3);
  CColumnLayout* listed = ColumnOf(table->GetOrCreateColumn(0));
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->ParentHandle(), layout->Handle());
  EXPECT_EQ(listed->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 0);

  // Made straight by the foundry and not through the table, so no table layout lists this column.
  CObjRef strayRef = foundry.NewColumnLayout();
  CColumnLayout* stray = ColumnOf(CBaseLayout::Of(strayRef.Handle()));
  EXPECT_EQ(stray->CheckIntegrity(nullptr, IntegrityRepair::kReportOnly), 1);
  // The parent link alone does not put the column on the layout's list, so the check still answers
  // 1.
  stray->SetParent(layout->Handle());
  EXPECT_EQ(stray->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 1);
  // Nothing is repaired.
  EXPECT_EQ(stray->CheckIntegrity(nullptr, IntegrityRepair::kRepair), 1);
  // Takes the link back out before strayRef lets the column go.
  stray->SetParent(nullptr);
}

class ColumnRecordTest : public testing::TableRecordFixture {};

TEST_F(ColumnRecordTest, AColumnStoresItsNumberAndWidthAfterTheLayoutPart) {
  CObjRef made = CColumnLayout::Create(2, CColumnLayout::kLeastWidth);
  made.Handle()->SetOwner(&writeOwner);
  const Bytes expected = {0x02, 0x00, 0xCC, 0x0C, 0x00, 0x00, 0x00, 0x00};
  // Only the last eight bytes are compared, which leaves the layout part in front of them open.
  EXPECT_EQ(Tail(Write(*CBaseLayout::Of(made.Handle()), 40), expected.size()), expected);
  CColumnLayout* back = ReadBack<CColumnLayout>(40);
  ASSERT_NE(back, nullptr);
  // A non-null object does not prove a full read, so the stream is asked as well.
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->Column(), 2);
  EXPECT_EQ(back->GetWidth(), CColumnLayout::kLeastWidth);
}

}  // namespace
}  // namespace scx
