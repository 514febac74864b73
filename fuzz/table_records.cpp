// Reads arbitrary bytes as table records ('Tabl', 'TbLy', 'THnt', 'CnHt',
// 'CelL', 'STbL', 'SuTb', and the rows, spanning cells, columns and parallel
// columns: 'RowL', 'RoHL', 'CnCL', 'HnCL', 'ColL', 'PCol', 'PCLy', 'PCBl',
// 'PCCB') in formats 5, 10, 11 and 15, checks every row of each table read
// with repair, then looks up every position, walks its whole range both
// ways, asks its layout for widths and border caches, and attaches and
// compares hints. Every lookup must stay inside the counts and every walk
// must end.
#include <cstdlib>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/values/BorderSides.h"
#include "layout/ColumnLayout.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "support/FuzzRecords.h"
#include "table/CellRange.h"
#include "table/CellRangeIterator.h"
#include "table/ContentHint.h"
#include "table/Table.h"
#include "table/TableChange.h"
#include "table/TableHint.h"
#include "table/TableLayout.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

// Classes that a record may be read as; Look has a block for the main kinds among them and does
// nothing more with an object that fits none.
constexpr uint16_t kClasses[] = {CTable::kClassId,       CTableLayout::kClassId, CTableHint::kClassId,
                                 CContentHint::kClassId, CCellLayout::kClassId,  CSuperTableLayout::kClassId,
                                 CSuperTable::kClassId,
                                 CRowLayout::kClassId,
                                 CRowHeadingLayout::kClassId,
                                 CConnectedLayout::kClassId,
                                 CCoveredCellLayout::kClassId,
                                 CColumnLayout::kClassId,
                                 CParallelColumn::kClassId,
                                 CParallelColumnsLayout::kClassId,
                                 CParallelColumnsBlock::kClassId,
                                 CParallelColumnsConnectedBlock::kClassId};
// The input's first byte, modulo four, is the index here: 6 gives index 2, format 11. Reordering
// or adding entries changes the format that a stored input is read in.
constexpr uint16_t kFormats[] = {5, 10, 11, kCurrentFormat};
// Positions looked up per table: enough to pass several chunks.
constexpr uint32_t kMaxRows = 120;
constexpr uint32_t kMaxColumns = 40;

// A row read from a file: its checks and every lookup it answers.
void LookAlong(CRowLayout& row) {
  // Repair comes first, so the lookups below run on the row as the repair leaves it, not as the
  // bytes described it.
  row.CheckIntegrity(nullptr, IntegrityRepair::kRepair);
  row.GetHeight();
  row.GetDeclaredHeight();
  int32_t top = 0;
  int32_t bottom = 0;
  row.GetEdgeWidths(&top, &bottom);
  row.GetRowInsets(&top, &bottom);
  // Every eight-bit column is asked, whatever the row holds. The counter is wider than the
  // argument because an eight-bit one would wrap at 255 and never end the loop.
  for (uint32_t column = 0; column < 256; ++column) {
    row.FindCellByColumn(static_cast<uint8_t>(column), false);
    row.FindCellByColumn(static_cast<uint8_t>(column), true);
  }
}

// Walks the rows through their sibling links, then asks by position, then iterates over the cells
// both ways, and delivers changes last. Look may come here several times for one table, through
// the table, its layout or a row, so a later pass meets what earlier repairs and changes left.
void LookEverywhere(CTable& table) {
  if (CTableLayout* layout = table.GetTableLayout()) {
    auto* row = dynamic_cast<CRowLayout*>(CBaseLayout::Of(layout->Children().FirstHandle()));
    // The sibling links come from the input and may form a circle, so the steps are limited. The
    // walk also stops at the first child that is not a row.
    for (size_t steps = 0; row && steps < kMaxRows; ++steps) {
      LookAlong(*row);
      row = dynamic_cast<CRowLayout*>(CBaseLayout::Of(row->NextHandle()));
    }
  }
  const uint32_t rows = table.GetRowCount() < kMaxRows ? table.GetRowCount() : kMaxRows;
  const uint32_t columns = table.GetColumnCount() < kMaxColumns ? table.GetColumnCount() : kMaxColumns;
  // Both loops include the limit itself. For a table of 3 rows and 2 columns, row 3 and column 2
  // are asked as well, and a cell found there aborts. With 500 rows the limit is 120, and row 120
  // is still a real one, so the check compares with the table's own counts.
  for (uint32_t row = 0; row <= rows; ++row) {
    for (uint32_t column = 0; column <= columns; ++column) {
      for (bool spanning : {false, true}) {
        CCellLayout* cell = table.GetCell(static_cast<uint16_t>(row), static_cast<uint8_t>(column), spanning);
        if (cell && (row >= table.GetRowCount() || column >= table.GetColumnCount())) std::abort();
      }
    }
  }
  CCellRangeIterator walk(&table);
  size_t steps = 0;
  for (CCellLayout* at = walk.SetCurrent(table.GetCell(0, 0, false)); at; at = walk.Next()) {
    // More than 2,097,152 steps is taken as a walk that goes round in a circle.
    if (++steps > 1u << 21) std::abort();
  }
  // The far corner is one past the last cell unless a count exceeds its limit. The loop above has
  // then shown that GetCell gives null there, so the backward walk is also tried from no cell; it
  // can start from a real one only when both counts exceed their limits.
  CCellRange range(0, 0, static_cast<uint16_t>(rows), static_cast<uint8_t>(columns));
  CCellRangeIterator back(&table, range);
  steps = 0;
  for (CCellLayout* at =
           back.SetCurrent(table.GetCell(static_cast<uint16_t>(rows), static_cast<uint8_t>(columns), false));
       at; at = back.Previous()) {
    if (++steps > 1u << 21) std::abort();
  }
  table.FirstCellInRange(range, true);
  table.GetTotalColumnsWidth();
  table.GetDefaultRowMinHeight();
  // The address stays alive until the function returns, so it is still tracked while the two
  // changes below are delivered.
  CCellAddress address(table.Handle(), 3, 2);
  address.Track();
  address.IsInTable();
  CRowsInserted(1, 2, 1).DeliverTo(table);
  CColumnsDeleted(0, 1).DeliverTo(table);
}

