// Seeds of the table-records fuzz target, written when SCX_TABLE_SEEDS names
// a folder: a table with its layout, cell style, hint, content hint and
// super table, a row holding a block and its covered cell, a heading row, a
// column and parallel columns with their layout and cells, in each format
// the target reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "layout/ColumnLayout.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/ByteStream.h"
#include "table/ContentHint.h"
#include "table/Table.h"
#include "table/TableHint.h"
#include "table/TableLayout.h"

namespace scx {
namespace {

// Builds sixteen table objects, links some of them, and packs their records into one seed file for
// each record format. The objects are written in turn to an in-memory stream, and the body of each
// record is copied into the seed behind a few one-byte fields. The format comes in as the test
// parameter. Both it and the classes are stored as positions in lists, so the order of those lists
// is part of the seed's layout.
class TableSeedsTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(TableSeedsTest, FuzzSeedsWhenAsked) {
  const char* dir = std::getenv("SCX_TABLE_SEEDS");
  // Without the variable the test counts as skipped, so an ordinary run writes no files.
  if (!dir) GTEST_SKIP();
  InitAtomTable();
  // The target's class picks, in its order.
  const uint16_t classes[] = {CTable::kClassId,       CTableLayout::kClassId, CTableHint::kClassId,
                              CContentHint::kClassId, CCellLayout::kClassId,  CSuperTableLayout::kClassId,
                              CSuperTable::kClassId,       CRowLayout::kClassId,
                              CRowHeadingLayout::kClassId, CConnectedLayout::kClassId,
                              CCoveredCellLayout::kClassId, CColumnLayout::kClassId,
                              CParallelColumn::kClassId,   CParallelColumnsLayout::kClassId,
                              CParallelColumnsBlock::kClassId, CParallelColumnsConnectedBlock::kClassId};
  // The first byte of a seed is a position in this list, not the format number: format 11 is
  // stored as 2. Reordering the list changes what existing seeds mean.
  const uint16_t formats[] = {5, 10, 11, 15};
  CObjRef table = CTable::Create();
  CObjRef layout = CTableLayout::Create();
  CObjRef style = CCellLayout::Create(1, 2);
  CObjRef content = CContentHint::CreateNew(nullptr, true, 3);
  CObjRef hint = CTableHint::Create(nullptr, table.Handle(), 2);
  CObjRef superLayout = CSuperTableLayout::Create();
  CObjRef superTable = CSuperTable::Create();
  CTable::Of(table.Handle())->SetCounts(60, 35);
  CTable::Of(table.Handle())->SetLayout(layout.Handle());
  CTable::Of(table.Handle())->SetCellStyle(style.Handle());
  CTableHint::Of(hint.Handle())->SetContentHints(content.Handle());
  CObjRef row = CRowLayout::Create(1);
  CObjRef block = CConnectedLayout::Create(1, 0, 2, 2);
  CObjRef covered = CCoveredCellLayout::Create(2, 0, block.Handle());
  CObjRef heading = CRowHeadingLayout::Create();
  CObjRef column = CColumnLayout::Create(1, 0x100000);
  CObjRef columns = CParallelColumn::Create();
  CObjRef columnsLayout = CParallelColumnsLayout::Create();
  CObjRef columnsBlock = CParallelColumnsBlock::Create(0, 1);
  CObjRef columnsSpan = CParallelColumnsConnectedBlock::Create(1, 0, 1, 2);
  auto* tableLayout = dynamic_cast<CTableLayout*>(CBaseLayout::Of(layout.Handle()));
  // The row goes under the table layout and the block under the row, so the records are written
  // from a linked layout tree and not from unrelated objects.
  tableLayout->AddChild(CBaseLayout::Of(row.Handle()), nullptr, false, 0);
  CBaseLayout::Of(row.Handle())->AddChild(CBaseLayout::Of(block.Handle()), nullptr, false, 0);
  tableLayout->AddColumnLayout(*CBaseLayout::Of(column.Handle()));
  dynamic_cast<CRowHeadingLayout*>(CBaseLayout::Of(heading.Handle()))->SetReferencedRow(row.Handle());
  CTable::Of(columns.Handle())->SetCounts(2, 3);
  // The place in this array sets both the id and the order of writing: the row at index 7 gets id
  // 8.
  CObjRef objects[] = {table,   layout,  hint,   content, style,   superLayout,   superTable,   row,        heading,
                       block,   covered, column, columns, columnsLayout, columnsBlock, columnsSpan};
  testing::ByteStream stream(GetParam());
  // The ids given below carry stamp 1, which is entered in the stream's stamp table before the
  // first record is written.
  stream.stamps.FindOrAdd(1);
  std::vector<uint8_t> seed;
  seed.push_back(static_cast<uint8_t>(std::find(std::begin(formats), std::end(formats), GetParam()) - formats));
  for (size_t i = 0; i < std::size(objects); ++i) {
    objects[i].Handle()->SetId(CObjectId{1, static_cast<uint16_t>(i + 1)});
    ASSERT_EQ(objects[i].Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    const std::vector<uint8_t>& body = stream.records.back().body;
    // The seed has one byte for the length, so a body of 256 bytes or more is left out. Its id
    // stays used up, and the ids of later objects do not shift.
    if (body.size() > 255) continue;
    // Four bytes precede a body: the class position, the low part of the id, the constant 2 and
    // the length. For the row they are 7, 8, 2 and its body size.
    seed.push_back(static_cast<uint8_t>(
        std::find(std::begin(classes), std::end(classes), objects[i].Handle()->GetObject()->GetClassId()) - classes));
    seed.push_back(static_cast<uint8_t>(i + 1));
    seed.push_back(2);
    seed.push_back(static_cast<uint8_t>(body.size()));
    seed.insert(seed.end(), body.begin(), body.end());
  }
  // The links are undone while the local references still hold the objects, and before the file is
  // opened, because a failed open leaves the test at its assertion.
  CBaseLayout::DetachIfAttached(CBaseLayout::Of(row.Handle()), false);
  CTable::Of(table.Handle())->SetCellStyle(nullptr);
  CTable::Of(table.Handle())->SetLayout(nullptr);
  const std::string path = std::string(dir) + "/format_" + std::to_string(GetParam());
  // Binary mode keeps the bytes unchanged, and a file already there is replaced. The folder must
  // exist, since fopen does not create it.
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(seed.data(), 1, seed.size(), file);
  std::fclose(file);
}

// Each value must also stand in the test's formats list, where its position is looked up.
INSTANTIATE_TEST_SUITE_P(Formats, TableSeedsTest,
                         ::testing::Values(uint16_t{5}, uint16_t{10}, uint16_t{11}, uint16_t{15}));

}  // namespace
}  // namespace scx