// The tests are separate rather than chained, so an object that is several of these kinds gets the
// questions of each.
void Look(CPersistentObject* object) {
  if (auto* table = dynamic_cast<CTable*>(object)) LookEverywhere(*table);
  if (auto* layout = dynamic_cast<CTableLayout*>(object)) {
    layout->GetWidth();
    layout->ColumnLayouts();
    // Columns 0 to 3 are asked without looking at the table's column count, so a narrow or empty
    // layout is asked beyond its columns.
    for (uint8_t column = 0; column < 4; ++column) {
      layout->GetColumnBorderWidth(column, 1);
      layout->RaiseColumnBorder(column, 2, 0x10000);
    }
    // Column 254 is one below the eight-bit maximum: adding one still fits, while adding two would
    // wrap to 0.
    layout->RaiseColumnBorder(254, 1, 0x10000);
    if (CTable* table = layout->GetTable()) LookEverywhere(*table);
  }
  if (auto* hint = dynamic_cast<CTableHint*>(object)) {
    hint->GetContentHintFor(0);
    // Comparing a chain with itself finds no early difference to stop at, so the comparison has to
    // cope with the chain's full length.
    CContentHint::ChainsEqual(hint->FirstContentHint(), hint->FirstContentHint());
    // The hint is attached before the row deletion is delivered, so the change arrives while the
    // hint is in place, and detached afterwards. The table it names may be missing, in which case
    // only attaching and detaching are tried.
    hint->Attach();
    if (CTable* table = CTable::Of(hint->Table())) CRowsDeleted(0, 1).DeliverTo(*table);
    hint->Detach();
  }
  if (auto* cell = dynamic_cast<CCellLayout*>(object)) {
    cell->GetWidth();
    cell->GetHeight();
    cell->ComputeMinimumHeight(true);
    cell->GetBlockCell();
    cell->CoversColumn(0);
    cell->GetNumericFormat();
    cell->GetCellLines();
    cell->GetCellValueKind();
    // The questions above meet the cell as it was read; those below, on covering cells and
    // borders, meet it after repair.
    cell->CheckIntegrity(nullptr, IntegrityRepair::kRepair);
    cell->GetCoveringCell();
    cell->EndsInThisRow();
    cell->GetBottomRow();
    cell->GetLastColumn();
    CBorderSides border;
    cell->GetInsetBorder(border);
    CCellRange range(1, 1, 1, 1);
    cell->ExtendRangeToBlock(range);
  }
  // Reaches rows that no table's chain leads to. A row that does name a table has the whole table
  // looked at too.
  if (auto* row = dynamic_cast<CRowLayout*>(object)) {
    LookAlong(*row);
    if (CTable* table = row->GetTable()) LookEverywhere(*table);
  }
  if (auto* column = dynamic_cast<CColumnLayout*>(object)) {
    column->CheckIntegrity(nullptr, IntegrityRepair::kRepair);
    column->SetWidth(0);
    column->SetFixedWidth(false, true);
  }
  if (auto* columns = dynamic_cast<CParallelColumn*>(object)) {
    for (uint32_t column = 0; column < 256; ++column) columns->GetCellStyleForColumn(static_cast<uint8_t>(column));
    columns->GetCellStyleFor(columns->GetCellStyle());
    columns->GetHorizontalInsets();
    columns->GetBorderWidth(4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, before the first record is loaded, because loading finds the reading
  // functions through these registrations.
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindTableReadingCreators();
    CTableHint::InstallNotifyCallbacks();
    return true;
  }();
  if (!ready || size == 0) return 0;
  const uint16_t format = kFormats[data[0] % std::size(kFormats)];
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));
  // Kept outside the callback, so references taken for one object last while later objects are
  // loaded and looked at.
  std::vector<CObjRef> held;
  scx::testing::LoadFuzzedRecords(format, in, kClasses, [&](CPersistentObject* object) {
    // A handle may have no owner; then only the object's own handle is held.
    CObjectManager* manager = object->Handle()->Owner() ? object->Handle()->Owner()->GetObjectManager() : nullptr;
    held.emplace_back(object->Handle());
    if (manager) {
      // Holds every handle found under ids 1,0 to 1,255 before Look runs, so that its edits do not
      // drop the last reference to an object still in use. The scan repeats for each object to
      // catch handles made since the last one, and holding a handle twice does no harm, as each
      // reference is cleared by itself.
      for (uint16_t high = 0; high < 256; ++high) {
        if (CObjectHandle* handle = manager->FindHandle(CObjectId{1, high})) held.emplace_back(handle);
      }
    }
    Look(object);
  });
  for (CObjRef& ref : held) ref.Clear();
  return 0;
}
